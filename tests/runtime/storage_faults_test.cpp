// The storage with faults made on purpose: two copies of the game storing bests in one folder, a
// file that cannot be read (too large, a FIFO, a folder in its place), a full disk and a read-only
// folder. Nothing blocks, nothing is overwritten that could not be read, and every failure is told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "../support/fault_folders.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace fs = std::filesystem;

namespace {

// A folder that lives as long as the object. The tag and the process id keep tests and parallel
// runs apart, and remains of an earlier run under the same name are removed first.
struct Folder {
    std::string path;
    explicit Folder(const std::string& tag)
        : path((fs::temp_directory_path() / ("tavlorin_faults_" + tag + "_" + std::to_string(::getpid()))).string()) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        // With an error code, a failed removal is not thrown out of the destructor, which would
        // end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Reads in binary so that the bytes compare unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of the fields matters: the storage holds a pointer to the trace, so the trace is made
// before it and destroyed after it. The sink keeps this, so the object must stay where it was
// made. Lines told while the storage is being constructed come before the sink is set and are not
// collected.
struct TracedStorage {
    rt::Trace trace;
    std::vector<std::string> lines;
    rt::Storage storage;
    explicit TracedStorage(const std::string& dir) : storage(dir, &trace) {
        trace.set_sink([this](const std::string& l) { lines.push_back(l); });
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const std::string& l : lines) n += l.find(what) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST(StorageFaults, TwoCopiesOfTheGameOnOneFolderKeepTheHigherBest) {
    Folder dir("two");
    // Each copy offers bests in its own random order, as two players would, each sure it has the
    // best; whatever the interleaving, the file ends with the highest of all, never torn.
    auto offers = [](unsigned seed) {
        // The seed is fixed, so each run offers the same values from 0 to 99999; what varies is
        // how the two processes interleave.
        std::mt19937 rng(seed);
        std::vector<double> v;
        for (int i = 0; i < 1000; ++i) v.push_back(static_cast<double>(rng() % 100000));
        return v;
    };
    const std::vector<double> a = offers(1), b = offers(2);
    double highest = 0;
    for (double v : a) highest = std::max(highest, v);
    for (double v : b) highest = std::max(highest, v);
    std::vector<pid_t> children;
    for (const std::vector<double>* mine : {&a, &b}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child works with a storage of its own and leaves through _exit. A normal return
        // would carry on with the test runner in a second process, and the Folder destructor would
        // delete the folder the other copy is still using.
        if (pid == 0) {
            rt::Storage storage(dir.path, nullptr);
            int bad = 0;
            for (double v : *mine) {
                rt::BestStore r = storage.store_best("pusaka.ini", "tes", "score7", v);
                if (r.outcome == rt::BestStore::refused) ++bad;
                // An answer of kept_higher must name a best at least as high as the offer. Written
                // as a negated >=, the test also counts a NaN as bad.
                if (r.outcome == rt::BestStore::kept_higher && !(r.value >= v)) ++bad;
            }
            ::_exit(bad == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Both children have to be finished before the file is read below, or the result could still
    // change.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every store was either made or beaten";
    }
    rt::Storage storage(dir.path, nullptr);
    EXPECT_EQ(storage.read_best("pusaka.ini", "tes", "score7"), highest);
    // The exact text shows more than the value: one section and one key, with no duplicate added
    // by either process.
    EXPECT_EQ(text_of(dir.file("pusaka.ini")), "[tes]\nscore7=" + rt::IniFile::format_real(highest) + "\n");
    // And a copy that read its best long ago cannot lower it.
    EXPECT_EQ(storage.store_best("pusaka.ini", "tes", "score7", highest - 1).outcome, rt::BestStore::kept_higher);
}

TEST(StorageFaults, AFileThatCannotBeReadIsLeftAsItIsAndToldOnce) {
    struct Case {
        const char* what;
        // An ASSERT in one of these functions leaves just that function. If the file was not made,
        // the lstat check in the loop stops the test.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"larger than the cap",
         [](const std::string& p) {
             std::ofstream out(p, std::ios::binary);
             out << "[tes]\nscore1=99999999\n";
             // The filler is a comment line, so the text is a valid best and only its size stands
             // in the way. The filler alone reaches the cap, and the two lines before it push the
             // file over.
             out << std::string(rt::max_ini_file_bytes, ';');
         }},
        {"a folder in its place", [](const std::string& p) { fs::create_directory(p); }},
        {"a FIFO in its place", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"garbage", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "\x01\x02\xff\xfe not ini"; }},
        {"a value that is no number", [](const std::string& p) { std::ofstream(p) << "[tes]\nscore1=99999999x\n"; }},
    };
    for (const Case& c : cases) {
        Folder dir("unreadable");
        const std::string path = dir.file("jalan.ini");
        c.make(path);
        // lstat looks at the entry without opening it, so a FIFO cannot hold it up.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        // Opening a FIFO for reading would wait for a writer, so the contents are taken from
        // regular files alone.
        const std::string text_before = fs::is_regular_file(path) ? text_of(path) : "";
        TracedStorage t(dir.path);
        // Nothing here may wait for a writer that never comes (the FIFO).
        auto done = std::async(std::launch::async, [&] {
            EXPECT_FALSE(t.storage.read_best("jalan.ini", "tes", "score1")) << c.what;
            // With this call, three operations in a row meet the same bad file, yet the trace
            // count below allows one error line in total.
            t.storage.open("jalan.ini");
            rt::BestStore r = t.storage.store_best("jalan.ini", "tes", "score1", 36680);
            EXPECT_EQ(r.outcome, rt::BestStore::refused) << c.what;
            EXPECT_EQ(r.failure, rt::StoreFailure::unreadable) << c.what;
            EXPECT_FALSE(r.error.empty()) << c.what;
        });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.what << ": it blocked";
        // get() passes on an exception thrown inside the task; waiting for it to be ready would
        // not show one.
        done.get();
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << c.what;
        // A store by temporary file and rename would put a new inode here even if the text came
        // out the same.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": the same file stands there";
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(text_of(path), text_before) << c.what;
        }
        EXPECT_EQ(t.count(R"("ev":"file","op":"error","name":"jalan.ini")"), 1) << c.what << ": told once";
        EXPECT_EQ(t.count(R"("op":"write")"), 0) << c.what;
    }
}

// File modes: a best file the player may not read, in a folder the player may not write. Root reads
// and writes through modes, so the check runs in a child that has dropped to an unprivileged user.
TEST(StorageFaults, AFileWithoutReadPermissionIsLeftAndAFolderWithoutWritePermissionIsReadOnly) {
    Folder dir("modes");
    { std::ofstream(dir.file("jalan.ini")) << "[tes]\nscore1=99999999\n"; }
    { std::ofstream(dir.file("pusaka.ini")) << "[tes]\nscore7=100\n"; }
    ASSERT_EQ(::chmod(dir.file("jalan.ini").c_str(), 0), 0);
    // This comes after both files are made, since mode 0555 no longer lets an ordinary user create
    // anything in the folder.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0555), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Status 100 cannot be mistaken for a result, as the bits below add up to 15 at
        // most.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        rt::Storage storage(dir.path, nullptr);
        // A failed EXPECT in the child would not reach the parent's test result, so the findings
        // travel in the exit status: 10, for example, means that both store checks, 2 and 8, went
        // wrong.
        int wrong = 0;
        if (storage.read_best("jalan.ini", "tes", "score1")) wrong |= 1;
        rt::BestStore r = storage.store_best("jalan.ini", "tes", "score1", 36680);
        if (r.outcome != rt::BestStore::refused || r.failure != rt::StoreFailure::unreadable) wrong |= 2;
        // An empty result also differs from 100, so this covers a failed read as well as a wrong
        // value.
        if (storage.read_best("pusaka.ini", "tes", "score7") != 100) wrong |= 4;
        r = storage.store_best("pusaka.ini", "tes", "score7", 500);
        if (r.outcome != rt::BestStore::refused || r.failure != rt::StoreFailure::read_only) wrong |= 8;
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(dir.path.c_str(), 0755);
    // The folder's mode has been put back before this check can end the test; without write
    // permission an ordinary user could not delete the files in it.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop to an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 read a file it may not read, 2 did not refuse to store over it, "
                                         "4 could not read a readable best, 8 a folder it may not write was not read-only";
    EXPECT_EQ(text_of(dir.file("jalan.ini")), "[tes]\nscore1=99999999\n") << "left as it was";
    EXPECT_EQ(text_of(dir.file("pusaka.ini")), "[tes]\nscore7=100\n");
}

TEST(StorageFaults, AFullDiskKeepsTheOldFileAndSaysSo) {
    testing_support::SmallMount disk("full", "64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not;
    TracedStorage t(disk.path);
    // This store has to succeed while there is still room, so that there is an old file to lose.
    ASSERT_EQ(t.storage.store_best("cinta.ini", "tes", "score1", 700).outcome, rt::BestStore::stored);
    const std::string old_text = text_of(disk.path + "/cinta.ini");
    {
        std::ofstream fill(disk.path + "/filler", std::ios::binary);
        // 256 KiB go into a 64 KiB file system. The stream writes what it can and then just sets
        // its error state, which is expected here and not checked.
        fill << std::string(256 * 1024, 'x');  // more than fits
    }
    rt::BestStore r = t.storage.store_best("cinta.ini", "tes", "score1", 36680);
    EXPECT_EQ(r.outcome, rt::BestStore::refused);
    EXPECT_EQ(r.failure, rt::StoreFailure::full);
    EXPECT_STREQ(rt::store_failure_words(r.failure), "the storage is full");
    EXPECT_EQ(text_of(disk.path + "/cinta.ini"), old_text);
    for (const auto& e : fs::directory_iterator(disk.path))
        EXPECT_FALSE(rt::is_temporary_file_name(e.path().filename().string())) << "no temporary file is left";
    EXPECT_EQ(t.count(R"("ev":"file","op":"error","name":"cinta.ini","reason":")"), 1);
    // Settings are stored the same way and fail the same way.
    EXPECT_FALSE(t.storage.store_text("setting.ini", "[save1]\nglobal.suara=true\n" + std::string(100000, ';')));
    // The settings text is over 100000 bytes, more than this mount could hold even when empty.
    EXPECT_EQ(t.storage.last_failure(), rt::StoreFailure::full);
}

TEST(StorageFaults, AReadOnlyFolderIsReadButNeverWritten) {
    testing_support::SmallMount disk("ro", "64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not;
    { std::ofstream(disk.path + "/pusaka.ini") << "\xEF\xBB\xBF[tes]\nscore7=4000\n"; }
    // The best file is written before this, while the mount still accepts new files.
    ASSERT_TRUE(disk.make_read_only());
    TracedStorage t(disk.path);
    EXPECT_EQ(t.storage.read_best("pusaka.ini", "tes", "score7"), 4000) << "a byte-order mark is read past";
    // 100 does not beat 4000, so reading is enough to settle it and the read-only folder does not
    // matter. The 5000 below does need a write, and that is what gets refused.
    EXPECT_EQ(t.storage.store_best("pusaka.ini", "tes", "score7", 100).outcome, rt::BestStore::kept_higher);
    rt::BestStore r = t.storage.store_best("pusaka.ini", "tes", "score7", 5000);
    EXPECT_EQ(r.outcome, rt::BestStore::refused);
    EXPECT_EQ(r.failure, rt::StoreFailure::read_only);
    EXPECT_STREQ(rt::store_failure_words(r.failure), "the storage is read-only");
    EXPECT_EQ(t.count(R"("ev":"file","op":"error","name":"pusaka.ini")"), 1);
}

}  // namespace
