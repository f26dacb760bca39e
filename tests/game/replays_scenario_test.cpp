// Replays through the headless interface: a run played by hand, then played again from its
// replay file, gives the same trace from the song's start; bad and outdated replay files are
// refused with a message; the storage keeps the last runs of each song and every best.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../scenarios/harness.hpp"
#include "library_support.hpp"
#include "game/core/layout.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "game/replays/replays.hpp"
#include "runtime/storage/ini.hpp"

namespace {

namespace fs = std::filesystem;
using scenario::Json;

const game::SongEntry& music3 = game::song_table[2];

// A song room started with --room runs its highway from this frame (the timed style's loading
// screen is shorter); its notes meet the tabs at the frame their x says.
constexpr long classic_first_running_frame = 325, timed_first_running_frame = 40;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
}

struct ChartNote {
    char key;
    double frame;
};

std::vector<ChartNote> notes_of(const game::SongEntry& song, long first_running_frame) {
    const rt::IniFile chart = rt::IniFile::parse(read_text(std::string(TAVLORIN_DATA_DIR) + "/" + song.chart_file));
    std::vector<ChartNote> out;
    for (int n = 0; chart.section_exists("instance_" + std::to_string(n)); ++n) {
        const std::string section = "instance_" + std::to_string(n);
        const std::string name = chart.read_string(section, "name", "");
        for (const game::Lane& l : game::lane_table) {
            if (name != l.normal_note && name != l.long_head) continue;
            const double x = chart.read_real(section, "X", 0);
            out.push_back({static_cast<char>(l.key), first_running_frame - 1 + (x - layout::tab_x) / layout::pixels_per_frame});
        }
    }
    std::sort(out.begin(), out.end(), [](const ChartNote& a, const ChartNote& b) { return a.frame < b.frame; });
    return out;
}

// Presses off the notes' times by uneven amounts, fractions of a frame included, so that the
// run has every word and both sides of the beat, and a few presses on no note at all.
std::string uneven_script(const std::vector<ChartNote>& notes) {
    const double offsets[] = {0.37, -1.21, 2.64, 0.05, -2.48, 1.3, 3.7, -0.62, 0.91, 5.5};
    struct Line {
        long frame;
        std::string text;
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < notes.size(); ++i) {
        const double at = notes[i].frame + offsets[i % std::size(offsets)];
        char word[64];
        std::snprintf(word, sizeof word, "%.3f down %c", at, notes[i].key);
        lines.push_back({static_cast<long>(std::floor(at)), word});
        const long up = static_cast<long>(std::floor(at)) + 1 + static_cast<long>(i % 3);
        lines.push_back({up, std::to_string(up) + " up " + std::string(1, notes[i].key)});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.frame < b.frame; });
    std::string out;
    for (const Line& l : lines) out += l.text + "\n";
    return out;
}

// The trace from the song room's first line up to the results' room line, each line's frame
// counted from the song's start; file lines (the stores) and dumps left out.
std::vector<std::string> song_lines(const scenario::Outcome& o, const game::SongEntry& song) {
    std::vector<std::string> out;
    long start = -1;
    for (const Json& j : o.lines) {
        const std::string ev = j["ev"].str();
        if (start < 0 && ev == "room" && j["room"].str() == song.song_room) start = static_cast<long>(j["f"].num());
        if (start < 0 || ev == "file" || ev == "dump" || ev == "quit") continue;
        Json shifted = j;
        for (auto& [k, v] : shifted.members)
            if (k == "f") v.number -= static_cast<double>(start);
        out.push_back(shifted.to_string());
        if (ev == "room" && j["room"].str() == song.end_room) break;
    }
    return out;
}

