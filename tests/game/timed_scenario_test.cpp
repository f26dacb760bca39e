// Timed play through the headless interface: the five songs by the built-in player, presses a
// few frames off the notes' times, fractions of a frame, and mashing, read back from the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../scenarios/harness.hpp"
#include "game/core/layout.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/storage/ini.hpp"

namespace {

using scenario::Json;

// The highway starts to run in this frame of a song room started with --room in timed play (the
// room in frame 5, 15 frames of loading with the song ready at once, the starter's 20 frames); from then on frame n's tabs
// stand where they reach at the end of its movement.
constexpr long first_running_frame = 40;

struct ChartNote {
    int lane;
    double frame;  // when the tabs are level with it, in frames (with the fraction)
    bool head;     // a long note's head
};

// The notes (normal notes and long-note heads) of a song's chart, from the data the build made.
std::vector<ChartNote> notes_of(const game::SongEntry& song) {
    std::ifstream in(std::string(TAVLORIN_DATA_DIR) + "/" + song.chart_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const rt::IniFile chart = rt::IniFile::parse(text.str());
    std::vector<ChartNote> out;
    for (int n = 0; chart.section_exists("instance_" + std::to_string(n)); ++n) {
        const std::string section = "instance_" + std::to_string(n);
        const std::string name = chart.read_string(section, "name", "");
        for (size_t lane = 0; lane < game::lane_table.size(); ++lane) {
            const game::Lane& l = game::lane_table[lane];
            if (name != l.normal_note && name != l.long_head) continue;
            const double x = chart.read_real(section, "X", 0);
            out.push_back({static_cast<int>(lane), first_running_frame - 1 + (x - layout::tab_x) / layout::pixels_per_frame,
                           name == l.long_head});
        }
    }
    std::sort(out.begin(), out.end(), [](const ChartNote& a, const ChartNote& b) { return a.frame < b.frame; });
    return out;
}

// "812.4" for frame 812.4: the script's frame with its fraction.
std::string frame_word(double frame) {
    char text[64];
    const double whole = std::floor(frame + 1e-9);
    const long fraction = std::lround((frame - whole) * 1e6);
    if (fraction >= 1000000) return std::to_string(static_cast<long>(whole) + 1);
    std::snprintf(text, sizeof text, "%ld.%06ld", static_cast<long>(whole), fraction);
    return text;
}

struct Line {
    double at;
    std::string what;
};

std::string script_of(std::vector<Line> lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return std::floor(a.at) < std::floor(b.at); });
    std::string out;
    for (const Line& l : lines) out += frame_word(l.at) + " " + l.what + "\n";
    return out;
}

// A storage folder whose play.ini chooses the timed style.
std::string timed_storage(const scenario::TempFolder& dir) {
    std::ofstream(dir.path() + "/play.ini") << "[save1]\nstyle=timed\n";
    return dir.path();
}

scenario::Outcome play_timed(const game::SongEntry& song, const std::string& script, bool autoplay, long frames,
                             const scenario::TempFolder& dir) {
    scenario::Scenario s;
    s.dumps = {frames - 1};
    s.room = song.song_room;
    s.frames = frames;
    s.autoplay = autoplay;
    s.script = script;
    s.storage_dir = timed_storage(dir);
    return scenario::run_in_process(s);
}

std::vector<const Json*> judgements(const scenario::Outcome& o) { return o.lines_of("judge"); }

