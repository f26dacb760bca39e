// Open notes as a player meets them: read from each of the ways charts write them, laid across the
// lanes with room after and before them in every lane, taken by any lane's press in both styles,
// missed when nothing is pressed, and cleared by the built-in player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../scenarios/harness.hpp"
#include "../support/game_fixture.hpp"
#include "game/core/song_table.hpp"
#include "game/library/charts.hpp"
#include "game/library/library.hpp"
#include "game/library/placement.hpp"
#include "game/library/song_folder.hpp"
#include "runtime/storage/storage.hpp"
#include "game/timed/judge.hpp"
#include "library_support.hpp"
#include "scoring_play.hpp"

namespace {

using namespace game::library;
using library_test::midi_file;
using library_test::MidiTrack;
using scenario::Json;
using game::lane_table;

constexpr int tpb = 480;  // at 120 beats a minute: a beat is 500 ms

MidiTrack tempo_track() {
    MidiTrack t;
    t.tempo(0, 500000);
    return t;
}

// The open-note phrase switch: 'P' 'S' 0 0, the difficulty, 1, on or off, and the end of the sysex.
std::string open_phrase(int difficulty, bool on) {
    std::string b("\xf0\x08PS\x00\x00", 6);
    b += static_cast<char>(difficulty);
    b += '\x01';
    b += static_cast<char>(on ? 1 : 0);
    b += '\xf7';
    return b;
}

// A sysex event at an absolute tick, written through the track's own delta times: a text meta
// event of nothing at that tick first, then the sysex with a delta of 0.
MidiTrack& sysex_at(MidiTrack& t, std::uint32_t at, int difficulty, bool on) {
    t.meta(at, 0x01, "");
    return t.raw(std::string(1, '\0') + open_phrase(difficulty, on));
}

struct Expected {
    double ms;
    int lane;
    double sustain_ms;
};

struct ReaderCase {
    const char* what;
    std::string bytes;
    bool midi;
    std::vector<Expected> expert;
    size_t hard_notes;
};

std::vector<ReaderCase> reader_cases() {
    std::vector<ReaderCase> cases;
    {
        // Green notes inside an expert phrase are open (the one held a beat stays long); the green
        // after the phrase's end, at its very tick, and hard's green under an expert-only phrase
        // stay green.
        MidiTrack g;
        g.name("PART GUITAR");
        sysex_at(g, 960, 3, true);
        g.on(960, 96).on(960, 84).off(1000, 96).off(1000, 84);
        g.on(1440, 96).off(1920, 96);
        sysex_at(g, 1920, 3, false);
        g.on(1920, 96).off(1940, 96);
        g.on(2400, 97).off(2420, 97);
        cases.push_back({"MIDI: green notes in a sysex open phrase",
                         midi_file(1, tpb, {tempo_track().chunk(), g.chunk()}),
                         true,
                         {{1000, open_lane, 0}, {1500, open_lane, 500}, {2000, 0, 0}, {2500, 1, 0}},
                         1});
    }
    {
        // A phrase for every difficulty (0xff) turns hard's green open too.
        MidiTrack g;
        g.name("PART GUITAR");
        sysex_at(g, 0, 0xff, true);
        g.on(960, 96).on(960, 84).off(1000, 96).off(1000, 84);
        cases.push_back({"MIDI: a sysex phrase for every difficulty",
                         midi_file(1, tpb, {tempo_track().chunk(), g.chunk()}),
                         true,
                         {{1000, open_lane, 0}},
                         1});
    }
    {
        // Note 95, below expert's green, is an open note where the track says [ENHANCED_OPENS].
        MidiTrack g;
        g.name("PART GUITAR");
        g.meta(0, 0x01, "[ENHANCED_OPENS]");
        g.on(960, 95).off(1440, 95);
        g.on(1440, 98).off(1460, 98);
        g.on(1920, 95).off(1940, 95);
        cases.push_back({"MIDI: note 95 with [ENHANCED_OPENS]",
                         midi_file(1, tpb, {tempo_track().chunk(), g.chunk()}),
                         true,
                         {{1000, open_lane, 500}, {1500, 2, 0}, {2000, open_lane, 0}},
                         0});
    }
    {
        // Without the text, note 95 is no note of the game's.
        MidiTrack g;
        g.name("PART GUITAR");
        g.on(960, 95).off(1440, 95);
        g.on(1440, 98).off(1460, 98);
        cases.push_back({"MIDI: note 95 without [ENHANCED_OPENS]",
                         midi_file(1, tpb, {tempo_track().chunk(), g.chunk()}),
                         true,
                         {{1500, 2, 0}},
                         0});
    }
    cases.push_back({".chart: fret 7",
                     "[Song]\n{\n  Resolution = 480\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n"
                     "  960 = N 7 0\n  1440 = N 7 480\n  1920 = N 4 0\n}\n[HardSingle]\n{\n  960 = N 7 0\n}\n",
                     false,
                     {{1000, open_lane, 0}, {1500, open_lane, 500}, {2000, 4, 0}},
                     1});
    return cases;
}

TEST(OpenNotes, EachEncodingReadsAsOpenNotesAtTheirTimesAndLengths) {
    for (const ReaderCase& c : reader_cases()) {
        SCOPED_TRACE(c.what);
        const ReadChart r = c.midi ? read_midi_chart(c.bytes) : read_text_chart(c.bytes);
        ASSERT_EQ(r.error, "");
        const auto& expert = r.parts[static_cast<size_t>(Difficulty::expert)];
        ASSERT_EQ(expert.size(), c.expert.size());
        for (size_t i = 0; i < expert.size(); ++i) {
            EXPECT_NEAR(expert[i].ms, c.expert[i].ms, 1e-6) << "note " << i;
            EXPECT_EQ(expert[i].lane, c.expert[i].lane) << "note " << i;
            EXPECT_NEAR(expert[i].sustain_ms, c.expert[i].sustain_ms, 1e-6) << "note " << i;
        }
        EXPECT_EQ(r.parts[static_cast<size_t>(Difficulty::hard)].size(), c.hard_notes);
    }
    // Hard's note under the expert-only phrase stays green; under the phrase for all it is open.
    const std::vector<ReaderCase> cases = reader_cases();
    EXPECT_EQ(read_midi_chart(cases[0].bytes).parts[2][0].lane, 0);
    EXPECT_EQ(read_midi_chart(cases[1].bytes).parts[2][0].lane, open_lane);
    EXPECT_EQ(read_text_chart(cases[4].bytes).parts[2][0].lane, open_lane);
}

// A best kept before open notes were read (the chart's level then held its notes without them,
// or with sysex opens as green) is taken over by the level as it reads now.
TEST(OpenNotes, ABestFromBeforeOpenNotesWereReadIsKept) {
    namespace fs = std::filesystem;
    const std::vector<ReaderCase> cases = reader_cases();
    struct Case {
        const char* what;
        std::string file, bytes;
        std::string before;  // the level's notes as an earlier reader gave them, in the same format
    };
    std::string chart_without_opens = cases[4].bytes;
    for (const char* line : {"  960 = N 7 0\n", "  1440 = N 7 480\n"})
        chart_without_opens.erase(chart_without_opens.find(line), std::string(line).size());
    MidiTrack green;  // case 0's notes, the phrases not read
    green.name("PART GUITAR");
    green.on(960, 96).on(960, 84).off(1000, 96).off(1000, 84);
    green.on(1440, 96).off(1920, 96);
    green.on(1920, 96).off(1940, 96);
    green.on(2400, 97).off(2420, 97);
    const Case table[] = {
        {".chart fret 7 once left out", "notes.chart", cases[4].bytes, chart_without_opens},
        {"sysex opens once played as green", "notes.mid", cases[0].bytes,
         midi_file(1, tpb, {tempo_track().chunk(), green.chunk()})},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir songs, storage;
        library_test::write_file(fs::path(songs.path) / "song" / c.file, c.bytes);
        const ReadChart before = c.file == "notes.mid" ? read_midi_chart(c.before) : read_text_chart(c.before);
        const std::string old_key = notes_key(before.parts[3]);
        const SongFolder now = load_song_folder((fs::path(songs.path) / "song").string());
        ASSERT_NE(now.level_keys[3], old_key) << "the level reads otherwise now";
        rt::Storage st(storage.path, nullptr);
        ASSERT_TRUE(st.store_text(best_file, "[" + old_key + "]\nexpert = 2100\nexpert_timed = 900\n"));
        scan_library({songs.path}, &st);
        const rt::IniFile bests = st.open(best_file);
        EXPECT_EQ(bests.read_real(now.level_keys[3], "expert", 0), 2100);
        EXPECT_EQ(bests.read_real(now.level_keys[3], "expert_timed", 0), 900);
        EXPECT_EQ(bests.read_real(old_key, "expert", 0), 2100) << "the old section stays";
    }
}

// Any lane may take an open note, so the one-press rule gives it room in every lane.
TEST(OpenNotes, PlacementGivesAnOpenNoteRoomInEveryLane) {
    // At 2 units a frame, 30 frames a second, 16 units are 267 ms; segments lie 10 apart.
    struct Case {
        const char* what;
        std::vector<ChartNote> notes;
        int placed, opens, too_close, shortened;
    };
    const Case cases[] = {
        {"an open note, then a lane's note well after", {{2000, open_lane, 0}, {2500, 3, 0}}, 2, 1, 0, 0},
        {"a lane's note too soon after an open note goes", {{2000, open_lane, 0}, {2100, 3, 0}}, 1, 1, 1, 0},
        {"an open note too soon after a lane's note goes", {{2000, 4, 0}, {2100, open_lane, 0}}, 1, 0, 1, 0},
        {"a chord and an open note at one moment: the open note goes",
         {{2000, 0, 0}, {2000, 1, 0}, {2000, open_lane, 0}}, 2, 0, 1, 0},
        {"long notes in two lanes before an open note are both cut short",
         {{2000, 1, 1000}, {2000, 3, 1000}, {2600, open_lane, 0}}, 3, 1, 0, 2},
        {"an open long note is cut short for a lane's note", {{2000, open_lane, 1000}, {2600, 2, 0}}, 2, 1, 0, 1},
        {"two open notes close together: the second goes", {{2000, open_lane, 0}, {2100, open_lane, 0}}, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const PlacedChart p = place_notes(c.notes, 0, 0);
        EXPECT_EQ(p.counts.notes, c.placed) << c.what;
        EXPECT_EQ(p.counts.opens, c.opens) << c.what;
        EXPECT_EQ(p.counts.too_close, c.too_close) << c.what;
        EXPECT_EQ(p.counts.sustains_shortened, c.shortened) << c.what;
    }
    // The open note's kinds stand on the middle lane's line; its score counts it as a note.
    const PlacedChart one = place_notes({{2000, open_lane, 1000}}, 0, 0);
    ASSERT_GE(one.instances.size(), 3u);
    EXPECT_EQ(one.instances[0].kind, game::open_note.long_head);
    EXPECT_EQ(one.instances[1].kind, game::open_note.sustain);
    EXPECT_EQ(one.instances[0].y, layout::lane_y[game::middle_lane]);
    EXPECT_EQ(one.flawless_score, 70.0 * (1 + one.counts.segments));
}

// The timed judge: any lane's press takes an open note, the lane's own note first at one moment.
TEST(OpenNotes, TheTimedJudgeLetsAnyLaneTakeAnOpenNote) {
    using game::timed::Judge;
    using game::timed::Note;
    using game::timed::Word;
    constexpr int open = game::timed::open_lane;
    struct Case {
        const char* what;
        std::vector<Note> notes;
        int lane;
        double press_ms;
        int judged_note;
        Word word;
    };
    const Case cases[] = {
        {"blue takes an open note on time", {{open, 1000, 1000}}, 3, 1000, 0, Word::perfect},
        {"orange takes it late", {{open, 1000, 1000}}, 4, 1060, 0, Word::great},
        {"a press well before it misses it early", {{open, 1000, 1000}}, 1, 860, 0, Word::miss},
        {"the nearer of the lane's note and the open note", {{2, 1000, 1000}, {open, 1200, 1200}}, 2, 1110, 1, Word::good},
        {"another lane's note is never taken", {{2, 1000, 1000}, {open, 1300, 1300}}, 1, 1000, -1, Word::miss},
    };
    for (const Case& c : cases) {
        Judge judge(c.notes);
        const auto js = judge.press(c.lane, c.press_ms);
        if (c.judged_note < 0) {
            EXPECT_TRUE(js.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(js.size(), 1u) << c.what;
        EXPECT_EQ(js[0].note, c.judged_note) << c.what;
        EXPECT_EQ(js[0].word, c.word) << c.what;
    }
    // A long open note is held on the open lane whichever lane took it; letting go of that lane
    // alone does not end it (the room lets go of the open lane when no lane is held).
    Judge judge({{open, 1000, 1500}});
    ASSERT_EQ(judge.press(2, 1000).size(), 1u);
    ASSERT_TRUE(judge.holding(open).has_value());
    judge.release(2);
    EXPECT_GT(judge.hold_frame(open, 1100), 0);
    judge.release(open);
    EXPECT_EQ(judge.hold_frame(open, 1200), 0);
    // A flawless run counts open notes and their holds.
    EXPECT_GT(game::timed::flawless_score({{open, 1000, 1500}}, 1000.0 / 60),
              game::timed::flawless_score({{open, 1000, 1000}}, 1000.0 / 60));
}

// In the classic style, a pressed tab of any lane meets an open note laid across the lanes.
TEST(OpenNotes, ClassicPressOfAnyLaneHitsAnOpenNoteAndKeepsTheOnePressRule) {
    using scoring_test::Play;
    const char* open_kind = game::open_note.normal_note;
    {
        SCOPED_TRACE("each lane's press takes an open note");
        Play p;
        for (int lane = 0; lane < 5; ++lane) {
            const double hits = p.state().dapat;
            p.lay(open_kind, static_cast<int>(game::middle_lane), 2);
            p.key_down(p.key(lane));
            p.frame();
            p.key_up(p.key(lane));
            EXPECT_EQ(p.state().dapat, hits + 1) << "lane " << lane;
            EXPECT_EQ(p.count(open_kind), 0) << "lane " << lane;
            EXPECT_EQ(p.tab_kind(lane), lane_table[static_cast<size_t>(lane)].flash) << "lane " << lane;
            ASSERT_TRUE(p.run_until_true([&] { return p.tab_kind(lane) == lane_table[static_cast<size_t>(lane)].released; }));
        }
        EXPECT_EQ(p.state().tinggal, 0);
    }
    {
        SCOPED_TRACE("one press takes one note: the open note or the lane's own, not both");
        Play p;
        p.lay(open_kind, static_cast<int>(game::middle_lane), 1);
        p.lay_note(3, 3);
        p.key_down(p.key(3));
        p.frame();
        EXPECT_EQ(p.state().dapat, 1);
        EXPECT_EQ(p.count(open_kind), 0) << "the note further back goes first";
        EXPECT_EQ(p.count(lane_table[3].normal_note), 1);
    }
    {
        SCOPED_TRACE("two lanes pressed at once take one open note once");
        Play p;
        p.lay(open_kind, static_cast<int>(game::middle_lane), 2);
        p.key_down(p.key(1));
        p.key_down(p.key(4));
        p.frame();
        EXPECT_EQ(p.state().dapat, 1);
        EXPECT_EQ(p.state().combo, 1);
    }
    {
        SCOPED_TRACE("an open note nobody plays is a miss");
        Play p;
        p.lay(open_kind, static_cast<int>(game::middle_lane), -10);
        ASSERT_TRUE(p.run_until_true([&] { return p.state().tinggal == 1; }, 30));
        EXPECT_EQ(p.state().dapat, 0);
    }
    {
        SCOPED_TRACE("an open long note is held by whichever lane took it");
        Play p;
        p.lay(game::open_note.long_head, static_cast<int>(game::middle_lane), 2);
        for (int k = 1; k <= 4; ++k) p.lay(game::open_note.sustain, static_cast<int>(game::middle_lane), 2 + 10 * k);
        p.key_down(p.key(4));
        ASSERT_TRUE(p.run_until_true([&] { return p.count(game::open_note.sustain) == 0; }, 60));
        EXPECT_EQ(p.state().dapat, 1);
        EXPECT_EQ(p.state().tinggal, 0);
        EXPECT_EQ(p.state().song(game::SongId::jalan).score, 5 * 70) << "the head and every segment collected";
    }
}

// Song folders with open notes, played through the binary.
class OpenNotesFolder : public testing::Test {
protected:
    void SetUp() override {
        dir_ = songs_.path() + "/Open Song";
        // 192 ticks a beat at 120 beats a minute; a note each second from the second one on.
        std::string chart = "[Song]\n{\n  Resolution = 192\n  Name = \"Open Song\"\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
                            "[ExpertSingle]\n{\n";
        for (const std::string& line : lines()) chart += "  " + line + "\n";
        chart += "}\n";
        library_test::write_file(dir_ + "/notes.chart", chart);
    }
    virtual std::vector<std::string> lines() const = 0;

    scenario::Outcome play(const std::string& script, bool autoplay, bool timed, long frames, std::vector<long> dumps = {}) {
        scenario::Scenario s;
        s.frames = frames;
        s.script = script;
        s.autoplay = autoplay;
        s.dumps = std::move(dumps);
        s.extra_args = {"--song", dir_};
        if (timed) s.extra_args.insert(s.extra_args.end(), {"--style", "timed"});
        return scenario::run_binary(s);
    }

    scenario::TempFolder songs_;
    std::string dir_;
};

// Open notes only (two of them long).
class OnlyOpens : public OpenNotesFolder {
    std::vector<std::string> lines() const override {
        return {"768 = N 7 0", "1152 = N 7 192", "1536 = N 7 0", "1920 = N 7 192", "2304 = N 7 0"};
    }
};
constexpr int only_opens = 5;
constexpr long song_frames = 900;

double global_at(const scenario::Outcome& o, long frame, const char* name) {
    const Json* dump = o.dump_at(frame);
    if (!dump) return -1;
    const Json* v = scenario::global(*dump, name);
    return v ? v->num(-1) : -1;
}

TEST_F(OnlyOpens, BlueAloneHitsEveryOpenNoteAndNothingPressedMissesThemAll) {
    // Blue tapped every other frame through the song: each open note meets a pressed blue tab.
    std::string taps;
    for (long f = 60; f < 800; f += 2) taps += std::to_string(f) + " down F\n" + std::to_string(f + 1) + " up F\n";
    struct Case {
        const char* what;
        std::string script;
        double hits, misses;
    };
    const Case cases[] = {
        {"blue taps", taps, only_opens, 0},
        {"nothing pressed", "", 0, only_opens},
    };
    for (const Case& c : cases) {
        const scenario::Outcome o = play(c.script, false, false, song_frames, {song_frames - 1});
        ASSERT_EQ(o.exit_code, 0) << c.what << ": " << o.errors;
        EXPECT_EQ(global_at(o, song_frames - 1, "dapat"), c.hits) << c.what;
        EXPECT_EQ(global_at(o, song_frames - 1, "tinggal"), c.misses) << c.what;
        EXPECT_NE(o.room_line(game::imported_song.end_room), nullptr) << c.what << ": the song reaches its results";
    }
}

TEST_F(OnlyOpens, TimedPressOfAnyLaneTakesAnOpenNote) {
    const scenario::Outcome auto_run = play("", true, true, song_frames);
    ASSERT_EQ(auto_run.exit_code, 0) << auto_run.errors;
    const auto judged = auto_run.lines_of("judge");
    ASSERT_EQ(judged.size(), static_cast<size_t>(only_opens));
    for (const Json* j : judged) {
        EXPECT_EQ((*j)["lane"].str(), "open") << j->to_string();
        EXPECT_EQ((*j)["word"].str(), "perfect") << j->to_string();
    }
    // Each open note by another lane, in the frame the built-in player pressed green in.
    const char* keys[] = {"S", "D", "F", "G", "S"};
    std::vector<std::pair<long, std::string>> events;
    for (size_t i = 0; i < judged.size(); ++i) {
        const long f = static_cast<long>((*judged[i])["f"].num());
        events.push_back({f, std::string(" down ") + keys[i]});
        events.push_back({f + 20, std::string(" up ") + keys[i]});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    for (const auto& [f, what] : events) script += std::to_string(f) + what + "\n";
    const scenario::Outcome hand = play(script, false, true, song_frames);
    ASSERT_EQ(hand.exit_code, 0) << hand.errors;
    const auto by_hand = hand.lines_of("judge");
    ASSERT_EQ(by_hand.size(), static_cast<size_t>(only_opens)) << hand.trace_text();
    for (const Json* j : by_hand) {
        EXPECT_EQ((*j)["lane"].str(), "open") << j->to_string();
        EXPECT_NE((*j)["word"].str(), "miss") << j->to_string();
    }
    // Nothing pressed: each open note passes as a miss.
    const scenario::Outcome none = play("", false, true, song_frames);
    const auto missed = none.lines_of("judge");
    ASSERT_EQ(missed.size(), static_cast<size_t>(only_opens));
    for (const Json* j : missed) EXPECT_EQ((*j)["word"].str(), "miss") << j->to_string();
}

// Open notes among the lanes' notes, chords and long notes.
class MixedOpens : public OpenNotesFolder {
    std::vector<std::string> lines() const override {
        // Half a second apart: open, a chord, a long open, blue, open, a short long yellow, open,
        // a chord, open, red.
        return {"768 = N 7 0",  "960 = N 0 0",  "960 = N 1 0",  "1152 = N 7 192", "1536 = N 3 0",
                "1728 = N 7 0", "1920 = N 2 72", "2112 = N 7 0", "2304 = N 0 0",   "2304 = N 4 0",
                "2496 = N 7 0", "2688 = N 1 0"};
    }
};
constexpr int mixed_notes = 12;

TEST_F(MixedOpens, TheBuiltInPlayerClearsAChartWithOpenNotesInBothStyles) {
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "classic");
        const scenario::Outcome o = play("", true, timed, song_frames, {song_frames - 1});
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        EXPECT_EQ(global_at(o, song_frames - 1, "dapat"), mixed_notes);
        EXPECT_EQ(global_at(o, song_frames - 1, "tinggal"), 0);
        EXPECT_NE(o.room_line(game::imported_song.end_room), nullptr);
        if (!timed) continue;
        int opens = 0;
        for (const Json* j : o.lines_of("judge")) {
            EXPECT_EQ((*j)["word"].str(), "perfect") << j->to_string();
            opens += (*j)["lane"].str() == "open";
        }
        EXPECT_EQ(opens, 5);
    }
    const scenario::Outcome check = scenario::run_binary_args({"--song", dir_, "--check"});
    ASSERT_EQ(check.exit_code, 0) << check.errors;
    std::string out;
    for (const std::string& l : check.raw_lines) out += l + "\n";
    EXPECT_NE(out.find("expert: 12 in the chart, 12 placed (2 long, 2 chords, 5 open), 0 too close dropped, 0 sustains "
                       "shortened, 0 in the first second dropped"),
              std::string::npos)
        << out;
}

}  // namespace
