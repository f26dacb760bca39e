// The tavlorin binary run headless, as tests, tools and bug reports drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../scenarios/harness.hpp"

namespace {

using scenario::Outcome;
using scenario::Scenario;

// Every row has to end with exit code 2, the code for a mistake on the command line itself. The
// named text is searched for as a substring, so a row holding only an option name, such as --dump,
// pins which option is blamed and leaves the rest of the wording free.
TEST(CommandLine, AMistakeNamesTheOptionAndExitsWithTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* named;  // what the message must contain
    };
    // The refused values sit close to accepted ones where a range has an edge: --note-speed takes
    // 2 to 8, and the rows try 1 and 9 as well as 5.5, which is inside the range but not whole. A
    // new option with a value wants a row for the missing value and one for the bad value, as
    // --frames and --style have.
    const Case cases[] = {
        {{"--headless", "--bogus"}, "unknown option '--bogus'"},
        {{"--headless", "stray"}, "unexpected argument 'stray'"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        {{"--headless", "--frames", "ten"}, "--frames needs a whole number"},
        {{"--headless", "--frames", "-3"}, "--frames"},
        {{"--headless", "--seed", "1.5"}, "--seed"},
        {{"--headless", "--dump", "1,,3"}, "--dump"},
        {{"--headless", "--dump", "4,x"}, "--dump"},
        {{"--headless", "--measured-fps", "0"}, "--measured-fps"},
        {{"--headless", "--measured-fps", "fast"}, "--measured-fps"},
        {{"--headless", "--os", "windows"}, "--os takes android, ios or desktop"},
        {{"--headless", "--screenshot", "nofile"}, "--screenshot needs FRAME:FILE"},
        {{"--headless", "--screenshot", "3:"}, "--screenshot"},
        {{"--headless", "--record", "MUSIC 9"}, "--record"},
        {{"--headless", "--autoplay=yes"}, "--autoplay takes no value"},
        {{"--headless", "--input", "/nonexistent/script.txt"}, "--input: cannot read"},
        {{"--headless", "--data", "/nonexistent/data"}, "--data"},
        {{"--headless", "--frames", "1", "--room", "no_such_room"}, "--room: there is no room named 'no_such_room'"},
        {{"--input", "-"}, "--input works only with --headless"},
        {{"--headless", "--style", "fast"}, "--style takes classic or timed, not 'fast'"},
        {{"--headless", "--style"}, "--style needs a value"},
        {{"--headless", "--note-speed", "9"}, "--note-speed takes a whole number from 2 to 8, not '9'"},
        {{"--headless", "--note-speed", "1"}, "--note-speed takes a whole number from 2 to 8, not '1'"},
        {{"--headless", "--note-speed", "5.5"}, "--note-speed takes a whole number from 2 to 8, not '5.5'"},
        {{"--headless", "--note-speed", "fast"}, "--note-speed takes a whole number from 2 to 8, not 'fast'"},
    };
    for (const Case& c : cases) {
        Outcome r = scenario::run_binary_args(c.args);
        // The joined command serves only the failure messages, so that a failing row can be told
        // from the others.
        std::string cmd;
        for (const std::string& a : c.args) cmd += a + " ";
        EXPECT_EQ(r.exit_code, 2) << cmd << r.errors;
        EXPECT_NE(r.errors.find(c.named), std::string::npos) << cmd << "said: " << r.errors;
    }
}

// The help is looked for in trace_text(), where a run's trace would be, and not in errors: asking
// for help is a success with exit code 0, not a mistake.
TEST(CommandLine, HelpListsTheOptions) {
    Outcome r = scenario::run_binary_args({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* opt : {"--headless", "--frames", "--input", "--trace", "--screenshot", "--room", "--autoplay"})
        EXPECT_NE(r.trace_text().find(opt), std::string::npos) << opt;
}

// The first script line is valid and due at frame 0, yet no trace line may come out. That holds
// only if the whole script is read and checked before the first frame runs, so reading it line by
// line during play would break this test.
TEST(HeadlessRun, ABadScriptLineExitsWithTwoNamingTheLine) {
    Scenario s;
    s.script = "0 down A\n1 touch-down 12 0 0\n";
    Outcome r = scenario::run_binary(s);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.errors.find("input script line 2: finger 12 out of range 0 to 9"), std::string::npos) << r.errors;
    EXPECT_TRUE(r.lines.empty()) << "no frame runs on a bad script";
}

// Ten frames are numbered 0 to 9. The boot room is entered at frame 0 and the menu at frame 5, and
// other tests here lean on that 5 when they choose their dump and screenshot frames. A change in
// the length of the boot therefore shows up in several places.
TEST(HeadlessRun, BootsIntoTheBootRoomAndReachesTheMenuAtFrameFive) {
    scenario::TempFolder storage;
    Outcome r = scenario::run_binary_args(
        {"--headless", "--frames", "10", "--trace", "-", "--storage", storage.path(), "--data", TAVLORIN_DATA_DIR});
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0]["ev"].str(), "room") << "the first line is the boot room";
    EXPECT_EQ(r.lines[0]["room"].str(), "running_variabel");
    EXPECT_EQ(r.lines[0]["f"].num(-1), 0);
    const scenario::Json* menu = r.room_line("menu");
    ASSERT_NE(menu, nullptr) << r.trace_text();
    EXPECT_EQ((*menu)["f"].num(-1), 5);
    for (const scenario::Json& l : r.lines) {
        EXPECT_LE(l["f"].num(-1), 9) << "frames 0 to 9 only";
        ASSERT_TRUE(l["f"].is_number() && l["ev"].is_string()) << l.to_string();
    }
}