TEST(TimedScenario, AutoplayClearsEverySongWithEveryJudgementPerfect) {
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        SCOPED_TRACE(song.label);
        scenario::TempFolder dir;
        const scenario::Outcome o = play_timed(song, "", true, 7200, dir);
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        const auto js = judgements(o);
        ASSERT_EQ(js.size(), notes_of(song).size()) << "every note judged once";
        for (const Json* j : js) {
            ASSERT_EQ((*j)["word"].str(), "perfect") << j->to_string();
            ASSERT_NEAR((*j)["ms"].num(99), 0, 0.05) << j->to_string();
        }
        ASSERT_NE(o.room_line(song.end_room), nullptr) << "the song ends on its results";
        // The best goes to the timed bests; the song's own best file is not touched.
        bool timed_best = false;
        for (const Json* f : o.lines_of("file")) {
            EXPECT_NE((*f)["name"].str(), song.best_file) << "a timed run never writes the classic best";
            timed_best = timed_best || (*f)["name"].str() == "timed_best.ini";
        }
        EXPECT_TRUE(timed_best);
        const rt::IniFile stored = rt::IniFile::parse([&] {
            std::ifstream in(dir.path() + "/timed_best.ini");
            std::stringstream t;
            t << in.rdbuf();
            return t.str();
        }());
        // The run's score: the judgements' and what the long notes after the last one were held for.
        const Json* dump = o.dump_at(7199);
        ASSERT_NE(dump, nullptr);
        const Json* score = scenario::global(*dump, std::string("score") + song.key);
        ASSERT_NE(score, nullptr);
        EXPECT_GE(score->num(), (*js.back())["score"].num());
        EXPECT_EQ(stored.read_real("tes", song.key, 0), score->num());
    }
}

