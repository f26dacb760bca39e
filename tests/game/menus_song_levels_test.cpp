// The five songs' levels as a player meets them: the tabs on the song list, the choice kept in
// play.ini, the chart each level's room loads, each level's own best and stars, and what a
// hand-edited file does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/core/song_levels.hpp"
#include "game/core/song_table.hpp"
#include "game/menus/menus.hpp"
#include "game/timed/run.hpp"
#include "menus_support.hpp"

namespace {

using namespace menus_test;

constexpr double tab_x0 = 296, tab_w = 40;
double tab_x(int level) { return tab_x0 + tab_w * level + tab_w / 2; }
double tab_y(size_t song) { return game::song_table[song].list_best_y + 13; }

std::string data_text(const std::string& file) {
    std::ifstream in(std::string(TAVLORIN_DATA_DIR) + "/" + file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The notes a chart file places (normal notes and long-note heads).
int notes_in(const std::string& file) {
    const rt::IniFile ini = rt::IniFile::parse(data_text(file));
    int n = 0;
    for (int k = 0; ini.section_exists("instance_" + std::to_string(k)); ++k) {
        const std::string name = ini.read_string("instance_" + std::to_string(k), "name", "");
        n += name.rfind("obj_", 0) == 0 && name != "obj_pindah_room";
        n += name.find("_panjang") != std::string::npos;
    }
    return n;
}

// The notes standing in the room, asleep or awake.
int notes_in_room(GameFixture& fx) {
    int n = 0;
    for (const char* kind : {"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange", "hijau_panjang",
                             "merah_panjang", "kuning_panjang", "biru_panjang", "orange_panjang"})
        fx.world->each_instance(kind, [&](rt::Instance&) { ++n; });
    return n;
}

std::vector<double> filled_star_xs(GameFixture& fx, size_t song) {
    std::vector<double> xs;
    for (rt::Instance* star : all_of(fx, "object270"))
        if (star->y == game::song_table[song].list_star_y) xs.push_back(star->x);
    return xs;
}

TEST(SongLevels, EachLevelHasItsChartFileAndTheDefaultKeepsTheSongsOwn) {
    for (size_t song = 0; song < game::level_songs; ++song)
        for (int level = 0; level < levels::count; ++level) {
            const std::string file = game::level_chart_file(song, level);
            SCOPED_TRACE(file);
            if (level == levels::default_level[song]) {
                EXPECT_EQ(file, game::song_table[song].chart_file);
            }
            EXPECT_GT(notes_in(file), 50);
        }
    // The list's ramp: MUSIC 1's default level is the gentlest, MUSIC 5's the hardest.
    EXPECT_EQ(levels::default_level.front(), levels::easy);
    EXPECT_EQ(levels::default_level.back(), levels::expert);
}

TEST(SongLevels, ATabChosenOnTheListIsKeptAndItsRoomPlaysThatLevel) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.clear_trace();
    tap(fx, tab_x(levels::hard), tab_y(0));  // MUSIC 1, HARD
    EXPECT_EQ(game::chosen_level(fx.state(), 0), levels::hard);
    EXPECT_EQ(fx.count_lines("\"op\":\"write\",\"name\":\"play.ini\""), 1);
    EXPECT_EQ(fx.count_lines(sound_line("play", "button_sound")), 1);
    EXPECT_EQ(read_file(fx, "play.ini").read_string("levels", "pusaka", ""), "hard");
    // Tapping the level already chosen stores nothing.
    tap(fx, tab_x(levels::hard), tab_y(0));
    EXPECT_EQ(fx.count_lines("\"op\":\"write\",\"name\":\"play.ini\""), 1);

    // A later start on the same storage finds it, and the room loads that level's chart.
    GameFixture again({}, TAVLORIN_DATA_DIR, fx.storage_dir);
    boot_to_menu(again);
    again.enter_room("list_lagu");
    EXPECT_EQ(game::chosen_level(again.state(), 0), levels::hard);
    EXPECT_EQ(game::chosen_level(again.state(), 1), levels::default_level[1]);
    EXPECT_EQ(again.state().row(game::song_table[1]).level, -1);
    again.enter_room("room_indonesia_pusaka");
    again.frame();
    EXPECT_EQ(again.game.levels.playing, levels::hard);
    EXPECT_EQ(notes_in_room(again), notes_in("small_hard.ini"));
    EXPECT_NE(notes_in("small_hard.ini"), notes_in("small.ini"));
}

TEST(SongLevels, ALevelsOwnBestEarnsItsStarsAgainstItsFlawlessScore) {
    GameFixture fx;
    boot_to_menu(fx);
    const size_t song = 1;  // MUSIC 2
    const int level = levels::expert;
    const double flawless = game::level_flawless(*fx.world, fx.game.levels, song, level);
    ASSERT_GT(flawless, 0);
    // Each bound, one point under it, and far above the last.
    struct Case {
        double best;
        int stars;
    };
    std::vector<Case> cases = {{0, 0}, {1.5 * flawless, 5}};
    for (int n = 1; n <= 5; ++n) {
        const double bound = std::ceil(levels::star_shares[static_cast<size_t>(n - 1)] * flawless);
        cases.push_back({bound, n});
        cases.push_back({bound - 1, n - 1});
    }
    for (const Case& c : cases) {
        {
            const double best = c.best;
            const int expected = c.stars;
            SCOPED_TRACE("best " + std::to_string(best) + " of " + std::to_string(flawless));
            EXPECT_EQ(game::level_stars(best, flawless), expected);
            game::SongRow& row = fx.state().row(game::song_table[song]);
            row.level_best[level] = best;
            row.level = level;
            row.best = 100000;  // the default level's best: five stars there
            fx.enter_room("list_lagu");
            EXPECT_EQ(filled_star_xs(fx, song).size(), static_cast<size_t>(expected));
        }
    }
    // Going back to the default level on the tabs shows the song's own best and bounds again.
    tap(fx, tab_x(levels::default_level[song]), tab_y(song));
    EXPECT_EQ(filled_star_xs(fx, song).size(), 5u);
}

// A run's end at a level: where its best goes.
struct EndCase {
    const char* what;
    int level;
    bool strict, timed;
    const char* file;
    const char* section;
    const char* key;
};

TEST(SongLevels, ARunKeepsItsBestAtItsOwnLevelOnly) {
    const EndCase cases[] = {
        {"the default level: the song's own file", levels::easy, false, false, "pusaka.ini", "tes", "score7"},
        {"another level: the levels' file", levels::hard, false, false, "level_best.ini", "pusaka", "hard"},
        {"another level in strict mode: beside the strict bests", levels::expert, true, false, "strict_best.ini", "tes",
         "pusaka.expert"},
        {"another level in the timed style: beside the timed bests", levels::medium, false, true, "timed_best.ini",
         "tes", "pusaka.medium"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        boot_to_menu(fx);
        fx.game.play.strict = c.strict;
        fx.game.play.timed = c.timed;
        fx.game.levels.forced_song = 0;
        fx.game.levels.forced_level = c.level;
        fx.enter_room("room_indonesia_pusaka");
        EXPECT_EQ(fx.game.levels.playing, c.level);
        fx.state().row(game::song_table[0]).score = 4321;
        fx.enter_room("berakhir_indonesia_pusaka");
        fx.frame();
        EXPECT_EQ(read_file(fx, c.file).read_real(c.section, c.key, 0), 4321);
        const bool default_level = c.level == levels::default_level[0] && !c.strict && !c.timed;
        EXPECT_EQ(fx.state().row(game::song_table[0]).best, default_level ? 4321 : 0);
        EXPECT_EQ(fx.kit->storage.exists("pusaka.ini"), default_level);
        EXPECT_EQ(game::level_best_of(fx.state(), 0, c.level,
                                      c.timed    ? game::BestKind::timed
                                      : c.strict ? game::BestKind::strict
                                                 : game::BestKind::classic),
                  4321);
        // The list shows the level's best on that row, of the style chosen: a timed run's while
        // TIMED is chosen, and none of it once CLASSIC is.
        fx.enter_room("list_lagu");
        EXPECT_EQ(game::shown_best(fx.game, 0), 4321);
        if (c.timed) {
            fx.game.play.timed = false;
            EXPECT_EQ(game::shown_best(fx.game, 0), 0) << "the classic best is untouched";
            fx.game.play.timed = true;
        }
        // A lower run later changes nothing.
        fx.enter_room("room_indonesia_pusaka");
        fx.state().row(game::song_table[0]).score = 1000;
        fx.clear_trace();
        fx.enter_room("berakhir_indonesia_pusaka");
        fx.frame();
        EXPECT_EQ(fx.count_lines("\"ev\":\"file\""), 0);
    }
}

// With TIMED chosen the list's rows show the timed bests and the stars they earn against the
// flawless timed score, as the results do; CLASSIC's rows keep their own.
TEST(SongLevels, TheListShowsTheChosenStylesBestAndStars) {
    GameFixture fx;
    boot_to_menu(fx);
    // The flawless figure the list reads from the chart is the one a timed run of it is measured by.
    fx.game.play.timed = true;
    fx.enter_room("room_indonesia_pusaka");
    const double flawless = fx.game.figures.flawless_score;
    ASSERT_GT(flawless, 0);
    {
        const rt::ReadResult chart =
            rt::read_file(fx.world->data().path(game::level_chart_file(0, game::level_played(fx.game, 0))));
        ASSERT_EQ(chart.status, rt::ReadStatus::ok);
        EXPECT_DOUBLE_EQ(game::timed::flawless_score_of_chart(chart.text), flawless);
    }
    struct Case {
        bool timed;
        double timed_share;  // the stored timed best, against the flawless timed score
        double classic_best;
        int stars;
        const char* label;
    };
    const Case cases[] = {
        {true, 1.0, 0, 5, "Timed Best : "},  {true, 0.5, 0, 2, "Timed Best : "},
        {true, 0.1, 40000, 0, "Timed Best : "}, {false, 1.0, 0, 0, "Best Score : "},
        {false, 0.1, 40000, 5, "Best Score : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + std::to_string(c.timed_share));
        fx.game.play.timed = c.timed;
        fx.state().row(game::song_table[0]).timed_best = std::floor(c.timed_share * flawless);
        fx.state().row(game::song_table[0]).best = c.classic_best;
        fx.enter_room("list_lagu");
        fx.frame();
        EXPECT_EQ(game::shown_best(fx.game, 0), c.timed ? std::floor(c.timed_share * flawless) : c.classic_best);
        EXPECT_EQ(game::menus::shown_stars(*fx.world, fx.game, 0), c.stars);
        int filled = 0;
        fx.world->each_instance("object270", [&](rt::Instance& s) { filled += s.y == game::song_table[0].list_star_y; });
        EXPECT_EQ(filled, c.stars) << "the row's filled stars";
        bool labelled = false;
        for (const auto& t : fx.renderer->texts) labelled = labelled || t.text.rfind(c.label, 0) == 0;
        EXPECT_TRUE(labelled);
    }
}

TEST(SongLevels, HandEditedFilesFallBackToTheDefaults) {
    struct Case {
        const char* play_ini;
        const char* best_ini;
        int level;      // MUSIC 1's chosen level
        double best;    // its best at that level
    };
    const Case cases[] = {
        {"[levels]\npusaka=HARD\n", "", levels::easy, 0},
        {"[levels]\npusaka=3\n", "", levels::easy, 0},
        {"[levels]\npusaka=\n", "", levels::easy, 0},
        {"[levels]\npusaka=medium\n", "[pusaka]\nmedium=lots\n", levels::medium, 0},
        {"[levels]\npusaka=medium\n", "[pusaka]\nmedium=-50\n", levels::medium, 0},
        {"[levels]\npusaka=medium\n", "[pusaka]\nmedium=nan\n", levels::medium, 0},
        {"[levels]\npusaka=medium\n", "[pusaka]\nmedium=2500\n", levels::medium, 2500},
        {"garbage without sections\n\x01\x02", "[[[", levels::easy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play_ini);
        GameFixture fx;
        write_file(fx, "play.ini", c.play_ini);
        write_file(fx, game::level_best_file, c.best_ini);
        boot_to_menu(fx);
        fx.enter_room("list_lagu");
        EXPECT_EQ(game::level_played(fx.game, 0), c.level);
        EXPECT_EQ(game::shown_best(fx.game, 0), c.best);
        fx.frame();
        EXPECT_EQ(fx.room(), "list_lagu");
    }
}

TEST(SongLevels, TheFlawlessScoreCountsChordsAsTheMilestoneWatcherSeesThem) {
    // 19 single notes, then a chord of two: the combo steps from 19 to 21 and the first milestone is
    // lost, with all after it; 20 singles reach it.
    auto chart = [](int singles, bool chord) {
        std::string t;
        int n = 0;
        for (int i = 0; i < singles; ++i)
            t += "[instance_" + std::to_string(n++) + "]\nname=obj_green\nX=" + std::to_string(100 + 40 * i) + "\nY=0\n";
        if (chord)
            for (const char* kind : {"obj_red", "obj_blue"})
                t += "[instance_" + std::to_string(n++) + "]\nname=" + kind + "\nX=5000\nY=0\n";
        t += "[instance_" + std::to_string(n++) + "]\nname=garis_hijau\nX=6000\nY=0\n";
        t += "[instance_" + std::to_string(n + 1) + "]\nname=obj_green\nX=7000\nY=0\n";  // after a gap: never read
        return t;
    };
    EXPECT_EQ(game::flawless_score_of_chart(chart(19, true)), 70 * (21 + 1));
    EXPECT_EQ(game::flawless_score_of_chart(chart(20, false)), 70 * (20 + 1) + 1000);
    EXPECT_EQ(game::flawless_score_of_chart(chart(18, true)), 70 * (20 + 1) + 1000);
    EXPECT_EQ(game::flawless_score_of_chart(""), 0);
}

}  // namespace
