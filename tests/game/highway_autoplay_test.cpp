// The built-in player: it must hit every note of a chart, hold long notes to their end, and
// stay out of the way when it is not asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/core/song_levels.hpp"
#include "game/core/song_table.hpp"
#include "runtime/storage/ini.hpp"

#include "highway_support.hpp"

namespace {

using game::lane_table;
using highway_test::lane_y;
using highway_test::Placed;
using highway_test::SongRoom;

bool hit_rules_installed(rt::World& w) { return !w.kind_def(w.kind("obj_tab_green2")).overlaps.empty(); }

struct Chart {
    std::vector<Placed> objects;
    int notes = 0;     // normal notes and heads
    int segments = 0;
};

// Singles in every lane, chords, a lane at its tightest spacing, and long notes, some of them
// followed at once by a normal note.
Chart busy_chart() {
    Chart c;
    auto note = [&](int lane, double x) {
        c.objects.push_back({lane_table[static_cast<size_t>(lane)].normal_note, x, lane_y(lane)});
        ++c.notes;
    };
    auto long_note = [&](int lane, double x, int segments) {
        c.objects.push_back({lane_table[static_cast<size_t>(lane)].long_head, x, lane_y(lane)});
        ++c.notes;
        for (int s = 1; s <= segments; ++s) {
            c.objects.push_back({lane_table[static_cast<size_t>(lane)].sustain, x + s * layout::sustain_step, lane_y(lane)});
            ++c.segments;
        }
    };
    double x = layout::tab_x + 60;
    for (int lane = 0; lane < 5; ++lane, x += 20) note(lane, x);
    for (int lane = 0; lane < 5; ++lane) note(lane, x);  // a five-note chord
    x += 30;
    for (int i = 0; i < 6; ++i, x += 16) note(2, x);     // as tight as a lane allows
    x += 20;
    long_note(0, x, 6);
    long_note(3, x + 15, 4);
    note(0, x + 6 * layout::sustain_step + 16);  // right after the green long note
    x += 110;
    for (int lane = 0; lane < 5; ++lane) long_note(lane, x, 3);
    x += 60;
    note(4, x + 3);
    note(1, x + 7);
    return c;
}

TEST(HighwayAutoplay, HitsEveryNoteAndHoldsLongNotesToTheirEnd) {
    Chart chart = busy_chart();
    SongRoom room(highway_test::chart_of(chart.objects), [](game::Game& g) { g.options.autoplay = true; });
    // A pressed tab without its hit rules would let every note through unhit: that is a fault of the
    // build, not a reason to look away.
    ASSERT_TRUE(hit_rules_installed(room.world())) << "the pressed tabs have no hit rules";
    room.frame();
    room.start_play();
    room.run(260);
    EXPECT_EQ(room.state().dapat, chart.notes);
    EXPECT_EQ(room.state().tinggal, 0);
    EXPECT_EQ(room.state().combo, chart.notes);
    EXPECT_EQ(room.state().song(game::SongId::jalan).score, 70.0 * (chart.notes + chart.segments));
    for (const Placed& p : chart.objects) EXPECT_EQ(room.world().count(p.kind), 0) << p.kind << " left at " << p.x;
    // Every lane let go in the end.
    for (const game::Lane& l : lane_table) EXPECT_FALSE(room.world().key_down(l.key)) << l.colour;
}

TEST(HighwayAutoplay, PressesEachLaneAsItsNoteArrivesAndLetsGoAfter) {
    // Seen from the keys alone: down just before the note is level with the tab, up soon after.
    SongRoom room(highway_test::chart_of({{"obj_blue", layout::tab_x + 40, lane_y(3)}}),
                  [](game::Game& g) { g.options.autoplay = true; });
    room.frame();
    room.start_play();
    long down_at = -1, up_at = -1;
    for (int i = 0; i < 40; ++i) {
        room.frame();
        const bool down = room.world().key_down(rt::key::F);
        if (down && down_at < 0) down_at = i;
        if (!down && down_at >= 0 && up_at < 0) up_at = i;
        for (int other : {0, 1, 2, 4}) EXPECT_FALSE(room.world().key_down(lane_table[static_cast<size_t>(other)].key));
    }
    // The tab comes 2 a frame from 40 behind: level after 20 frames.
    ASSERT_GE(down_at, 0);
    EXPECT_GE(down_at, 16);
    EXPECT_LE(down_at, 20);
    ASSERT_GT(up_at, down_at);
    EXPECT_LE(up_at - down_at, 12);
}

TEST(HighwayAutoplay, IsNotThereUnlessAskedFor) {
    SongRoom room(highway_test::chart_of({{"obj_blue", layout::tab_x + 40, lane_y(3)}}));
    room.frame();
    room.start_play();
    room.run(40);
    EXPECT_EQ(room.world().count("autoplay_player"), 0);
    EXPECT_EQ(room.tab_form(3), "obj_tab_blue");
}

}  // namespace

namespace {

// The notes and heads of a chart file, counted as the loader reads it.
int notes_in_chart(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rt::IniFile chart = rt::IniFile::parse(text.str());
    int notes = 0;
    for (int n = 0; chart.section_exists("instance_" + std::to_string(n)); ++n) {
        const std::string name = chart.read_string("instance_" + std::to_string(n), "name", "");
        for (const game::Lane& l : lane_table)
            if (name == l.normal_note || name == l.long_head) ++notes;
    }
    return notes;
}

TEST(HighwayAutoplay, PlaysEverySongOfTheGameAtEveryLevelWithoutAMiss) {
    for (size_t index = 0; index < game::level_songs; ++index) {
        for (int level = 0; level < levels::count; ++level) {
            const game::SongEntry& song = game::song_table[index];
            const std::string file = game::level_chart_file(index, level);
            SCOPED_TRACE(file);
            game::Options o;
            o.autoplay = true;
            testing_support::GameFixture fx(o);
            fx.game.levels.forced_song = static_cast<int>(index);
            fx.game.levels.forced_level = level;
            fx.frame();
            fx.enter_room(song.song_room);
            const int notes = notes_in_chart(std::string(TAVLORIN_DATA_DIR) + "/" + file);
            ASSERT_GT(notes, 0) << file;
            double hits = 0, misses = 0;
            for (int frame = 0; frame < 20000 && fx.room() == song.song_room; ++frame) {
                fx.frame();
                if (fx.room() == song.song_room) {
                    hits = fx.state().dapat;
                    misses = fx.state().tinggal;
                }
            }
            EXPECT_EQ(fx.room(), song.end_room) << song.song_room << " reached its end";
            EXPECT_EQ(hits, notes) << song.song_room;
            EXPECT_EQ(misses, 0) << song.song_room;
        }
    }
}

}  // namespace
