// The binary with faults made on purpose: inputs that are not regular files (a FIFO, a device, a
// folder), a script over its cap, outputs on a full disk, storage and data files that cannot be
// read. Nothing waits for ever, nothing is left half written, and every fault is told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../scenarios/harness.hpp"
#include "../support/fault_folders.hpp"

namespace fs = std::filesystem;

namespace {

using scenario::Outcome;

// Labels a failed check with the arguments that caused it; the space after the last one parts it
// from the error text that follows.
std::string command_of(const std::vector<std::string>& args) {
    std::string cmd;
    for (const std::string& a : args) cmd += a + " ";
    return cmd;
}

// Reading these without a look at their kind would not simply fail: opening a FIFO that has no
// writer blocks, and /dev/zero has no end. The kind has to be checked first, and the refusal is a
// usage mistake with code 2.
TEST(HeadlessFaults, InputsThatAreNotRegularFilesAreRefusedWithTwo) {
    scenario::TempFolder dir;
    const std::string fifo = dir.path() + "/fifo", folder = dir.path() + "/folder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(folder);
    const std::string big = dir.path() + "/big.txt";
    {
        // The stream is gone at the end of the statement, so the nine bytes are on disk before the
        // file is resized.
        std::ofstream(big) << "0 down A\n";
        // 64u << 20 is 67108864 bytes, so the file is one byte over the cap and tests the limit
        // itself.
        fs::resize_file(big, (64u << 20) + 1);  // sparse: the cap is about length, not the disk
    }
    struct Case {
        std::vector<std::string> args;
        // A std::string, unlike the plain pointers used elsewhere, because some expected messages
        // are put together from the temporary paths.
        std::string said;
    };
    const Case cases[] = {
        {{"--input", "/dev/zero"}, "--input: cannot read '/dev/zero': not a regular file"},
        {{"--input", fifo}, "not a regular file"},
        {{"--input", folder}, "a folder, not a file"},
        {{"--input", big}, "--input: the script is longer than 64 MB"},
        {{"--chart", folder}, "--chart: cannot read '" + folder + "': a folder, not a file"},
        {{"--chart", fifo}, "--chart: cannot read '" + fifo + "': not a regular file"},
        {{"--chart", "/dev/zero"}, "not a regular file"},
    };
    for (const Case& c : cases) {
        // The frame count keeps the run short should an input be accepted by mistake.
        std::vector<std::string> args = {"--headless", "--frames", "3", "--data", TAVLORIN_DATA_DIR};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = scenario::run_binary_args(args);
        EXPECT_EQ(r.exit_code, 2) << command_of(args) << r.errors;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << command_of(args) << "said: " << r.errors;
    }
}

// The disk holds 65536 bytes and the filler takes 61440, so at most 4096 are left for the output.
// The outputs start well and fail part of the way, which is the case where a cut file could stay
// behind.
TEST(HeadlessFaults, OutputsThatCannotBeWrittenFailTheRunAndLeaveNoFile) {
    testing_support::SmallMount disk("outputs", "64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not;
    {
        // The inner block closes the stream, and so writes the filler out in full, before the
        // first run begins.
        std::ofstream fill(disk.path + "/filler", std::ios::binary);
        fill << std::string(60 * 1024, 'x');  // leaves a few kilobytes
    }
    // Storage lies on another disk, so that the game's own files cannot be what fails for want of
    // space.
    scenario::TempFolder storage;
    const std::vector<std::string> base = {"--headless", "--data", TAVLORIN_DATA_DIR, "--storage", storage.path()};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // An empty path means that there is no file to look for afterwards, as with the device.
        std::string path, said;
    };
    const std::string trace = disk.path + "/trace.jsonl", shot = disk.path + "/shot.png";
    // The trace case asks for 400 frames and eight dumps so that its text outgrows the space left.
    const Case cases[] = {
        {"a trace that fills the disk", {"--frames", "400", "--dump", "1,50,100,150,200,250,300,350", "--trace", trace},
         trace, "--trace: cannot write '" + trace + "': No space left on device"},
        {"a trace to a device that is always full", {"--frames", "40", "--trace", "/dev/full"}, "",
         "--trace: cannot write '/dev/full': No space left on device"},
        {"a screenshot that does not fit", {"--frames", "8", "--screenshot", "6:" + shot}, shot,
         "--screenshot: cannot write frame 6 to '" + shot + "'"},
    };
    const bool have_full_device = fs::is_character_file("/dev/full");
    for (const Case& c : cases) {
        // The device is recognised as the last argument, so a case that uses it must keep it at
        // the end of its list.
        if (c.args.back() == "/dev/full" && !have_full_device) continue;
        std::vector<std::string> args = base;
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = scenario::run_binary_args(args);
        if (r.errors.find("offscreen GL context") != std::string::npos) continue;  // no GL here: nothing to say
        EXPECT_EQ(r.exit_code, 1) << c.what << ": " << r.errors;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << c.what << ": said " << r.errors;
        if (!c.path.empty()) {
            EXPECT_FALSE(fs::exists(c.path)) << c.what << ": no cut or empty file is left";
        }
        // The check by name above would miss a leftover under another name, such as a temporary
        // file, so the whole disk is searched for anything but the filler.
        for (const auto& e : fs::directory_iterator(disk.path))
            EXPECT_TRUE(e.path().filename() == "filler") << c.what << ": left " << e.path();
    }
    // A failed trace file is removed, but the same clean-up must spare a device. Mounting as a
    // rule needs root rights, with which deleting /dev/full would succeed.
    EXPECT_EQ(fs::is_character_file("/dev/full"), have_full_device) << "a device given as the trace is never removed";
}

// In contrast to files named on the command line, bad storage and data files do not end the run:
// it must report them, go on without them and exit with 0.
TEST(HeadlessFaults, StorageAndDataFilesThatAreNotRegularFilesAreToldAndPassedOver) {
    scenario::TempFolder storage, data;
    ASSERT_EQ(::mkfifo((storage.path() + "/pusaka.ini").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((storage.path() + "/setting.ini").c_str(), 0644), 0);
    fs::create_directory(storage.path() + "/jarak.ini");
    // The game's data, each entry a link to the build's own, but the chart of MUSIC 3 a FIFO.
    for (const auto& e : fs::directory_iterator(TAVLORIN_DATA_DIR))
        if (e.path().filename() != "rock.ini") fs::create_symlink(e.path(), data.path() + "/" + e.path().filename().string());
    // The loop leaves this name out because mkfifo fails on a name that is already taken, a link
    // included.
    ASSERT_EQ(::mkfifo((data.path() + "/rock.ini").c_str(), 0644), 0);

    Outcome r = scenario::run_binary_args({"--headless", "--frames", "20", "--room", "room_halvik", "--trace", "-",
                                           "--data", data.path(), "--storage", storage.path()});
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    for (const char* name : {"pusaka.ini", "setting.ini", "jarak.ini", "rock.ini"})
        EXPECT_NE(r.errors.find(name), std::string::npos) << name << " is told: " << r.errors;
    // The exact count holds two rules: a storage file is reported once even if it is wanted again,
    // and the chart, which is game data, is named in the errors but gives no such trace line.
    int told = 0;
    for (const scenario::Json* l : r.lines_of("file")) told += (*l)["op"].str() == "error" ? 1 : 0;
    EXPECT_EQ(told, 3) << "each storage file once in the trace\n" << r.trace_text();
    EXPECT_NE(r.room_line("room_halvik"), nullptr) << "the game plays on";
    struct stat st {};
    // stat looks at the entry without opening it, so it cannot block on the FIFO. A save that
    // replaced the entry would have left a regular file here.
    ASSERT_EQ(::stat((storage.path() + "/pusaka.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it is";
}

}  // namespace
