// Practice as a player meets it: a song slowed down lasting longer by its speed with every note
// still hit and no best kept, a section going round with its notes, the chooser reached by touch,
// keys and a controller, and bad practice options refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/layout.hpp"
#include "game/core/song_table.hpp"
#include "game/practice/sections.hpp"
#include "../scenarios/harness.hpp"

namespace {

const game::SongEntry& music3 = game::song_table[2];

scenario::Outcome play(long frames, std::vector<std::string> extra, std::string script = "",
                       std::string room = music3.song_room) {
    scenario::Scenario s;
    s.frames = frames;
    s.room = std::move(room);
    s.autoplay = !extra.empty() && extra.front() == "autoplay";
    if (s.autoplay) extra.erase(extra.begin());
    s.script = std::move(script);
    s.extra_args = std::move(extra);
    return scenario::run_binary(s);
}

long first_frame_of(const scenario::Outcome& o, std::string_view ev, std::string_view op = "", std::string_view sound = "") {
    for (const scenario::Json* l : o.lines_of(ev))
        if ((op.empty() || (*l)["op"].str() == op) && (sound.empty() || (*l)["sound"].str() == sound))
            return static_cast<long>((*l)["f"].num(-1));
    return -1;
}

double final_global(const scenario::Outcome& o, long frame, std::string_view name) {
    const scenario::Json* dump = o.dump_at(frame);
    if (!dump) return -1;
    const scenario::Json* v = scenario::global(*dump, name);
    return v ? v->num(-1) : -1;
}

// The replay files the run kept.
std::vector<std::string> kept_replays(const scenario::Outcome& o) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(o.storage_dir + "/replays", ec))
        out.push_back(e.path().filename().string());
    return out;
}

// A best-score file stored, or a run kept as a best.
bool stored_any_best(const scenario::Outcome& o) {
    for (const scenario::Json* l : o.lines_of("file"))
        if ((*l)["op"].str() == "write") return true;
    for (const std::string& f : kept_replays(o))
        if (f.find("-best") != std::string::npos) return true;
    return false;
}

// MUSIC 3 by the built-in player at full speed, then slowed: the highway and the music take
// 1/speed as long from the music's start to the results, every note is still hit, and only the
// full-speed run keeps a best; the slowed ones keep their replay as an ordinary run.
TEST(PracticeScenario, ASlowedSongLastsLongerByItsSpeedAndKeepsNoBest) {
    // Long enough for the song at half speed to reach its results.
    const long frames = 2 * scenario::results_frame(music3.chart_file) + 60;
    ASSERT_GT(frames, 60);
    const scenario::Outcome full = play(frames, {"autoplay", "--dump", std::to_string(frames - 1)});
    ASSERT_EQ(full.exit_code, 0) << full.errors;
    const long start = first_frame_of(full, "sound", "play", music3.sound);
    const scenario::Json* full_end = full.room_line(music3.end_room);
    ASSERT_NE(full_end, nullptr);
    const long results = static_cast<long>((*full_end)["f"].num(-1));
    ASSERT_GT(start, 0);
    ASSERT_GT(results, start);
    const double hits = final_global(full, frames - 1, "dapat");
    ASSERT_GT(hits, 100);
    EXPECT_EQ(first_frame_of(full, "practice"), -1);
    EXPECT_TRUE(stored_any_best(full));

    struct Case {
        const char* speed;
        double factor;
    };
    for (const Case c : {Case{"75", 0.75}, Case{"50%", 0.5}}) {
        SCOPED_TRACE(c.speed);
        const scenario::Outcome slow = play(frames, {"autoplay", "--speed", c.speed, "--dump", std::to_string(frames - 1)});
        ASSERT_EQ(slow.exit_code, 0) << slow.errors;
        const scenario::Json* end = slow.room_line(music3.end_room);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(first_frame_of(slow, "sound", "play", music3.sound), start);
        EXPECT_NEAR((*end)["f"].num() - start, (results - start) / c.factor, 2);
        EXPECT_EQ(final_global(slow, frames - 1, "dapat"), hits);
        EXPECT_EQ(final_global(slow, frames - 1, "tinggal"), 0);
        const std::vector<const scenario::Json*> p = slow.lines_of("practice");
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ((*p[0])["speed"].num(), c.factor * 100);
        EXPECT_TRUE((*p[0])["section"].is_null());
        ASSERT_FALSE(slow.lines_of("sound").empty());
        // Both of the song's files, the rest of its music and its charted part, are slowed: a
        // part left at full speed would run off the beat the highway shows.
        for (const std::string& sound : {std::string(music3.sound), std::string(music3.sound) + "_charted"}) {
            bool slowed = false;
            for (const scenario::Json* l : slow.lines_of("sound"))
                slowed = slowed || ((*l)["op"].str() == "speed" && (*l)["sound"].str() == sound && (*l)["value"].num() == c.factor);
            EXPECT_TRUE(slowed) << sound;
        }
        EXPECT_FALSE(stored_any_best(slow));
        EXPECT_EQ(kept_replays(slow).size(), 1u);
    }
}