// The dumps widen the comparison: they put the room, view, globals and instances into the text, so
// two runs that trace the same events but differ in state still fail. Frame 39 is the last of the
// 40, so the state after all the scripted input is compared too.
TEST(HeadlessRun, TheSameSeedAndScriptGiveTheSameTrace) {
    Scenario s;
    s.frames = 40;
    s.seed = 77;
    s.script = "6 tap 320 480\n8 down Space\n9 up Space\n12 system-pause\n14 system-resume\n";
    s.dumps = {0, 20, 39};
    Outcome a = scenario::run_binary(s);
    Outcome b = scenario::run_binary(s);
    ASSERT_EQ(a.exit_code, 0) << a.errors;
    ASSERT_EQ(b.exit_code, 0) << b.errors;
    EXPECT_EQ(a.trace_text(), b.trace_text());
    // Two empty traces would also be equal; this makes sure there was something to compare.
    EXPECT_GT(a.lines.size(), 3u);
}

// With 12 frames the last one is 11, so the dump asked for at 30 simply never comes. It is not an
// error, and the exit code stays 0.
TEST(HeadlessRun, DumpLinesComeAtTheEndOfTheNamedFrames) {
    Scenario s;
    s.frames = 12;
    s.dumps = {0, 5, 11, 30};
    Outcome r = scenario::run_binary(s);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    std::vector<double> at;
    for (const scenario::Json* d : r.lines_of("dump")) at.push_back((*d)["f"].num(-1));
    EXPECT_EQ(at, (std::vector<double>{0, 5, 11})) << "frame 30 is never run";

    const scenario::Json* boot = r.dump_at(0);
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ((*boot)["room"].str(), "running_variabel");
    EXPECT_EQ((*boot)["view"].size(), 4u);
    EXPECT_EQ((*boot)["globals"].type, scenario::Json::Type::object);
    EXPECT_EQ((*boot)["instances"].type, scenario::Json::Type::array);
    EXPECT_EQ(scenario::instances_of(*boot, "alarm_pengenalan").size(), 1u) << boot->to_string();
    // The menu is entered at frame 5, and the dump of that same frame already shows it, because a
    // dump describes the state at the end of its frame.
    EXPECT_EQ((*r.dump_at(5))["room"].str(), "menu");

    // A dump is the last line of its frame.
    for (size_t k = 0; k + 1 < r.lines.size(); ++k) {
        // The next line must belong to a strictly later frame; an equal number would mean
        // something was traced after the dump. The loop bound is written as k + 1 < size because
        // size() - 1 would wrap round to a huge number on an empty trace. The last line has no
        // follower and needs no check.
        if (r.lines[k]["ev"].str() == "dump") {
            EXPECT_GT(r.lines[k + 1]["f"].num(), r.lines[k]["f"].num());
        }
    }
}