TEST(TimedScenario, PressesOffTheNoteTimeAreJudgedByHowFarOff) {
    const game::SongEntry& song = game::song_table[0];  // MUSIC 1
    const std::vector<ChartNote> notes = notes_of(song);
    ASSERT_FALSE(notes.empty());
    struct Case {
        const char* what;
        double frames_off;
        const char* word;
        double ms;  // NAN: a note that passed unhit
    };
    const double frame_ms = layout::pixels_per_frame * layout::seconds_per_pixel * 1000;
    const Case cases[] = {
        {"one frame late: perfect", 1, "perfect", frame_ms},
        {"two frames late: great", 2, "great", 2 * frame_ms},
        {"three frames late: good", 3, "good", 3 * frame_ms},
        {"four frames late: the note has passed", 4, "miss", NAN},
        {"four frames early: an early miss", -4, "miss", -4 * frame_ms},
        {"half a frame late: 16.7 ms", 0.5, "perfect", frame_ms / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Line> lines;
        for (const ChartNote& n : notes) {
            const std::string key = std::string(1, static_cast<char>(game::lane_table[static_cast<size_t>(n.lane)].key));
            lines.push_back({n.frame + c.frames_off, "down " + key});
            lines.push_back({std::floor(n.frame + c.frames_off) + 1, "up " + key});
        }
        scenario::TempFolder dir;
        // Until every note is judged: a few frames past the last one.
        const long frames = std::lround(notes.back().frame) + 30;
        const scenario::Outcome o = play_timed(song, script_of(lines), false, frames, dir);
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        const auto js = judgements(o);
        ASSERT_EQ(js.size(), notes.size());
        for (const Json* j : js) {
            ASSERT_EQ((*j)["word"].str(), c.word) << j->to_string();
            if (std::isnan(c.ms))
                ASSERT_TRUE((*j)["ms"].is_null()) << j->to_string();
            else
                ASSERT_NEAR((*j)["ms"].num(), c.ms, 0.06) << j->to_string();
        }
    }
}

// Holding green's clearing key over a green note on its released tab: CLASSIC takes the note off
// the highway (no score, no miss); TIMED leaves it where the judge counts it, in sight.
TEST(TimedScenario, TheClearingKeysClearOnlyInTheClassicStyle) {
    const game::SongEntry& song = game::song_table[0];  // MUSIC 1
    const game::Lane& green = game::lane_table[0];
    ASSERT_TRUE(green.clears_while_held);
    const std::vector<ChartNote> notes = notes_of(song);
    const auto first = std::find_if(notes.begin(), notes.end(), [](const ChartNote& n) { return n.lane == 0 && !n.head; });
    ASSERT_NE(first, notes.end());
    struct Case {
        const char* style;
        long first_running_frame;  // CLASSIC's loading screen lasts its full 300 frames
        bool cleared;
    };
    for (const Case c : {Case{"classic", 325, true}, Case{"timed", first_running_frame, false}}) {
        SCOPED_TRACE(c.style);
        // The frame after the note is level with the tabs: not yet judged a miss in TIMED.
        const long look = std::lround(std::ceil(first->frame - first_running_frame + c.first_running_frame)) + 1;
        long counts[2] = {};
        for (const bool held : {false, true}) {
            scenario::TempFolder dir;
            scenario::Scenario s;
            s.room = song.song_room;
            s.frames = look + 1;
            s.dumps = {look};
            std::ofstream(dir.path() + "/play.ini") << "[save1]\nstyle=" << c.style << "\n";
            s.storage_dir = dir.path();
            if (held) s.script = std::to_string(c.first_running_frame - 10) + " down " + std::string(1, static_cast<char>(green.clearing_key)) + "\n";
            const scenario::Outcome o = scenario::run_in_process(s);
            ASSERT_EQ(o.exit_code, 0) << o.errors;
            const Json* dump = o.dump_at(look);
            ASSERT_NE(dump, nullptr);
            counts[held] = static_cast<long>(scenario::instances_of(*dump, green.normal_note).size());
        }
        EXPECT_EQ(counts[0] - counts[1], c.cleared ? 1 : 0) << "green notes without / with the key held";
    }
}

TEST(TimedScenario, MashingEveryLaneLosesToPlaying) {
    const game::SongEntry& song = game::song_table[2];  // MUSIC 3
    scenario::TempFolder auto_dir, mash_dir;
    const scenario::Outcome played = play_timed(song, "", true, 7200, auto_dir);
    std::vector<Line> lines;
    for (long f = first_running_frame; f < 7000; f += 4)
        for (const game::Lane& lane : game::lane_table) {
            lines.push_back({static_cast<double>(f), "down " + std::string(1, static_cast<char>(lane.key))});
            lines.push_back({static_cast<double>(f + 2), "up " + std::string(1, static_cast<char>(lane.key))});
        }
    const scenario::Outcome mashed = play_timed(song, script_of(lines), false, 7200, mash_dir);
    ASSERT_EQ(mashed.exit_code, 0) << mashed.errors;
    const auto auto_js = judgements(played), mash_js = judgements(mashed);
    ASSERT_FALSE(auto_js.empty());
    ASSERT_FALSE(mash_js.empty());
    const double auto_score = (*auto_js.back())["score"].num(), mash_score = (*mash_js.back())["score"].num();
    int misses = 0;
    for (const Json* j : mash_js) misses += (*j)["word"].str() == "miss";
    EXPECT_LT(mash_score, 0.4 * auto_score) << "mashing " << mash_score << ", playing " << auto_score;
    std::printf("MUSIC 3 in timed play: mashing every 4 frames %.0f (%d misses of %zu), the built-in player %.0f\n",
                mash_score, misses, mash_js.size(), auto_score);
    EXPECT_GT(misses, 0);
}

// A miss quietens only the part the chart follows, the rest of the song plays on; the next hit
// brings the part back.
TEST(TimedScenario, AMissQuietensOnlyTheSongsChartedPart) {
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        const std::vector<ChartNote> notes = notes_of(song);
        ASSERT_FALSE(notes.empty()) << song.key;
        // The first note left alone, the first one well after it pressed on its time.
        const auto pressed = std::find_if(notes.begin(), notes.end(),
                                          [&](const ChartNote& n) { return n.frame > notes.front().frame + 15; });
        ASSERT_NE(pressed, notes.end()) << song.key;
        const std::string key(1, static_cast<char>(game::lane_table[static_cast<size_t>(pressed->lane)].key));
        scenario::TempFolder dir;
        const scenario::Outcome o = play_timed(
            song, script_of({{pressed->frame, "down " + key}, {pressed->frame + 2, "up " + key}}), false,
            std::lround(pressed->frame) + 30, dir);
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        double missed = -1, hit = -1;
        for (const Json* j : judgements(o)) {
            if (missed < 0 && (*j)["word"].str() == "miss") missed = (*j)["f"].num();
            if (missed >= 0 && hit < 0 && (*j)["word"].str() != "miss") hit = (*j)["f"].num();
        }
        ASSERT_GE(missed, 0) << song.key;
        ASSERT_GE(hit, 0) << song.key;
        std::vector<std::string> dropped, restored;
        for (const Json* l : o.lines_of("sound")) {
            if ((*l)["op"].str() != "gain") continue;
            if ((*l)["f"].num() == missed && (*l)["value"].num() < 1) dropped.push_back((*l)["sound"].str());
            if ((*l)["f"].num() == hit && (*l)["value"].num() == 1) restored.push_back((*l)["sound"].str());
        }
        EXPECT_EQ(dropped, std::vector<std::string>{game::charted_sound(song)}) << song.key;
        EXPECT_NE(std::find(restored.begin(), restored.end(), game::charted_sound(song)), restored.end()) << song.key;
    }
}

}  // namespace