// A section at 75 %: each round starts the count-in before it, lays its notes again and moves the
// music back there in the slowed music's seconds; the built-in player hits every note of every
// round, in both styles.
TEST(PracticeScenario, ASectionGoesRoundWithItsNotes) {
    const std::vector<game::practice::Section> sections = [] {
        std::ifstream in(std::string(TAVLORIN_DATA_DIR) + "/" + music3.chart_file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return game::practice::sections_of_song_chart(ss.str());
    }();
    ASSERT_GE(sections.size(), 3u);
    const game::practice::Section& verse = sections[2];
    const double round_s = (verse.end_s + 0.5 - std::max(0.0, verse.start_s - 2)) / 0.75;
    for (const char* style : {"classic", "timed"}) {
        SCOPED_TRACE(style);
        const long frames = 1900;
        const scenario::Outcome o =
            play(frames, {"autoplay", "--style", style, "--speed", "75", "--practice", "3", "--dump", std::to_string(frames - 1)});
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        const std::vector<const scenario::Json*> p = o.lines_of("practice");
        ASSERT_GE(p.size(), 3u) << o.trace_text().substr(0, 4000);
        EXPECT_EQ((*p[0])["section"].str(), verse.name);
        for (size_t k = 2; k < p.size(); ++k)
            EXPECT_NEAR((*p[k])["f"].num() - (*p[k - 1])["f"].num(), round_s * 30, 1.5) << "round " << k;
        // The round moves both of the song's files back, to the same place.
        std::vector<std::string> moved;
        for (const scenario::Json* l : o.lines_of("sound")) {
            if ((*l)["op"].str() == "seek" && (*l)["f"].num() == (*p[1])["f"].num()) {
                EXPECT_NEAR((*l)["value"].num(), std::max(0.0, verse.start_s - 2) / 0.75, 0.01);
                moved.push_back((*l)["sound"].str());
            }
        }
        EXPECT_EQ(moved, (std::vector<std::string>{music3.sound, std::string(music3.sound) + "_charted"}));
        EXPECT_EQ(o.room_line(music3.end_room), nullptr);  // a looping section never ends the song
        EXPECT_EQ(final_global(o, frames - 1, "tinggal"), 0);
        const double hits = final_global(o, frames - 1, "dapat");
        EXPECT_GT(hits, 0);
        if (std::string(style) == "timed") {
            // Every judgement is a hit, round after round.
            size_t misses = 0;
            for (const scenario::Json* j : o.lines_of("judge")) misses += (*j)["word"].str() == "miss";
            EXPECT_EQ(misses, 0u);
            EXPECT_GT(o.lines_of("judge").size(), p.size());
        }
    }
}

// The camera keeps its distance to the tabs however the play runs: slowed (its friction does not
// slow down with it) and across a section's jumps back. A camera that drifts leaves the tabs below
// the screen or small in the distance.
TEST(PracticeScenario, TheCameraKeepsItsDistanceToTheTabs) {
    const std::vector<long> frames = {400, 800, 1200, 1600};
    std::string list;
    for (long f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
    auto gaps = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"autoplay", "--dump", list};
        args.insert(args.end(), extra.begin(), extra.end());
        const scenario::Outcome o = play(frames.back() + 1, args);
        EXPECT_EQ(o.exit_code, 0) << o.errors;
        std::vector<double> out;
        for (long f : frames) {
            const scenario::Json* dump = o.dump_at(f);
            if (!dump) return out;
            const auto camera = scenario::instances_of(*dump, "obj_player");
            const auto window = scenario::instances_of(*dump, "object46");
            if (camera.empty() || window.empty()) return out;
            out.push_back((*camera[0])["x"].num() - (*window[0])["x"].num());
        }
        return out;
    };
    const std::vector<double> plain = gaps({});
    ASSERT_EQ(plain.size(), frames.size());
    const std::vector<std::vector<std::string>> cases = {
        {"--speed", "75"}, {"--speed", "50"}, {"--practice", "3"}, {"--practice", "3", "--speed", "50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.front() + " " + c[1] + (c.size() > 2 ? " " + c[2] + " " + c[3] : ""));
        const std::vector<double> g = gaps(c);
        ASSERT_EQ(g.size(), frames.size());
        for (size_t k = 0; k < frames.size(); ++k) EXPECT_NEAR(g[k], plain[k], 0.01) << "frame " << frames[k];
    }
}

// PRACTICE on MUSIC 3's row, then the section's line and the speed, by touch, keys and a gamepad:
// the song starts as that practice play. BACK leads to the list, whose PLAY then plays as ever.
TEST(PracticeScenario, TheChooserByTouchKeysAndPad) {
    const double practice_y = music3.list_title_y - 4;
    auto press = [](long f, const char* key) {
        return std::to_string(f) + " down " + key + "\n" + std::to_string(f + 1) + " up " + key + "\n";
    };
    auto pad = [](long f, const char* b) {
        return std::to_string(f) + " pad-down 0 " + b + "\n" + std::to_string(f + 1) + " pad-up 0 " + b + "\n";
    };
    const std::string open = "10 tap 528 " + std::to_string(static_cast<int>(practice_y)) + "\n";
    std::string keys = open, touch = open, gamepad = "0 pad-add 0 gamepad\n" + open;
    for (int i = 0; i < 3; ++i) keys += press(20 + 2 * i, "Down"), gamepad += pad(20 + 2 * i, "DpadDown");
    for (int i = 0; i < 5; ++i) {
        keys += press(30 + 2 * i, "Left");
        gamepad += pad(30 + 2 * i, "DpadLeft");
        touch += std::to_string(30 + 2 * i) + " tap 160 226\n";  // the '-' button
    }
    keys += press(44, "Enter");
    gamepad += pad(44, "A");
    touch += "40 tap 300 452\n42 tap 300 452\n";  // the third section's line, then again: start
    struct Case {
        const char* what;
        std::string script;
    };
    for (const Case& c : {Case{"keys", keys}, Case{"touch", touch}, Case{"a gamepad", gamepad}}) {
        SCOPED_TRACE(c.what);
        const scenario::Outcome o = play(60, {}, c.script, "list_lagu");
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        ASSERT_NE(o.room_line("practice_chooser"), nullptr) << o.trace_text();
        ASSERT_NE(o.room_line(music3.song_room), nullptr) << o.trace_text();
        const std::vector<const scenario::Json*> p = o.lines_of("practice");
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ((*p[0])["speed"].num(), 75);
        EXPECT_FALSE((*p[0])["section"].str().empty());
    }
    const std::string back_then_play = open + press(20, "Escape") + "40 tap 528 " +
                                       std::to_string(static_cast<int>(music3.list_title_y + 33)) + "\n";
    const scenario::Outcome o = play(60, {}, back_then_play, "list_lagu");
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    ASSERT_NE(o.room_line(music3.song_room), nullptr) << o.trace_text();
    EXPECT_GT((*o.room_line(music3.song_room))["f"].num(), (*o.room_line("practice_chooser"))["f"].num());
    EXPECT_TRUE(o.lines_of("practice").empty());
}

TEST(PracticeCommandLine, BadValuesAreRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--speed", "45"}, "--speed takes a percentage from 50 to 100 in steps of 5"},
        {{"--speed", "105"}, "--speed takes"},
        {{"--speed", "72"}, "--speed takes"},
        {{"--speed", "fast"}, "--speed takes"},
        {{"--practice", "1"}, "--practice needs --room"},
        {{"--room", music3.song_room, "--practice", "no such part"}, "there is no section 'no such part'"},
        {{"--room", music3.song_room, "--practice", "99"}, "the song's sections are 1 "},
        {{"--replay", "x.replay", "--speed", "75"}, "cannot be used with --practice or --speed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2", "--data", TAVLORIN_DATA_DIR};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const scenario::TempFolder storage;
        args.insert(args.end(), {"--storage", storage.path()});
        const scenario::Outcome o = scenario::run_binary_args(args);
        EXPECT_EQ(o.exit_code, 2) << c.args.back();
        EXPECT_NE(o.errors.find(c.says), std::string::npos) << o.errors;
    }
}

}  // namespace