TEST(HeadlessRun, TheTraceCanGoToAFileAndTheScriptComeFromOne) {
    scenario::TempFolder dir;
    const std::string script = dir.path() + "/in.txt", trace = dir.path() + "/trace.jsonl";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the binary opens it. A named stream would have to be closed by hand first.
    std::ofstream(script) << "# nothing but a tap\n2 tap 10 10\n";
    Outcome r = scenario::run_binary_args({"--headless", "--frames", "6", "--input", script, "--trace", trace,
                                       "--storage", dir.path() + "/storage", "--data", TAVLORIN_DATA_DIR});
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_TRUE(r.lines.empty()) << "nothing on standard output";
    std::ifstream in(trace);
    std::string first;
    std::getline(in, first);
    // The raw text is matched rather than parsed JSON, so this also fixes the order of the fields,
    // ev before room, and the absence of spaces between them.
    EXPECT_NE(first.find(R"("ev":"room","room":"running_variabel")"), std::string::npos) << first;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/storage")) << "--storage is made when missing";
}

// Tests that run in process stand for the real program only while both give the same text. The
// script switches the network off and makes ads fail so that these paths are compared as well, and
// the dumps take the state just before the menu, at frame 4, and at the last frame, 29.
TEST(HeadlessRun, TheInProcessRunMatchesTheBinary) {
    Scenario s;
    s.frames = 30;
    s.script = "6 tap 320 480\n7 network off\n8 ads fail\n";
    s.dumps = {4, 29};
    Outcome bin = scenario::run_binary(s);
    Outcome in = scenario::run_in_process(s);
    ASSERT_EQ(bin.exit_code, 0) << bin.errors;
    ASSERT_EQ(in.exit_code, 0) << in.errors;
    EXPECT_EQ(bin.trace_text(), in.trace_text());
}

// The named room is entered at frame 5, the very frame at which the menu would have come, and the
// menu must not appear even in passing. Both ways of running are checked by one loop, which works
// because the two functions have the same signature.
TEST(HeadlessRun, RoomOptionGoesThereAfterTheBootInsteadOfTheMenu) {
    Scenario s;
    s.frames = 8;
    s.room = "list_lagu";
    s.dumps = {7};
    for (auto run : {scenario::run_binary, scenario::run_in_process}) {
        Outcome r = run(s);
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        EXPECT_EQ(r.lines[0]["room"].str(), "running_variabel");
        const scenario::Json* room = r.room_line("list_lagu");
        ASSERT_NE(room, nullptr) << r.trace_text();
        EXPECT_EQ((*room)["f"].num(-1), 5);
        EXPECT_EQ(r.room_line("menu"), nullptr);
        ASSERT_NE(r.dump_at(7), nullptr);
        EXPECT_EQ((*r.dump_at(7))["room"].str(), "list_lagu");
        EXPECT_NE(scenario::global(*r.dump_at(7), "jalan"), nullptr) << "globals by their own names";
    }
}