// The replay files of a storage folder, by name.
std::vector<std::string> replay_files(const std::string& storage) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(storage + "/replays", ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// MUSIC 3 played whole by the built-in player from its room, in a fresh storage that keeps its
// replay.
scenario::Outcome autoplayed_music3() {
    scenario::Scenario played;
    played.frames = scenario::results_frame(music3.chart_file) + 225;
    played.room = music3.song_room;
    played.autoplay = true;
    return scenario::run_binary(played);
}

double final_score(const scenario::Outcome& o, long frame) {
    const Json* dump = o.dump_at(frame);
    const Json* score = dump ? scenario::global(*dump, "scorejalan") : nullptr;
    return score ? score->num(-1) : -1;
}

TEST(Replays, AHandPlayedRunPlaysAgainFrameForFrame) {
    const long frames = scenario::results_frame(music3.chart_file) + 325;
    // Through --room in the timed style (the room starts in a frame's timers), and from the song
    // list by taps in the classic style (the room starts in the middle of a frame's input).
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string menu_taps;
        long first_running_frame;  // of the highway, in this way's frames
    };
    const Case cases[] = {
        {"timed, from --room", {"--room", music3.song_room, "--style", "timed"}, "", timed_first_running_frame},
        {"classic, from the song list", {}, "100 tap 320 560\n200 tap 560 354\n",
         classic_first_running_frame + 201 - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Scenario played;
        played.frames = frames;
        played.dumps = {frames - 1};
        played.script = c.menu_taps + uneven_script(notes_of(music3, c.first_running_frame));
        played.extra_args = c.args;
        const scenario::Outcome first = scenario::run_binary(played);
        ASSERT_EQ(first.exit_code, 0) << first.errors;
        ASSERT_NE(first.room_line(music3.end_room), nullptr) << "the run reaches its results";
        const std::vector<std::string> files = replay_files(first.storage_dir);
        ASSERT_EQ(files.size(), 1u);

        scenario::Scenario again;
        again.frames = frames;
        again.dumps = {frames - 1};
        again.extra_args = {"--replay", first.storage_dir + "/replays/" + files[0]};
        const scenario::Outcome second = scenario::run_binary(again);
        ASSERT_EQ(second.exit_code, 0) << second.errors;

        const std::vector<std::string> a = song_lines(first, music3), b = song_lines(second, music3);
        ASSERT_GT(a.size(), 100u);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i << " from the song's start";
        EXPECT_GT(final_score(first, frames - 1), 0);
        EXPECT_EQ(final_score(first, frames - 1), final_score(second, frames - 1));
        EXPECT_TRUE(replay_files(second.storage_dir).empty()) << "a watched run is not stored again";
        if (!c.args.empty()) {  // the timed run was judged on both sides of the beat, and not all missed
            int early = 0, late = 0, hits = 0;
            for (const Json* j : first.lines_of("judge")) {
                early += (*j)["ms"].num(0) < 0;
                late += (*j)["ms"].num(0) > 0;
                hits += (*j)["word"].str() != "miss";
            }
            EXPECT_GT(early, 10);
            EXPECT_GT(late, 10);
            EXPECT_GT(hits, 100);
        }
    }
}

// WATCH on the results screen, tapped once it shows, plays the run just ended again: the trace
// from the second start of the song to its results is the first one's.
TEST(Replays, WatchOnTheResultsPlaysTheRunAgain) {
    scenario::Scenario played;
    played.frames = 2 * scenario::results_frame(music3.chart_file) + 450;  // twice through
    played.room = music3.song_room;
    played.extra_args = {"--style", "timed"};
    const scenario::Outcome probe = [&] {
        scenario::Scenario s = played;
        s.script = uneven_script(notes_of(music3, timed_first_running_frame));
        s.frames = scenario::results_frame(music3.chart_file) + 325;
        return scenario::run_binary(s);
    }();
    const Json* results = probe.room_line(music3.end_room);
    ASSERT_NE(results, nullptr) << probe.errors;
    const long results_frame = static_cast<long>((*results)["f"].num());
    // The way out shows 60 frames into the results; WATCH with it.
    played.script = uneven_script(notes_of(music3, timed_first_running_frame)) + std::to_string(results_frame + 70) +
                    " tap 545 54\n";
    const scenario::Outcome o = scenario::run_binary(played);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    std::vector<long> starts;
    for (const Json* r : o.lines_of("room"))
        if ((*r)["room"].str() == music3.song_room) starts.push_back(static_cast<long>((*r)["f"].num()));
    ASSERT_EQ(starts.size(), 2u) << "the song plays again";
    auto lines_from = [&](long start, long end_frame) {
        std::vector<std::string> out;
        for (const Json& j : o.lines) {
            const long f = static_cast<long>(j["f"].num());
            const std::string ev = j["ev"].str();
            if (f < start || f > end_frame || ev == "file" || ev == "dump") continue;
            Json shifted = j;
            for (auto& [k, v] : shifted.members)
                if (k == "f") v.number -= static_cast<double>(start);
            out.push_back(shifted.to_string());
            if (ev == "room" && j["room"].str() == music3.end_room) break;
        }
        return out;
    };
    const std::vector<std::string> first = lines_from(starts[0], starts[1] - 2), again = lines_from(starts[1], 1L << 40);
    ASSERT_GT(first.size(), 100u);
    for (size_t i = 0; i < std::min(first.size(), again.size()); ++i)
        ASSERT_EQ(first[i], again[i]) << "line " << i << " from the song's start";
    EXPECT_EQ(first.size(), again.size());
    EXPECT_EQ(replay_files(o.storage_dir).size(), 1u) << "watching stores no replay of its own";
}

TEST(Replays, HeadlessReplayWithoutFramesEndsAtItsResults) {
    const scenario::Outcome first = autoplayed_music3();
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    const std::vector<std::string> files = replay_files(first.storage_dir);
    ASSERT_EQ(files.size(), 1u);
    const scenario::Outcome o = scenario::run_binary_args(
        {"--headless", "--trace", "-", "--data", TAVLORIN_DATA_DIR, "--storage", first.storage_dir, "--replay",
         first.storage_dir + "/replays/" + files[0]});
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    ASSERT_FALSE(o.lines.empty());
    EXPECT_EQ(o.lines.back()["ev"].str(), "quit");
    EXPECT_NE(o.room_line(music3.end_room), nullptr);
    EXPECT_EQ(song_lines(first, music3), song_lines(o, music3));
}

// The frames at which a run's song room starts, in order.
std::vector<long> song_starts(const scenario::Outcome& o, const game::SongEntry& song) {
    std::vector<long> out;
    for (const Json* r : o.lines_of("room"))
        if ((*r)["room"].str() == song.song_room) out.push_back(static_cast<long>((*r)["f"].num()));
    return out;
}

// The trace of the song from its room's line at `start` up to the room it leads to (its results, or
// the song list a looped section is left for), dumps included, each line's frame
// counted from the start and each dumped instance's id from the first one's (the world numbers
// instances from its boot, and the way into a watched song passes a room of its own); file lines
// and the end left out, and the globals named in `aside` (a best stored in between).
std::vector<std::string> run_lines(const scenario::Outcome& o, const game::SongEntry& song, long start,
                                   const std::vector<std::string>& aside) {
    std::vector<std::string> out;
    bool started = false;
    for (const Json& j : o.lines) {
        const std::string ev = j["ev"].str();
        started = started || (ev == "room" && j["room"].str() == song.song_room && j["f"].num() == static_cast<double>(start));
        if (!started || ev == "file" || ev == "quit") continue;
        Json shifted = j;
        for (auto& [k, v] : shifted.members) {
            if (k == "f") v.number -= static_cast<double>(start);
            if (k == "globals")
                std::erase_if(v.members, [&](const auto& m) { return std::count(aside.begin(), aside.end(), m.first) > 0; });
            if (k == "instances" && !v.items.empty()) {
                const double first = v.items.front()["id"].num();
                for (Json& inst : v.items)
                    for (auto& [ik, iv] : inst.members)
                        if (ik == "id") iv.number -= first;
            }
        }
        out.push_back(shifted.to_string());
        if (ev == "room" && j["room"].str() != song.song_room) break;
    }
    return out;
}

// The judgement words of the classic style are picked at random, and the dumps show them: a
// watched run draws them from the random source as it stood when the run's song started, not as
// the watching game's stands (another seed, or the draws of an earlier try or of the run itself),
// so its dumps are the run's frame for frame.
TEST(Replays, AWatchedRunDrawsTheRunsJudgementWords) {
    const long results = scenario::results_frame(music3.chart_file);
    std::vector<long> dumped;  // from the song's start, over the song's first three quarters
    for (long f = 300; f < 3300; f += 97) dumped.push_back(f);
    struct Case {
        const char* what;
        uint64_t seed;
        std::string script;
        long frames;
        bool watch_on_results;  // WATCH on the results, else --replay of the stored file
    };
    const Case cases[] = {
        {"played with another seed", 7, "", results + 100, false},
        {"restarted from the pause menu once some words were drawn", 1,
         "800 down Escape\n801 up Escape\n820 down X\n821 up X\n", results + 920, false},
        {"watched on its results, after the run's own draws", 1, "", 0, true},
    };
    // Each case on its own, so that one failing leaves the others to run.
    auto check = [&](const Case& c) {
        scenario::Scenario played;
        played.room = music3.song_room;
        played.autoplay = true;
        played.seed = c.seed;
        played.script = c.script;
        played.frames = c.frames;
        if (c.watch_on_results) {
            // WATCH shows with the way out, 60 frames into the results.
            played.script = std::to_string(results + 70) + " down W\n" + std::to_string(results + 71) + " up W\n";
            played.frames = 2 * results + 200;
        }
        const scenario::Outcome probe = scenario::run_binary(played);
        ASSERT_EQ(probe.exit_code, 0) << probe.errors;
        const std::vector<long> starts = song_starts(probe, music3);
        ASSERT_EQ(starts.size(), c.watch_on_results || !c.script.empty() ? 2u : 1u);
        auto dumps_from = [&](long start) {
            std::vector<long> out;
            for (long d : dumped) out.push_back(start + d);
            return out;
        };
        played.dumps = dumps_from(c.watch_on_results ? starts[0] : starts.back());
        if (c.watch_on_results) {
            const std::vector<long> more = dumps_from(starts[1]);
            played.dumps.insert(played.dumps.end(), more.begin(), more.end());
        }
        const scenario::Outcome run = scenario::run_binary(played);
        ASSERT_EQ(run.exit_code, 0) << run.errors;

        std::vector<std::string> original, again;
        if (c.watch_on_results) {
            original = run_lines(run, music3, starts[0], {"tinggijalan"});
            again = run_lines(run, music3, starts[1], {"tinggijalan"});
        } else {
            const std::vector<std::string> files = replay_files(run.storage_dir);
            ASSERT_EQ(files.size(), 1u);
            scenario::Scenario watched;
            watched.frames = results + 200;
            watched.extra_args = {"--replay", run.storage_dir + "/replays/" + files[0]};
            const scenario::Outcome first_look = scenario::run_binary(watched);
            const std::vector<long> watched_starts = song_starts(first_look, music3);
            ASSERT_EQ(watched_starts.size(), 1u) << first_look.errors;
            watched.dumps = dumps_from(watched_starts[0]);
            const scenario::Outcome replayed = scenario::run_binary(watched);
            ASSERT_EQ(replayed.exit_code, 0) << replayed.errors;
            original = run_lines(run, music3, starts.back(), {});
            again = run_lines(replayed, music3, watched_starts[0], {});
        }
        // Many dumps hold a judgement word (each shows for 10 frames), so that words drawn
        // otherwise show.
        int words = 0;
        for (long d : dumped) {
            const Json* dump = run.dump_at((c.watch_on_results ? starts[0] : starts.back()) + d);
            ASSERT_NE(dump, nullptr);
            for (const char* w : {"good", "great", "perfect"}) words += !scenario::instances_of(*dump, w).empty();
        }
        EXPECT_GE(words, 8);
        ASSERT_EQ(std::count_if(original.begin(), original.end(),
                                [](const std::string& l) { return l.find("\"ev\":\"dump\"") != std::string::npos; }),
                  static_cast<long>(dumped.size()));
        ASSERT_EQ(original.size(), again.size());
        for (size_t i = 0; i < original.size(); ++i)
            ASSERT_EQ(original[i], again[i]) << "line " << i << " from the song's start";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// A small song folder: 120 notes, a quarter of a second apart over all five lanes, some long.
void write_small_song(const fs::path& dir) {
    std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    for (int i = 0; i < 120; ++i)
        chart += "  " + std::to_string(768 + i * 96) + " = N " + std::to_string(i % 5) + " " + (i % 7 == 0 ? "192" : "0") + "\n";
    chart += "}\n";
    library_test::write_file(dir / "song.ini", "[song]\nname = Small Song\nartist = The Tests\n");
    library_test::write_file(dir / "notes.chart", chart);
}

// A song folder's run is kept like the five songs': played by hand (in the timed style, off its
// notes by uneven amounts) or by the built-in player (in the classic style, the judgement words
// in its dumps), then played again from its file with the same judgements, dumps and score; a
// chart changed since, or a folder removed, says so and does not play.
TEST(Replays, ASongFoldersRunPlaysAgainFromItsFile) {
    scenario::TempFolder songs;
    const fs::path dir = fs::path(songs.path()) / "Small Song";
    write_small_song(dir);
    const long frames = 1500;  // the song's results come before
    // Where the notes are: the built-in player presses each on its time, and timed play judges it.
    scenario::Scenario probe;
    probe.frames = frames;
    probe.autoplay = true;
    probe.extra_args = {"--song", dir.string(), "--style", "timed"};
    const scenario::Outcome timed_notes = scenario::run_binary(probe);
    ASSERT_EQ(timed_notes.exit_code, 0) << timed_notes.errors;
    std::vector<ChartNote> notes;
    for (const Json* j : timed_notes.lines_of("judge"))
        for (const game::Lane& l : game::lane_table)
            if ((*j)["lane"].str() == l.colour) notes.push_back({static_cast<char>(l.key), (*j)["f"].num()});
    ASSERT_GT(notes.size(), 100u);

    struct Case {
        const char* what;
        std::string script;
        bool autoplay;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"timed, by hand", uneven_script(notes), false, {"--style", "timed"}},
        {"classic, by the built-in player", "", true, {"--seed", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<long> dumps;
        for (long f = 100; f < frames; f += 53) dumps.push_back(f);
        scenario::Scenario played;
        played.frames = frames;
        played.script = c.script;
        played.autoplay = c.autoplay;
        played.extra_args = {"--song", dir.string()};
        played.extra_args.insert(played.extra_args.end(), c.args.begin(), c.args.end());
        played.dumps = dumps;
        const scenario::Outcome first = scenario::run_binary(played);
        ASSERT_EQ(first.exit_code, 0) << first.errors;
        const std::vector<long> starts = song_starts(first, game::imported_song);
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_NE(first.room_line(game::imported_song.end_room), nullptr) << "the run reaches its results";
        const std::vector<std::string> files = replay_files(first.storage_dir);
        ASSERT_EQ(files.size(), 1u);
        const std::string file = first.storage_dir + "/replays/" + files[0];

        // Watched from another folder's storage: the song is found by its folder.
        scenario::Scenario again;
        again.frames = frames + 10;
        again.extra_args = {"--replay", file};
        const scenario::Outcome look = scenario::run_binary(again);
        const std::vector<long> watched_starts = song_starts(look, game::imported_song);
        ASSERT_EQ(watched_starts.size(), 1u) << look.errors;
        for (long d : dumps) again.dumps.push_back(d - starts[0] + watched_starts[0]);
        const scenario::Outcome second = scenario::run_binary(again);
        ASSERT_EQ(second.exit_code, 0) << second.errors;

        const std::vector<std::string> a = run_lines(first, game::imported_song, starts[0], {}),
                                       b = run_lines(second, game::imported_song, watched_starts[0], {});
        ASSERT_GT(a.size(), 20u);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i << " from the song's start";
        const Json* last = first.dump_at(dumps.back());
        ASSERT_NE(last, nullptr);
        EXPECT_GT(scenario::global(*last, "scoreimpor")->num(), 0);
        EXPECT_TRUE(replay_files(second.storage_dir).empty()) << "a watched run is not stored again";
        if (!c.autoplay) {  // judged on both sides of the beat, and not all missed
            int early = 0, late = 0, hits = 0;
            for (const Json* j : first.lines_of("judge")) {
                early += (*j)["ms"].num(0) < 0;
                late += (*j)["ms"].num(0) > 0;
                hits += (*j)["word"].str() != "miss";
            }
            EXPECT_GT(early, 10);
            EXPECT_GT(late, 10);
            EXPECT_GT(hits, 60);
        }
    }

    // The chart edited since, then the folder gone: said, and nothing played.
    scenario::Scenario played;
    played.frames = frames;
    played.autoplay = true;
    played.extra_args = {"--song", dir.string()};
    const scenario::Outcome first = scenario::run_binary(played);
    ASSERT_EQ(replay_files(first.storage_dir).size(), 1u) << first.errors;
    const std::string file = first.storage_dir + "/replays/" + replay_files(first.storage_dir)[0];
    auto watch = [&] {
        return scenario::run_binary_args({"--headless", "--frames", "10", "--trace", "-", "--data", TAVLORIN_DATA_DIR,
                                          "--storage", first.storage_dir, "--replay", file});
    };
    std::string chart = read_text((dir / "notes.chart").string());
    chart.replace(chart.find("  768 = N 0"), 11, "  770 = N 0");
    library_test::write_file(dir / "notes.chart", chart);
    const scenario::Outcome edited = watch();
    EXPECT_EQ(edited.exit_code, 1);
    EXPECT_NE(edited.errors.find("has changed since"), std::string::npos) << edited.errors;
    EXPECT_EQ(edited.room_line(game::imported_song.song_room), nullptr);
    fs::remove_all(dir);
    const scenario::Outcome removed = watch();
    EXPECT_EQ(removed.exit_code, 1);
    EXPECT_NE(removed.errors.find("moved or removed"), std::string::npos) << removed.errors;
    EXPECT_NE(removed.errors.find("Small Song"), std::string::npos) << removed.errors;
}

// A practice play is kept too, with its speed and section, and never as a best: played again (by
// --replay, or WATCH on its results) it goes at its speed and round its section as it did, dumps
// included; a looped section's run, left from the pause menu, ends there again.
TEST(Replays, APracticePlayIsKeptAndPlaysAgainAtItsSpeed) {
    const long results = scenario::results_frame(music3.chart_file);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script;
        long frames;
        bool watch_on_results;
        const char* kept_lines;  // what the replay file says of the practice
    };
    // Home (Z) on the pause menu, once the section has gone round twice.
    const std::string home = "1700 down Escape\n1701 up Escape\n1720 down Z\n1721 up Z\n";
    const Case cases[] = {
        {"the whole song at 75 %, by --replay", {"--speed", "75"}, "", results * 4 / 3 + 100, false, "speed 75\n"},
        {"a section at 75 %, left from the pause menu", {"--speed", "75", "--practice", "3"}, home, 1800, false,
         "speed 75\nsection "},
        {"a section at 100 %, left", {"--practice", "2"}, home, 1800, false, "section "},
        {"the whole song at 50 %, by WATCH on its results", {"--speed", "50"}, "", 0, true, "speed 50\n"},
    };
    auto check = [&](const Case& c) {
        std::vector<long> dumped;  // from the song's start
        for (long f = 200; f < 1700; f += 71) dumped.push_back(f);
        auto dumps_from = [&](long start) {
            std::vector<long> out;
            for (long d : dumped) out.push_back(start + d);
            return out;
        };
        scenario::Scenario played;
        played.room = music3.song_room;
        played.autoplay = true;
        played.seed = 7;
        played.script = c.script;
        played.frames = c.frames;
        played.extra_args = c.args;
        if (c.watch_on_results) {
            const long slowed_results = 2 * results;
            played.script = std::to_string(slowed_results + 70) + " down W\n" + std::to_string(slowed_results + 71) + " up W\n";
            played.frames = 4 * results + 300;
        }
        const scenario::Outcome probe = scenario::run_binary(played);
        ASSERT_EQ(probe.exit_code, 0) << probe.errors;
        const std::vector<long> starts = song_starts(probe, music3);
        ASSERT_EQ(starts.size(), c.watch_on_results ? 2u : 1u) << probe.errors;
        played.dumps = dumps_from(starts[0]);
        if (c.watch_on_results)
            for (long d : dumps_from(starts[1])) played.dumps.push_back(d);
        const scenario::Outcome run = scenario::run_binary(played);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        ASSERT_FALSE(run.lines_of("practice").empty()) << "a practice play";
        const std::vector<std::string> files = replay_files(run.storage_dir);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].find("-best"), std::string::npos) << "a practice play is never a best";
        const std::string text = read_text(run.storage_dir + "/replays/" + files[0]);
        EXPECT_NE(text.find(c.kept_lines), std::string::npos) << text.substr(0, 400);

        std::vector<std::string> original = run_lines(run, music3, starts[0], {}), again;
        if (c.watch_on_results) {
            again = run_lines(run, music3, starts[1], {});
        } else {
            // Headless without --frames: the game ends where the run did.
            const std::vector<std::string> args = {"--headless", "--trace", "-", "--data", TAVLORIN_DATA_DIR,
                                                   "--storage", run.storage_dir, "--replay",
                                                   run.storage_dir + "/replays/" + files[0]};
            const scenario::Outcome look = scenario::run_binary_args(args);
            ASSERT_EQ(look.exit_code, 0) << look.errors;
            EXPECT_EQ(look.lines.back()["ev"].str(), "quit");
            const std::vector<long> watched_starts = song_starts(look, music3);
            ASSERT_EQ(watched_starts.size(), 1u);
            std::vector<std::string> with_dumps = args;
            std::string list;
            for (long d : dumps_from(watched_starts[0])) list += (list.empty() ? "" : ",") + std::to_string(d);
            with_dumps.insert(with_dumps.end(), {"--dump", list});
            const scenario::Outcome replayed = scenario::run_binary_args(with_dumps);
            ASSERT_EQ(replayed.exit_code, 0) << replayed.errors;
            again = run_lines(replayed, music3, watched_starts[0], {});
            EXPECT_EQ(replay_files(run.storage_dir).size(), 1u) << "watching keeps no replay of its own";
            EXPECT_TRUE(replayed.lines_of("file").empty()) << "and stores no best";
        }
        ASSERT_GT(original.size(), dumped.size() + 20);
        for (size_t i = 0; i < std::min(original.size(), again.size()); ++i)
            ASSERT_EQ(original[i], again[i]) << "line " << i << " from the song's start";
        ASSERT_EQ(original.size(), again.size());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// WATCH shows on the results of a replay watched from its file too, and plays it once more.
TEST(Replays, AReplayFromItsFileCanBeWatchedAgainOnItsResults) {
    const scenario::Outcome first = autoplayed_music3();
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    const std::vector<std::string> files = replay_files(first.storage_dir);
    ASSERT_EQ(files.size(), 1u);
    scenario::Scenario watched;
    watched.frames = scenario::results_frame(music3.chart_file) + 100;
    watched.extra_args = {"--replay", first.storage_dir + "/replays/" + files[0]};
    const scenario::Outcome probe = scenario::run_binary(watched);
    const Json* results = probe.room_line(music3.end_room);
    ASSERT_NE(results, nullptr) << probe.errors;
    const long at = static_cast<long>((*results)["f"].num()) + 70;  // the way out shows 60 frames in
    watched.script = std::to_string(at) + " down W\n" + std::to_string(at + 1) + " up W\n";
    watched.frames = 2 * scenario::results_frame(music3.chart_file) + 200;
    const scenario::Outcome o = scenario::run_binary(watched);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    const std::vector<long> starts = song_starts(o, music3);
    ASSERT_EQ(starts.size(), 2u) << "the replay plays again";
    EXPECT_EQ(run_lines(o, music3, starts[0], {}), run_lines(o, music3, starts[1], {}));
}

// A song folder's path and a section's name may hold spaces (and a section's times any fraction):
// the file gives them back whole.
TEST(Replays, AFileGivesBackAFoldersPathAndASectionWhole) {
    game::replays::Replay r;
    r.song = game::imported_song.key;
    r.folder = "/home/a player/Songs/My  Band - Live";
    r.level = 2;
    r.random = 42;
    r.speed_percent = 65;
    r.section = game::practice::Section{"bars 9-16", 12.345678901234567, 24.5};
    std::string error;
    const std::optional<game::replays::Replay> back = game::replays::parse_text(game::replays::write_text(r), error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->folder, r.folder);
    EXPECT_EQ(back->speed_percent, 65);
    ASSERT_TRUE(back->section.has_value());
    EXPECT_EQ(back->section->name, "bars 9-16");
    EXPECT_EQ(back->section->start_s, r.section->start_s);
    EXPECT_EQ(back->section->end_s, 24.5);
    EXPECT_EQ(back->level, 2);
}

TEST(Replays, BadOrOutdatedReplayFilesAreRefusedWithAMessage) {
    const scenario::Outcome first = autoplayed_music3();
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    const std::vector<std::string> files = replay_files(first.storage_dir);
    ASSERT_EQ(files.size(), 1u);
    const std::string good = read_text(first.storage_dir + "/replays/" + files[0]);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    const std::string chart_line = good.substr(good.find("chart "), good.find('\n', good.find("chart ")) - good.find("chart "));
    struct Case {
        const char* what;
        std::string text;
        int exit_code;
        const char* message;
    };
    const Case cases[] = {
        {"an empty file", "", 2, "empty"},
        {"another file altogether", "[save1]\nstyle=timed\n", 2, "not a replay file"},
        {"cut short", good.substr(0, good.size() / 2), 2, ""},
        {"an event of no kind", replaced("\nevent ", "\nevent 1 99 "), 2, "line"},
        {"a song that is not one of the five", replaced("song jalan", "song nothing"), 2, "not one of the five"},
        {"a level that does not exist", replaced("level ", "level impossible\nx "), 2, "level"},
        {"a loading screen longer than any of ours", replaced("loading-frames ", "loading-frames 99999\nx "), 2, "line"},
        {"a chart changed since", replaced(chart_line, "chart 0123456789abcdef"), 1, "has changed"},
        {"a speed practice has not", replaced("\nscore ", "\nspeed 33\nscore "), 2, "bad speed"},
        {"a section without its times", replaced("\nscore ", "\nsection verse\nscore "), 2, "section"},
        {"a section that ends before it starts", replaced("\nscore ", "\nsection 20 10 verse\nscore "), 2, "section"},
        {"a song folder's replay without its folder", replaced("song jalan", "song impor"), 2, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = first.storage_dir + "/edited.replay";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const scenario::Outcome o = scenario::run_binary_args(
            {"--headless", "--frames", "10", "--data", TAVLORIN_DATA_DIR, "--storage", first.storage_dir, "--replay", path});
        EXPECT_EQ(o.exit_code, c.exit_code) << o.errors;
        EXPECT_NE(o.errors.find("--replay"), std::string::npos) << o.errors;
        EXPECT_NE(o.errors.find(c.message), std::string::npos) << o.errors;
        EXPECT_EQ(read_text(first.storage_dir + "/replays/" + files[0]), good) << "the stored replay is untouched";
    }
}

TEST(Replays, EachSongKeepsItsLastTwentyRunsAndEveryBest) {
    scenario::TempFolder dir;
    fs::create_directories(dir.path() + "/replays");
    // 22 older runs of MUSIC 3, one of them a best (21 ordinary: one too many once it is stored),
    // and one of another song.
    for (int n = 1; n <= 22; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "jalan-%06d%s.replay", n, n == 2 ? "-best" : "");
        std::ofstream(dir.path() + "/replays/" + name) << "old";
    }
    std::ofstream(dir.path() + "/replays/pusaka-000003.replay") << "old";
    scenario::Scenario played;
    played.frames = scenario::results_frame(music3.chart_file) + 225;
    played.room = music3.song_room;
    played.autoplay = true;
    played.storage_dir = dir.path();
    const scenario::Outcome o = scenario::run_binary(played);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    const std::vector<std::string> files = replay_files(dir.path());
    std::vector<std::string> ordinary;
    for (const std::string& f : files)
        if (f.rfind("jalan-", 0) == 0 && f.find("-best") == std::string::npos) ordinary.push_back(f);
    ASSERT_EQ(ordinary.size(), 20u);
    EXPECT_EQ(ordinary.front(), "jalan-000003.replay") << "the oldest go first";
    EXPECT_TRUE(std::count(files.begin(), files.end(), "jalan-000002-best.replay")) << "a best is kept for good";
    EXPECT_TRUE(std::count(files.begin(), files.end(), "pusaka-000003.replay")) << "another song's are its own";
    // The new run set a best (the folder held none for it), so it is kept as one.
    EXPECT_TRUE(std::count(files.begin(), files.end(), "jalan-000023-best.replay"));
}

}  // namespace