namespace {

// An Expert chart of runs on one lane 78, 104 and 125 ms apart (and a chord), as imported charts
// have them: timed play keeps every note, and the built-in player clears them all.
TEST(TimedScenario, AnImportedExpertChartKeepsItsFastRunsWhole) {
    scenario::TempFolder songs;
    const std::string dir = songs.path() + "/Fast Runs";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/song.ini") << "[song]\nname = Fast Runs\nartist = The Tests\n";
    // 192 ticks a beat at 120 beats a minute: a tick is 500 / 192 ms.
    std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    long tick = 768;
    int notes = 0;
    for (int gap_ticks : {30, 40, 48}) {
        for (int i = 0; i < 8; ++i, tick += gap_ticks, ++notes) chart += "  " + std::to_string(tick) + " = N 2 0\n";
        tick += 192;
    }
    chart += "  " + std::to_string(tick) + " = N 0 0\n  " + std::to_string(tick) + " = N 4 0\n";
    notes += 2;
    chart += "}\n";
    std::ofstream(dir + "/notes.chart") << chart;

    scenario::Scenario s;
    s.frames = 900;
    s.extra_args = {"--song", dir, "--style", "timed", "--autoplay"};
    const scenario::Outcome o = scenario::run_binary(s);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    const auto js = judgements(o);
    ASSERT_EQ(js.size(), static_cast<size_t>(notes)) << "no note of the runs is dropped";
    for (const Json* j : js) ASSERT_EQ((*j)["word"].str(), "perfect") << j->to_string();
    EXPECT_EQ((*js.back())["combo"].num(), notes);
    EXPECT_NE(o.room_line(game::imported_song.end_room), nullptr);
}

}  // namespace

namespace {

// The results of a timed run offer RETRY beside the way out: the same song again, judged on time.
TEST(TimedScenario, RetryOnTheResultsPlaysTheSongAgain) {
    const game::SongEntry& song = game::song_table[2];
    scenario::TempFolder dir;
    // RETRY shows 60 frames into the results.
    const long retry = scenario::results_frame(song.chart_file) + 125;
    const scenario::Outcome o = play_timed(
        song, std::to_string(retry) + " down R\n" + std::to_string(retry + 1) + " up R\n", true, retry + 500, dir);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    std::vector<std::string> rooms;
    for (const Json* r : o.lines_of("room")) rooms.push_back((*r)["room"].str());
    const std::vector<std::string> expected = {"running_variabel", song.song_room, song.end_room, song.song_room};
    EXPECT_EQ(rooms, expected);
    // The second run is judged on time too: its first judgement starts a new combo.
    const auto js = judgements(o);
    const auto second = std::find_if(js.begin(), js.end(), [&](const Json* j) { return (*j)["f"].num() > retry + 1; });
    ASSERT_NE(second, js.end());
    EXPECT_EQ((**second)["combo"].num(), 1);
}

}  // namespace

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
}

}  // namespace