// The width and height of a PNG file, from its header; zeros when it is not one.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
    // A PNG starts with 8 signature bytes, then the IHDR chunk: 4 bytes of length, 4 of type, 4 of
    // width and 4 of height. The 24 bytes read here end exactly after the height, with the width
    // at offset 16 and the height at 20.
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A missing file, or one shorter than 24 bytes, leaves the stream failed, so it gives zeros
    // just as a wrong signature does, and the size comparison in the caller fails.
    if (!in || !std::equal(signature, signature + 8, h)) return {0, 0};
    // PNG numbers are stored with the highest byte first. The bytes 00 00 02 80 give 2 * 256 + 128
    // = 640. The cast comes before the shift because a plain byte would be promoted to a signed
    // int, and shifting it by 24 could reach the sign bit.
    auto be32 = [&](int at) {
        return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | h[at + 3];
    };
    return {be32(16), be32(20)};
}

// Frame 2 is still in the boot room and frame 6 is in the menu, so two different rooms are drawn
// in one run, each at 640 by 960.
TEST(HeadlessRun, ScreenshotsAreWrittenAtTheirFramesOrTheRunFails) {
    scenario::TempFolder dir;
    Scenario s;
    s.frames = 8;
    s.extra_args = {"--screenshot", "2:" + dir.path() + "/boot.png", "--screenshot", "6:" + dir.path() + "/menu.png"};
    Outcome r = scenario::run_binary(s);
    // Only this one failure, exit code 1 with the message about the GL context, counts as a limit
    // of the machine. Any other failure goes on to the assertion below.
    if (r.exit_code == 1 && r.errors.find("offscreen GL context") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL on this machine: " << r.errors;
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(png_size(dir.path() + "/boot.png"), std::make_pair(640u, 960u));
    EXPECT_EQ(png_size(dir.path() + "/menu.png"), std::make_pair(640u, 960u));
    EXPECT_EQ(r.errors.find("not in the catalogue"), std::string::npos) << "the menu's sprites drawn as registered";

    // This replaces the earlier options instead of adding to them. The command line is well
    // formed, so the folder that does not exist is found only when frame 1 is written, and the
    // exit code is 1 and not 2.
    s.extra_args = {"--screenshot", "1:" + dir.path() + "/no/such/folder/x.png"};
    Outcome bad = scenario::run_binary(s);
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.errors.find("--screenshot: cannot write frame 1"), std::string::npos) << bad.errors;
}

// Without a display the window's run says so in one line and stops, rather than running on unseen
// in SDL's invisible drivers; naming such a driver on purpose still runs.
TEST(WindowedRun, NoDisplaySaysSoInOneLineAndExitsWithOne) {
    // Both display variables have to go, since either could lead SDL to a real window, and
    // SDL_VIDEODRIVER too, since a driver named there is a choice the binary respects.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    scenario::TempFolder storage;
    const std::vector<std::string> args = {"--frames", "3", "--storage", storage.path(), "--data", TAVLORIN_DATA_DIR};
    Outcome r = scenario::run_binary_args(args);
    EXPECT_EQ(r.exit_code, 1) << r.errors;
    // The whole error text is compared, not a part of it, so an extra line from SDL or from the
    // program would fail the test.
    EXPECT_EQ(r.errors, "tavlorin: cannot open the window: there is no display (--headless runs without one)\n");

    setenv("SDL_VIDEODRIVER", "dummy", 1);  // asked for by name: no longer refused as "no display"
    // Only the missing refusal is checked for the dummy driver. Whether the run then succeeds is
    // left open; the offscreen driver below is the one expected to run to the end.
    Outcome dummy = scenario::run_binary_args(args);
    EXPECT_EQ(dummy.errors.find("there is no display"), std::string::npos) << dummy.errors;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Outcome offscreen = scenario::run_binary_args(args);
    // SDL's offscreen driver still needs OpenGL ES 3 from the machine, so its absence skips the
    // test instead of failing it.
    if (offscreen.exit_code == 1 && offscreen.errors.find("OpenGL ES 3") != std::string::npos)
        GTEST_SKIP() << "no GL through SDL's offscreen driver here: " << offscreen.errors;
    EXPECT_EQ(offscreen.exit_code, 0) << offscreen.errors;
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
