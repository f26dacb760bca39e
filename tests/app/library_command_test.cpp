// The song folder options of the binary: --song DIR --check, and the mistakes they name.
#include <gtest/gtest.h>

#include <filesystem>

#include "../game/library_support.hpp"
#include "../scenarios/harness.hpp"

namespace {

namespace fs = std::filesystem;
using scenario::Outcome;

// The report of --check is plain text, not JSON, so the raw lines are put back together for
// searching, each with its own newline.
std::string joined(const Outcome& r) {
    std::string out;
    for (const std::string& l : r.raw_lines) out += l + "\n";
    return out;
}

TEST(SongFolderOptions, CheckPrintsWhatTheRulesChangedPerDifficulty) {
    const fs::path dir = fs::path(testing::TempDir()) / "library_command_song";
    // The folder name is fixed, so files left by an earlier run would still be there; clearing it
    // first makes the chart below the only content.
    fs::remove_all(dir);
    // Expert: two notes of one lane 50 ms apart (one goes), one in the first second, an open note;
    // easy: one note.
    library_test::write_file(dir / "notes.chart",
                             "[Song]\n{\n Resolution = 192\n}\n[ExpertSingle]\n{\n 96 = N 0 0\n 768 = N 1 0\n"
                             " 787 = N 1 0\n 1152 = N 7 0\n}\n[EasySingle]\n{\n 768 = N 2 0\n}\n");
    const Outcome r = scenario::run_binary_args({"--song", dir.string(), "--check"});
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    const std::string out = joined(r);
    // At 192 ticks a beat and 120 beats a minute a second is 384 ticks. Tick 96 is at 0.25 s and
    // goes as too early; 768 is at 2 s and 787 about 49 ms later, so one of that pair goes; 1152,
    // the open note, stays. Of 4 notes 2 are placed, 1 of them open.
    EXPECT_NE(out.find("expert: 4 in the chart, 2 placed (0 long, 0 chords, 1 open), 1 too close dropped, 0 sustains "
                       "shortened, 1 in the first second dropped"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("easy  : 1 in the chart, 1 placed"), std::string::npos) << out;
    // Missing audio is reported, but the exit code above is still 0: the check is about the chart.
    EXPECT_NE(out.find("no audio file"), std::string::npos) << out;

    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* said;
    };
    // The codes separate the causes: 2 for options that do not fit together or have a bad value, 1
    // for a song folder that cannot be played as asked. The room_halvik row expects success, and
    // since an empty text is found in any string, its exit code is its only real check. The last
    // row relies on the chart written above, which has expert and easy notes but no hard ones.
    const Case cases[] = {
        {{"--check"}, 2, "--check needs --song DIR"},
        {{"--song", dir.string(), "--difficulty", "insane"}, 2, "--difficulty takes easy, medium, hard or expert"},
        {{"--headless", "--difficulty", "hard"}, 2, "--difficulty works only with --song"},
        {{"--headless", "--room", "list_lagu", "--difficulty", "hard"}, 2, "or with --room and the room of one of the five songs"},
        {{"--headless", "--room", "room_lagu_impor", "--difficulty", "hard"}, 2, "the room of one of the five songs"},
        {{"--headless", "--frames", "3", "--room", "room_halvik", "--difficulty", "easy"}, 0, ""},
        {{"--headless", "--frames", "3", "--song", (dir / "missing").string()}, 1, "no notes.mid or notes.chart"},
        {{"--headless", "--frames", "3", "--song", dir.string(), "--difficulty", "hard"}, 1, "the chart has no hard notes"},
    };
    for (const Case& c : cases) {
        const Outcome e = scenario::run_binary_args(c.args);
        EXPECT_EQ(e.exit_code, c.exit_code) << c.said;
        EXPECT_NE(e.errors.find(c.said), std::string::npos) << e.errors;
    }
}

}  // namespace

namespace {

// Both folders are cleared only here, before the first run. The second run must find the same
// songs and the stored cache untouched, because it passes only if the search sees no change and
// writes no file.
TEST(SongFolderOptions, TheSearchStoresItsCacheAfterTheBootRoomAndOnlyWhenItChanged) {
    const fs::path root = fs::path(testing::TempDir()) / "library_command_songs";
    const fs::path storage = fs::path(testing::TempDir()) / "library_command_storage";
    fs::remove_all(root);
    fs::remove_all(storage);
    library_test::write_file(root / "a" / "notes.chart", "[ExpertSingle]\n{\n 768 = N 0 0\n}\n");
    const std::vector<std::string> args = {"--headless", "--frames", "2",      "--trace",   "-",
                                           "--songs",    root.string(), "--storage", storage.string()};
    const Outcome first = scenario::run_binary_args(args);
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    ASSERT_GE(first.raw_lines.size(), 2u);
    // The room line has to be the very first, so the cache is written after the boot room is
    // entered and not during the start.
    EXPECT_NE(first.raw_lines[0].find("\"ev\":\"room\""), std::string::npos) << first.raw_lines[0];
    EXPECT_NE(joined(first).find("\"name\":\"songs_cache.txt\""), std::string::npos);
    const Outcome second = scenario::run_binary_args(args);
    EXPECT_EQ(joined(second).find("\"ev\":\"file\""), std::string::npos) << joined(second);
}

}  // namespace

namespace {

// Strict mode on in a fresh storage, then a song folder played through the front door to its
// results: the strict run is measured against the folder's own strict best, which starts at 0.
TEST(SongFolderOptions, AStrictRunOfASongFolderPlaysToItsResults) {
    const fs::path dir = fs::path(testing::TempDir()) / "library_command_strict_song";
    const fs::path storage = fs::path(testing::TempDir()) / "library_command_strict_storage";
    fs::remove_all(dir);
    fs::remove_all(storage);
    std::string chart = "[Song]\n{\n Resolution = 192\n}\n[SyncTrack]\n{\n 0 = B 120000\n}\n[ExpertSingle]\n{\n";
    // One note per beat, going round the five lanes. At 120 beats a minute the first is at tick
    // 768, or 2 s, clear of the first second where notes are dropped, and the last is at 768 + 11
    // * 192 = 2880, or 7.5 s.
    for (int i = 0; i < 12; ++i) chart += " " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    library_test::write_file(dir / "notes.chart", chart + "}\n");
    // The setting is written before the binary starts, so strict mode is on from the first frame
    // without going through a menu.
    library_test::write_file(storage / "play.ini", "[save1]\nstrict=true\n");
    const Outcome r = scenario::run_binary_args({"--headless", "--frames", "1200", "--trace", "-", "--storage",
                                                 storage.string(), "--song", dir.string(), "--autoplay", "--dump",
                                                 "1199"});
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    ASSERT_NE(r.room_line("room_lagu_impor"), nullptr);
    ASSERT_NE(r.room_line("berakhir_impor"), nullptr) << r.trace_text();
    // Frame 1199 is the last of the 1200, so the dump shows the globals after the results room was
    // reached.
    const scenario::Json* end = r.dump_at(1199);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(scenario::global(*end, "tinggal")->num(-1), 0);
    // A score above 0 shows that the notes were really played. Without it, the 0 expected of
    // tinggiimpor below could come from a run that scored nothing.
    EXPECT_GT(scenario::global(*end, "scoreimpor")->num(-1), 0);
    EXPECT_EQ(scenario::global(*end, "tinggiimpor")->num(-1), 0) << "a strict run leaves the song's own best";
}

}  // namespace
