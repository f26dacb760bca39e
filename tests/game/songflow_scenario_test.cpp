// The song flow through the real binary and its command line: the measured frame rate, the kind
// of system, the scripted pauses and a whole song played to its stored best score.
#include <gtest/gtest.h>

#include "../support/charts.hpp"
#include "game/core/song_table.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../scenarios/harness.hpp"
#include "runtime/storage/ini.hpp"

namespace {

using scenario::Json;

// Keeps the log's order, which the callers rely on when they compare frames. The pointers are the
// ones lines_of gives, not copies, so the outcome must outlive the result.
std::vector<const Json*> with_op(const scenario::Outcome& o, std::string_view ev, std::string_view op) {
    std::vector<const Json*> out;
    for (const Json* l : o.lines_of(ev))
        if ((*l)["op"].str() == op) out.push_back(l);
    return out;
}

// A lower measured rate asks for a higher target: 35 gives 40, 25 gives 50 and 15 gives 80, while
// 45 needs no change. The values 40, 30 and 20 sit exactly on the borders between these ranges and
// change nothing, so the comparisons must stay strict on both sides.
TEST(SongflowScenario, MeasuredFrameRateOptionDrivesTheGovernor) {
    struct Case {
        double measured;
        std::vector<double> targets;  // the fps lines, in order
    };
    const Case cases[] = {{45, {}}, {35, {40}}, {25, {50}}, {15, {80}}, {40, {}}, {30, {}}, {20, {}}};
    for (const Case& c : cases) {
        scenario::Scenario s;
        s.room = "room_halvik";
        s.frames = 20;
        s.measured_fps = c.measured;
        const scenario::Outcome o = scenario::run_binary(s);
        ASSERT_EQ(o.exit_code, 0) << o.errors;
        std::vector<double> targets;
        // Collects every change over the 20 frames, so a target set again in a later frame would
        // fail the comparison as well.
        for (const Json* l : o.lines_of("fps")) targets.push_back((*l)["target"].num());
        EXPECT_EQ(targets, c.targets) << "measured " << c.measured;
        const Json* room = o.room_line("room_halvik");
        ASSERT_NE(room, nullptr);
        if (!c.targets.empty()) {
            EXPECT_EQ((*o.lines_of("fps")[0])["f"].num(), (*room)["f"].num()) << "from the first frame";
        }
    }
}

// Four runs, each system with ads working and failing, share one script with two kinds of pause:
// the system's in frame 330 and the back key's in frame 340. Both must pause the song in the very
// frame of their command, whatever the ads do.
TEST(SongflowScenario, ScriptedPausesOnEachSystem) {
    for (const char* os : {"android", "desktop"}) {
        for (bool ads_ok : {true, false}) {
            scenario::Scenario s;
            s.room = "room_halvik";
            s.os = os;
            s.frames = 360;
            // The song room starts in frame 5; play starts at 325.
            s.script = std::string(ads_ok ? "" : "0 ads fail\n") +
                       "330 system-pause\n331 system-resume\n"
                       "335 down C\n336 up C\n"
                       "340 down Backspace\n341 up Backspace\n";
            const scenario::Outcome o = scenario::run_binary(s);
            ASSERT_EQ(o.exit_code, 0) << o.errors;
            const std::string what = std::string(os) + (ads_ok ? ", ads ok" : ", ads fail");
            std::vector<double> pause_frames;
            for (const Json* l : with_op(o, "sound", "pause"))
                if ((*l)["sound"].str() == "diujung_jalan") pause_frames.push_back((*l)["f"].num());
            EXPECT_EQ(pause_frames, (std::vector<double>{330, 340})) << what;
            const auto shows = with_op(o, "ads", "interstitial-show");
            if (ads_ok) {
                // One show in frame 340 means that the back key's pause brings the interstitial
                // and the system's pause in 330 does not.
                ASSERT_EQ(shows.size(), 1u) << what;
                EXPECT_EQ((*shows[0])["f"].num(), 340) << what;
            } else {
                EXPECT_TRUE(shows.empty()) << what;
            }
            // Phones keep asking for an interstitial; a desktop asks once.
            const size_t loads = with_op(o, "ads", "interstitial-load").size();
            if (std::string(os) == "desktop") {
                EXPECT_EQ(loads, 1u) << what;
            } else {
                // When loads fail, a phone asks again so often that more than 100 requests fit
                // into the 360 frames; with working ads, more than one is enough.
                EXPECT_GT(loads, ads_ok ? 1u : 100u) << what;
            }
        }
    }
}

// T is pressed twice, once with the network off and once after it is back. A single url line in
// frame 342, the second release, shows that the first press was dropped and not kept for later,
// and that sharing acts on release.
TEST(SongflowScenario, NetworkOffSharesNothingFromThePauseMenu) {
    scenario::Scenario s;
    s.room = "room_halvik";
    s.frames = 360;
    s.script = "330 down Backspace\n331 up Backspace\n"
               "332 network off\n333 down Y\n334 up Y\n335 down T\n336 up T\n"
               "340 network on\n341 down T\n342 up T\n";
    const scenario::Outcome o = scenario::run_binary(s);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    const auto urls = o.lines_of("url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ((*urls[0])["f"].num(), 342);
    EXPECT_NE((*urls[0])["url"].str().find("/intent/tweet?text=Download+Tavlorin+on+Google+Play+Store+&url="),
              std::string::npos);
    // The shared address is percent-encoded: this is its "://" as it stands inside the query.
    EXPECT_NE((*urls[0])["url"].str().find("%3A%2F%2F"), std::string::npos);
    EXPECT_TRUE(o.lines_of("message").empty());
}

// From the song room's first frame to its results and back to the song list, the built-in player
// at the lanes; the best score lands in --storage.
TEST(SongflowScenario, WholeSongToItsStoredBestScore) {
    // The song's end frame is not written down here but found by a first run, then used to time
    // the dump and the back key in a second run with the same settings. This works only while both
    // runs play out frame for frame alike.
    scenario::Scenario s;
    s.room = "room_indonesia_pusaka";
    s.autoplay = true;
    s.frames = 20000;
    // Once the results have shown their back button, the back key leaves (the frame found below).
    const scenario::Outcome first = scenario::run_binary(s);
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    const Json* end_room = first.room_line("berakhir_indonesia_pusaka");
    ASSERT_NE(end_room, nullptr) << "the song never ended";
    const long end = static_cast<long>((*end_room)["f"].num());

    // With the end room starting in frame 5000, the dump falls in 5061, just after the exit button
    // appears, the back key goes down in 5065 and up in 5066, and the run stops at 5080.
    s.frames = end + 80;
    s.dumps = {end + 61};
    s.script = std::to_string(end + 65) + " down Backspace\n" + std::to_string(end + 66) + " up Backspace\n";
    const scenario::Outcome o = scenario::run_binary(s);
    ASSERT_EQ(o.exit_code, 0) << o.errors;
    const Json* dump = o.dump_at(end + 61);
    ASSERT_NE(dump, nullptr);
    // The dump comes before the back key, so it still holds the song's score.
    const double score = scenario::global(*dump, "scorepusaka")->num();
    // Every note and segment of the chart, and each combo milestone the run reached (its sound).
    const testing_support::ChartContents chart =
        testing_support::chart_contents(std::string(TAVLORIN_DATA_DIR) + "/" + game::song_table[0].chart_file);
    int milestones = 0;
    for (const Json* l : o.lines_of("sound"))
        milestones += (*l)["op"].str() == "play" && (*l)["sound"].str() == "combo_combo";
    // At least one milestone is needed for the score check to cover the combo bonus. The upper
    // limit is one for every 20 notes, rounded down: 59 notes allow 2.
    EXPECT_GT(milestones, 0);
    EXPECT_LE(milestones, chart.notes / 20);
    EXPECT_EQ(scenario::global(*dump, "dapat")->num(), chart.notes);
    EXPECT_EQ(score, testing_support::full_run_score(chart, milestones));
    EXPECT_EQ(scenario::global(*dump, "tinggal")->num(), 0) << "the built-in player misses nothing";
    EXPECT_EQ(scenario::instances_of(*dump, "back_berakhir").size(), 1u);

    const Json* list = o.room_line("list_lagu");
    ASSERT_NE(list, nullptr);
    // The room changes in the frame where the back key is released.
    EXPECT_EQ((*list)["f"].num(), end + 66);
    const auto files = o.lines_of("file");
    // A best that is only equalled is not written again, so the one write also shows that this run
    // did not start from the first run's best.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ((*files[0])["name"].str(), "pusaka.ini");

    std::ifstream in(o.storage_dir + "/pusaka.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // MUSIC 1 keeps its best under score7. The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(rt::IniFile::parse(text.str()).read_real("tes", "score7", -1), score) << text.str();
}

}  // namespace