// The toggle at the top of the song list: a tap turns the style over, play.ini keeps it, and the
// song started after it is judged on time; a second tap brings CLASSIC back, with no judgements.
TEST(TimedScenario, TheSongListsToggleChoosesTheStyleOfTheSongsStartedAfterIt) {
    const game::SongEntry& song = game::song_table[0];
    const double toggle_x = 104, toggle_y = 44;
    const double play_x = 528, play_y = song.list_title_y + 33;
    struct Case {
        const char* what;
        int taps;
        const char* stored;
        bool judged;
    };
    const Case cases[] = {
        {"one tap: timed", 1, "timed", true},
        {"two taps: classic again", 2, "classic", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::TempFolder dir;
        std::string script;
        for (int k = 0; k < c.taps; ++k)
            script += std::to_string(10 + 4 * k) + " tap " + std::to_string(toggle_x) + " " + std::to_string(toggle_y) + "\n";
        script += "30 tap " + std::to_string(play_x) + " " + std::to_string(play_y) + "\n";
        scenario::Scenario s;
        s.room = "list_lagu";
        s.frames = 900;
        s.autoplay = true;
        s.script = script;
        s.storage_dir = dir.path();
        const scenario::Outcome o = scenario::run_in_process(s);
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        ASSERT_NE(o.room_line(song.song_room), nullptr) << "the song started";
        const rt::IniFile play = rt::IniFile::parse(file_text(dir.path() + "/play.ini"));
        EXPECT_EQ(play.read_string("save1", "style", ""), c.stored);
        EXPECT_EQ(!o.lines_of("judge").empty(), c.judged);
    }
}

// The same toggle by keys: up from the first row reaches the band, right to its end reaches the
// toggle, and Enter turns the style over; Enter with the band's other end (back) leaves the style.
TEST(TimedScenario, TheSongListsToggleIsTheBandsLastItemForKeys) {
    struct Case {
        const char* what;
        const char* along;  // the key that walks the band before Enter
        const char* stored;  // play.ini's style afterwards ("" none stored)
        const char* room;    // the room the run ends in
    };
    const Case cases[] = {
        {"right to the end: the toggle", "Right", "timed", "list_lagu"},
        {"left to the start: back", "Left", "", "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::TempFolder dir;
        std::string script = "10 down Down\n11 up Down\n14 down Up\n15 up Up\n";
        for (int k = 0; k < 5; ++k)
            script += std::to_string(18 + 3 * k) + " down " + c.along + "\n" + std::to_string(19 + 3 * k) + " up " +
                      c.along + "\n";
        script += "40 down Enter\n41 up Enter\n";
        scenario::Scenario s;
        s.room = "list_lagu";
        s.frames = 60;
        s.script = script;
        s.storage_dir = dir.path();
        const scenario::Outcome o = scenario::run_in_process(s);
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        const rt::IniFile play = rt::IniFile::parse(file_text(dir.path() + "/play.ini"));
        EXPECT_EQ(play.read_string("save1", "style", ""), c.stored);
        EXPECT_EQ(o.room_line("menu") != nullptr, std::string(c.room) == "menu");
    }
}

namespace {

// Resuming from the pause menu: timed play counts 3, 2, 1 with the highway and the music held,
// then both go on together from where they stopped; CLASSIC resumes at once.
TEST(TimedScenario, ResumingCountsInWithTheSongHeldWhereItPaused) {
    const game::SongEntry& song = game::song_table[2];  // MUSIC 3
    const std::string sound = song.sound;
    struct Case {
        const char* what;
        const char* style;
        long paused;   // the back key's frame
        long resumed;  // the frame the menu's resume key is let go, for the last time
        std::string script;
        long music_back;   // the frame the music and the highway go on
    };
    const std::string pause_at_200 = "200 down Backspace\n201 up Backspace\n";
    const Case cases[] = {
        {"timed: three numbers of 15 frames", "timed", 200, 241, pause_at_200 + "240 down C\n241 up C\n", 241 + 45},
        {"timed: the back key in the count-in returns to the menu, the next resume counts again", "timed", 200, 301,
         pause_at_200 + "240 down C\n241 up C\n255 down Backspace\n256 up Backspace\n300 down C\n301 up C\n", 301 + 45},
        {"classic: at once", "classic", 400, 441, "400 down Backspace\n401 up Backspace\n440 down C\n441 up C\n", 441},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::TempFolder dir;
        std::ofstream(dir.path() + "/play.ini") << "[save1]\nstyle=" << c.style << "\n";
        scenario::Scenario s;
        s.room = song.song_room;
        s.frames = c.music_back + 40;
        s.storage_dir = dir.path();
        s.script = c.script;
        s.dumps = {c.resumed + 10, c.music_back + 1};
        const scenario::Outcome o = scenario::run_in_process(s);
        ASSERT_EQ(o.exit_code, 0) << o.errors;

        std::vector<long> resumes;
        std::vector<std::pair<long, double>> offsets;
        for (const Json* l : o.lines_of("sound")) {
            if ((*l)["sound"].str() != sound) continue;
            if ((*l)["op"].str() == "resume") resumes.push_back(static_cast<long>((*l)["f"].num()));
            if ((*l)["op"].str() == "offset") offsets.push_back({static_cast<long>((*l)["f"].num()), (*l)["value"].num()});
        }
        EXPECT_EQ(resumes, std::vector<long>{c.music_back}) << "the song resumes once, when the count-in ends";
        // The song's place, which the highway sets, is the one it paused at, from the pause to
        // the resume; in the frame after it the song has moved on by one frame.
        double at_pause = NAN, after = NAN;
        for (const auto& [f, v] : offsets) {
            if (f == c.paused) at_pause = v;
            if (f == c.music_back + 1) after = v;
            if (f >= c.paused && f <= c.music_back) {
                EXPECT_DOUBLE_EQ(v, at_pause) << "frame " << f;
            }
        }
        ASSERT_FALSE(std::isnan(at_pause));
        EXPECT_NEAR(after - at_pause, layout::pixels_per_frame * layout::seconds_per_pixel, 1e-9);
        for (const Json* j : o.lines_of("judge")) {
            const double f = (*j)["f"].num();
            EXPECT_FALSE(f >= c.paused && f < c.music_back) << "nothing is judged while the song is held: " << j->to_string();
        }
        // Counting in, no pause menu and no lanes; after it, the lanes are back.
        const Json* counting = o.dump_at(c.resumed + 10);
        ASSERT_NE(counting, nullptr);
        const bool timed = std::string(c.style) == "timed";
        EXPECT_EQ(scenario::instances_of(*counting, "timed_count_in").size(), timed ? 1u : 0u);
        EXPECT_TRUE(scenario::instances_of(*counting, "obj_pause").empty());
        EXPECT_EQ(scenario::instances_of(*counting, "control_tombol").empty(), timed);
        const Json* playing = o.dump_at(c.music_back + 1);
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(scenario::instances_of(*playing, "control_tombol").size(), 1u);
        EXPECT_EQ(scenario::instances_of(*playing, "tombol_back").size(), 1u);
    }
}

}  // namespace

namespace {

// The note speed changes what is seen, never what is judged: the built-in player and presses off
// the notes' times give the same judgements, and the same trace, at the slowest and the fastest.
TEST(TimedScenario, TheNoteSpeedLeavesEveryJudgementAsItIs) {
    const game::SongEntry& song = game::song_table[0];  // MUSIC 1
    const std::vector<ChartNote> notes = notes_of(song);
    ASSERT_FALSE(notes.empty());
    // Presses on time, late, later and early in turn, so that every word comes up.
    const double offsets[] = {0, 1.5, 2.6, -4, 0.4, 3.2};
    std::vector<Line> lines;
    for (size_t i = 0; i < notes.size(); ++i) {
        const std::string key(1, static_cast<char>(game::lane_table[static_cast<size_t>(notes[i].lane)].key));
        const double at = notes[i].frame + offsets[i % std::size(offsets)];
        lines.push_back({at, "down " + key});
        lines.push_back({std::floor(at) + 1, "up " + key});
    }
    struct Case {
        const char* what;
        bool autoplay;
        std::string script;
        std::set<std::string> words;  // the words the run gives
    };
    const Case cases[] = {{"the built-in player", true, "", {"perfect"}},
                          {"presses off the notes' times", false, script_of(lines), {"perfect", "great", "good", "miss"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<scenario::Outcome> runs;
        for (const char* speed : {"2", "8"}) {
            scenario::Scenario s;
            s.frames = std::lround(notes.back().frame) + 30;  // past the last note's window
            s.room = song.song_room;
            s.autoplay = c.autoplay;
            s.script = c.script;
            s.extra_args = {"--style", "timed", "--note-speed", speed};
            runs.push_back(scenario::run_binary(s));
            ASSERT_EQ(runs.back().exit_code, 0) << runs.back().errors;
            ASSERT_EQ(judgements(runs.back()).size(), notes.size());
        }
        EXPECT_TRUE(runs[0].trace_text() == runs[1].trace_text()) << "the traces at note speeds 2 and 8 differ";
        std::set<std::string> words;
        for (const Json* j : judgements(runs[0])) words.insert((*j)["word"].str());
        EXPECT_EQ(words, c.words);
    }
}

}  // namespace
