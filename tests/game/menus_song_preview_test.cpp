// The song list's preview as a player hears it: the selected song's music from its chorus, faded
// in while the selection rests on the row, faded out and stopped when it moves on or the list ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/core/song_table.hpp"
#include "game/menus/song_preview.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"
#include "../scenarios/harness.hpp"

namespace {

namespace fs = std::filesystem;
using menus_test::GameFixture;
using Preview = game::menus::SongPreview;

// A sound command of the trace: its frame, op, sound and value (0 where it has none).
struct SoundLine {
    long f;
    std::string op, sound;
    double value;
};

std::vector<SoundLine> sound_lines(const GameFixture& fx) {
    std::vector<SoundLine> out;
    for (const std::string& l : fx.lines_with("\"ev\":\"sound\"")) {
        const auto j = scenario::parse_json(l);
        if (!j) continue;
        out.push_back({static_cast<long>((*j)["f"].num()), (*j)["op"].str(), (*j)["sound"].str(), (*j)["value"].num()});
    }
    return out;
}

std::vector<SoundLine> of(const std::vector<SoundLine>& lines, const std::string& sound, const std::string& op = "") {
    std::vector<SoundLine> out;
    for (const SoundLine& l : lines)
        if (l.sound == sound && (op.empty() || l.op == op)) out.push_back(l);
    return out;
}

void press(GameFixture& fx, int key) {
    fx.key_down(key);
    fx.frame();
    fx.key_up(key);
    fx.frame();
}

// The list as a player reaches it, its selection shown on MUSIC 1 by a first key.
void open_list_with_keys(GameFixture& fx) {
    menus_test::boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
    press(fx, rt::key::down);
    fx.clear_trace();
}

std::string sound_of(size_t row) { return game::song_table[row].sound; }

TEST(SongPreview, TheSelectedSongFadesInFromItsChorusAndOutWhenTheSelectionMovesOn) {
    GameFixture fx;
    open_list_with_keys(fx);
    press(fx, rt::key::down);  // MUSIC 2
    fx.run(Preview::settle_frames + 20);
    auto lines = sound_lines(fx);
    const std::string two = sound_of(1);
    const auto played = of(lines, two, "play");
    ASSERT_EQ(played.size(), 1u) << fx.trace_lines.size();
    const auto offsets = of(lines, two, "offset");
    ASSERT_FALSE(offsets.empty());
    // From the data's point for that song (its first chorus), somewhere inside the music.
    const double chorus_s = rt::DataFiles(TAVLORIN_DATA_DIR).open("previews.ini").read_real("preview", two, -1) / 1000;
    EXPECT_GT(chorus_s, 5);
    EXPECT_EQ(offsets.front().value, chorus_s);
    EXPECT_EQ(offsets.front().f, played.front().f);
    // Its charted part with it, as its room plays the two.
    const auto charted = of(lines, two + "_charted", "play");
    ASSERT_EQ(charted.size(), 1u);
    EXPECT_EQ(charted.front().f, played.front().f);
    EXPECT_EQ(of(lines, two + "_charted", "offset").front().value, chorus_s);

    // In: from silence to full over half a second, step by step, as the menu music goes down.
    std::vector<double> rise;
    for (const SoundLine& l : of(lines, two, "gain"))
        if (l.f >= played.front().f) rise.push_back(l.value);
    ASSERT_GE(rise.size(), 3u);
    EXPECT_EQ(rise.front(), 0);
    EXPECT_EQ(rise.back(), 1);
    EXPECT_TRUE(std::is_sorted(rise.begin(), rise.end()));
    EXPECT_EQ(of(lines, "bg_sound", "gain").back().value, 0);
    EXPECT_EQ(of(lines, two, "gain").back().f - played.front().f, Preview::full_level / Preview::fade_in_step);

    // Out: MUSIC 3 selected, MUSIC 2 fades to silence, stops and is left at its own start and
    // gain for its song; then MUSIC 3 starts from its chorus.
    fx.clear_trace();
    press(fx, rt::key::down);
    fx.run(Preview::settle_frames + 20);
    lines = sound_lines(fx);
    const auto stops = of(lines, two, "stop");
    ASSERT_EQ(stops.size(), 1u);
    std::vector<double> fall;  // its gains until it stops, in the trace's order
    for (const SoundLine& l : of(lines, two)) {
        if (l.op == "stop") break;
        if (l.op == "gain") fall.push_back(l.value);
    }
    ASSERT_GE(fall.size(), 3u);
    EXPECT_TRUE(std::is_sorted(fall.rbegin(), fall.rend()));
    EXPECT_EQ(fall.back(), 0);
    EXPECT_EQ(of(lines, two, "offset").back().value, 0);
    EXPECT_EQ(of(lines, two, "gain").back().value, 1);
    const auto three = of(lines, sound_of(2), "play");
    ASSERT_EQ(three.size(), 1u);
    EXPECT_GT(three.front().f, stops.front().f);
}

TEST(SongPreview, RowsPassedQuicklyOrLockedPlayNothing) {
    struct Case {
        const char* what;
        bool lock_music_3;
        int downs;            // from MUSIC 1, one a frame pair
        std::string silent;   // a song that must not play
    };
    const Case cases[] = {
        {"keys run through MUSIC 2 and 3 to MUSIC 4", false, 3, sound_of(1)},
        {"(and MUSIC 3)", false, 3, sound_of(2)},
        {"a locked song", true, 2, sound_of(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir storage;
        if (c.lock_music_3) {
            ASSERT_TRUE(rt::Storage(storage.path, nullptr)
                            .store_text(game::song_table[2].unlock_file, "[save1]\nbuka_tantangan2=false\n"));
        }
        GameFixture fx({}, TAVLORIN_DATA_DIR, storage.path);
        open_list_with_keys(fx);
        for (int i = 0; i < c.downs; ++i) press(fx, rt::key::down);
        fx.run(Preview::settle_frames + 5);
        EXPECT_TRUE(of(sound_lines(fx), c.silent, "play").empty());
    }
}

TEST(SongPreview, LeavingTheListStopsThePreviewAndTheSongPlaysFromItsOwnStart) {
    GameFixture fx;
    open_list_with_keys(fx);
    press(fx, rt::key::down);  // MUSIC 2
    fx.run(Preview::settle_frames + 4);  // half faded in
    press(fx, rt::key::enter);           // on PLAY: the song starts
    fx.run(3);
    ASSERT_EQ(fx.room(), game::song_table[1].song_room);
    const auto lines = sound_lines(fx);
    const std::string two = sound_of(1);
    const auto stops = of(lines, two, "stop");
    ASSERT_FALSE(stops.empty());
    // After the stop the sound is back at gain 1 and offset 0 before anything else plays it.
    bool gain_back = false, offset_back = false;
    for (const SoundLine& l : of(lines, two))
        if (l.f >= stops.front().f) {
            if (l.op == "gain") gain_back = l.value == 1;
            if (l.op == "offset") offset_back = l.value == 0;
        }
    EXPECT_TRUE(gain_back);
    EXPECT_TRUE(offset_back);
    EXPECT_EQ(of(lines, "bg_sound", "gain").back().value, 1);
}

// A song folder's row previews its own audio from song.ini's preview_start_time: the whole mix
// where it has one, else its stems together.
TEST(SongPreview, ASongFoldersRowPreviewsItsAudio) {
    struct Case {
        const char* what;
        std::string ini;
        std::vector<std::string> audio;  // files written in the folder
        std::vector<std::string> stems;  // the stems that play
        double start_s;
    };
    const Case cases[] = {
        {"the mix from the time given", "preview_start_time = 2500\n", {"song.wav", "guitar.wav"}, {"song"}, 2.5},
        {"stems together, from the start", "", {"guitar.wav", "drums.wav"}, {"guitar", "drums"}, 0},
        {"a bad time counts as none", "preview_start_time = soon\n", {"song.wav"}, {"song"}, 0},
        {"no audio: nothing", "preview_start_time = 1000\n", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir songs, storage;
        const fs::path dir = fs::path(songs.path) / "one";
        library_test::write_file(dir / "song.ini", "[song]\nname = Alpha\n" + c.ini);
        std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
        for (int i = 0; i < 6; ++i) chart += "  " + std::to_string(768 + i * 192) + " = N 0 0\n";
        library_test::write_file(dir / "notes.chart", chart + "}\n");
        for (const std::string& a : c.audio) library_test::write_file(dir / a, library_test::sine_wav(8));
        game::Options o;
        o.song_dirs = {songs.path};
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        open_list_with_keys(fx);
        press(fx, rt::key::end);  // the last row: the folder's
        fx.run(Preview::settle_frames + 3);
        const auto lines = sound_lines(fx);
        std::vector<std::string> played;
        for (const SoundLine& l : lines)
            if (l.op == "play") played.push_back(l.sound);
        ASSERT_EQ(played.size(), c.stems.size());
        for (size_t k = 0; k < c.stems.size(); ++k) {
            EXPECT_TRUE(played[k].starts_with("impor_preview_") && played[k].ends_with("_" + c.stems[k])) << played[k];
            EXPECT_EQ(of(lines, played[k], "offset").front().value, c.start_s);
            ASSERT_NE(fx.world->assets().sound_file(played[k]), nullptr);
            EXPECT_EQ(fs::path(*fx.world->assets().sound_file(played[k])).filename(), c.stems[k] + ".wav");
        }
    }
}

}  // namespace
