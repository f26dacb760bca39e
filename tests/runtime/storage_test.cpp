// The application storage: atomic stores that survive being cut short, refused names, trace lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace fs = std::filesystem;

namespace {

// Each test gets a folder named after the process and the test, and a trace whose lines are
// gathered in lines_ for checking.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tavlorin_storage_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is removed but not made again. It appears when a test constructs a Storage on
        // it, so a test that puts files there by hand has to do that first.
        fs::remove_all(dir_);
        trace_.set_sink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // The hook is not tied to a Storage object and stays set until replaced. A test may leave
        // one that refers to its own local variables, so it is cleared here before another test
        // can store through it.
        rt::set_before_rename_hook({});
        fs::remove_all(dir_);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // A directory listing comes in no fixed order. Sorted, names that begin with a dot stand
        // before those that begin with a letter, which the crash test relies on.
        std::sort(names.begin(), names.end());
        return names;
    }
    // best_score(4410) serializes to "[tes]\nscore1=4410\n", the form the tests compare files
    // with.
    static rt::IniFile best_score(double score) {
        rt::IniFile ini;
        ini.write_real("tes", "score1", score);
        return ini;
    }

    fs::path dir_;
    rt::Trace trace_;
    std::vector<std::string> lines_;
};

TEST_F(StorageTest, CreatesItsFolderAndStoresFilesThatReadBack) {
    // Two levels below a folder that does not exist yet, so the constructor has to make the whole
    // chain.
    fs::path nested = dir_ / "a" / "b";
    rt::Storage storage(nested.string(), &trace_);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_FALSE(storage.exists("bintang.ini"));
    EXPECT_FALSE(storage.open("bintang.ini").section_exists("tes")) << "a missing file opens empty";

    ASSERT_TRUE(storage.store("bintang.ini", best_score(4410))) << storage.last_error();
    EXPECT_TRUE(storage.exists("bintang.ini"));
    EXPECT_EQ(storage.open("bintang.ini").read_real("tes", "score1", 0), 4410);
    EXPECT_EQ(*rt::read_whole_file((nested / "bintang.ini").string()), "[tes]\nscore1=4410\n");

    ASSERT_TRUE(storage.store("bintang.ini", best_score(5000)));
    EXPECT_EQ(storage.open("bintang.ini").read_real("tes", "score1", 0), 5000) << "a store replaces the old file";
}

TEST_F(StorageTest, EveryStoreWritesAFileTraceLine) {
    trace_.set_frame(812);
    rt::Storage storage(dir_.string(), &trace_);
    // An empty file is stored and traced like any other. The frame number set above appears as "f"
    // in both lines.
    ASSERT_TRUE(storage.store("setting.ini", rt::IniFile{}));
    ASSERT_TRUE(storage.store_text("jarak.ini", "[save1]\n"));
    EXPECT_EQ(lines_, (std::vector<std::string>{R"({"f":812,"ev":"file","op":"write","name":"setting.ini"})",
                                                 R"({"f":812,"ev":"file","op":"write","name":"jarak.ini"})"}));
    // Without a trace the store still has to work; it just has nowhere to tell of it.
    rt::Storage untraced(dir_.string(), nullptr);
    EXPECT_TRUE(untraced.store("vibrate.ini", rt::IniFile{}));
}

TEST_F(StorageTest, NamesThatAreNotBareFileNamesAreRefused) {
    // The storage sits one level down, so that "../escape.ini", if it were let through, would land
    // in dir_, where the check after the loop looks for it.
    rt::Storage storage((dir_ / "inner").string(), &trace_);
    // "x..ini" holds no separator but is refused too, for the two dots inside it. The last name is
    // given its length of 8 to keep the zero byte; a C function would see just "nul".
    const std::vector<std::string> names = {"",       ".",           "..",     "../escape.ini",
                                            "sub/file.ini", "/etc/passwd", "a\\b.ini", "x..ini",
                                            std::string("nul\0.ini", 8)};
    for (const std::string& name : names) {
        EXPECT_FALSE(storage.store(name, best_score(1))) << "name \"" << name << "\"";
        EXPECT_FALSE(storage.last_error().empty());
        EXPECT_FALSE(storage.exists(name));
        EXPECT_FALSE(storage.open(name).section_exists("tes"));
    }
    EXPECT_FALSE(fs::exists(dir_ / "escape.ini"));
    // exists and open are called on the bad names as well but add no lines, so the count equals
    // the number of refused stores.
    ASSERT_EQ(lines_.size(), names.size()) << "each refused store is told in the trace";
    for (const std::string& l : lines_) EXPECT_NE(l.find(R"("ev":"file","op":"error")"), std::string::npos) << l;
}

TEST_F(StorageTest, AStoreCutShortBeforeTheRenameLeavesTheOldFileWhole) {
    rt::Storage storage(dir_.string(), &trace_);
    ASSERT_TRUE(storage.store("pusaka.ini", best_score(700)));
    const std::string old_text = *rt::read_whole_file(file("pusaka.ini"));
    // Drops the line of the first, successful store, so that the count at the end covers the
    // interrupted ones alone.
    lines_.clear();

    struct Interruption {
        const char* what;
        rt::BeforeRenameHook hook;
    };
    // The two ways out differ for the caller: a hook that returns false makes store return false,
    // while an exception passes through store.
    const Interruption interruptions[] = {
        {"the store gives up", [](const std::string&) { return false; }},
        {"an exception", [](const std::string&) -> bool { throw std::runtime_error("power cut"); }},
    };
    for (const Interruption& in : interruptions) {
        std::string seen_temp;
        // The hook is set again in each round, because it holds references to in and seen_temp,
        // which end with the round.
        rt::set_before_rename_hook([&](const std::string& temp) {
            seen_temp = temp;
            // The new contents are complete on disk in the temporary file at this moment.
            EXPECT_EQ(*rt::read_whole_file(temp), "[tes]\nscore1=99999\n") << in.what;
            return in.hook(temp);
        });
        bool stored = false;
        // If the hook throws, the assignment does not happen and stored keeps its false, so both
        // interruptions meet the same checks below.
        try {
            stored = storage.store("pusaka.ini", best_score(99999));
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(stored) << in.what;
        EXPECT_FALSE(seen_temp.empty()) << in.what;
        EXPECT_EQ(*rt::read_whole_file(file("pusaka.ini")), old_text) << in.what;
        // The temporary file has to go on both ways out, also when the exception unwinds through
        // the store.
        EXPECT_EQ(files_in_dir(), std::vector<std::string>{"pusaka.ini"}) << in.what << ": no temporary file remains";
    }
    // (The exception leaves before anything can be told; the store that gave up is told.)
    ASSERT_EQ(lines_.size(), 1u) << "a store that did not happen is told, never traced as a write";
    for (const std::string& l : lines_)
        EXPECT_NE(l.find(R"("ev":"file","op":"error","name":"pusaka.ini")"), std::string::npos) << l;
}

TEST_F(StorageTest, AProcessKilledBeforeTheRenameLeavesTheOldFileAndTheNextStartCleansUp) {
    {
        rt::Storage storage(dir_.string(), nullptr);
        ASSERT_TRUE(storage.store("cinta.ini", best_score(1400)));
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit runs no destructors and no clean-up, so the temporary file stays behind as it
        // would after a kill. Status 0 shows that the store got as far as the hook; status 1 would
        // mean that it came back from the store.
        rt::set_before_rename_hook([](const std::string&) -> bool { ::_exit(0); });
        rt::Storage storage(dir_.string(), nullptr);
        storage.store("cinta.ini", best_score(2800));
        ::_exit(1);  // the hook must have ended the process first
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child died in the middle of its store";

    // The listing has to be taken before another Storage is made on this folder, since that one
    // clears the leftover away.
    std::vector<std::string> after_crash = files_in_dir();
    ASSERT_EQ(after_crash.size(), 2u) << "the dead store left its temporary file";
    // The temporary name begins with a dot and so sorts ahead of cinta.ini.
    EXPECT_TRUE(rt::is_temporary_file_name(after_crash[0])) << after_crash[0];
    // This short-lived Storage is the next start: it must give the old best, 1400 and not 2800,
    // and leave the folder clean for the check that follows.
    EXPECT_EQ(rt::Storage(dir_.string(), nullptr).open("cinta.ini").read_real("tes", "score1", 0), 1400);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"cinta.ini"}) << "the next start removed the leftover";
}

TEST_F(StorageTest, AFailedRenameLeavesNoTemporaryFileAndSaysWhy) {
    rt::Storage storage(dir_.string(), &trace_);
    fs::create_directory(dir_ / "mimpi.ini");
    fs::create_directory(dir_ / "mimpi.ini" / "keep");  // a non-empty folder cannot be renamed over
    EXPECT_FALSE(storage.store("mimpi.ini", best_score(1)));
    // The message has to name the file, so that a reader of the error knows which store failed.
    EXPECT_NE(storage.last_error().find("mimpi.ini"), std::string::npos) << storage.last_error();
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"mimpi.ini"});
    EXPECT_TRUE(fs::is_directory(dir_ / "mimpi.ini" / "keep"));
}

TEST_F(StorageTest, WriteIntoAMissingFolderFailsWithAMessage) {
    std::string error;
    // Unlike the Storage constructor, this function does not make missing folders.
    EXPECT_FALSE(rt::write_file_atomically((dir_ / "no" / "such" / "f.ini").string(), "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(StorageTest, OversizedFilesOpenEmpty) {
    rt::Storage storage(dir_.string(), nullptr);
    // The filler is a comment, so the text would give 5 if it were read; its length is what makes
    // it open empty.
    std::string big = "[tes]\nscore1=5\n" + std::string(rt::max_ini_file_bytes, '#');
    // The cap applies to reading, not to storing, so this store succeeds.
    ASSERT_TRUE(storage.store_text("jalan.ini", big));
    EXPECT_FALSE(storage.open("jalan.ini").section_exists("tes"));
    // store_text replaces the oversized file without having to read it, and the name is usable
    // again.
    ASSERT_TRUE(storage.store_text("jalan.ini", "[tes]\nscore1=5\n"));
    EXPECT_EQ(storage.open("jalan.ini").read_real("tes", "score1", 0), 5);
}

TEST_F(StorageTest, TemporaryFileNames) {
    struct Case {
        const char* name;
        bool temporary;
    };
    // A temporary name has a leading dot, then the file name, ".tmp-" and two runs of digits
    // joined by a dash. Leaving out the dot or either number, or putting a letter among the
    // digits, makes it an ordinary name that must not be taken for a leftover.
    const Case cases[] = {
        {".pusaka.ini.tmp-1234-0", true}, {".a.tmp-1-22", true},        {"pusaka.ini", false},
        {".pusaka.ini", false},           {".pusaka.ini.tmp-", false},  {".pusaka.ini.tmp-12", false},
        {".pusaka.ini.tmp-12-", false},   {".x.tmp-1a-2", false},       {"x.tmp-1-2", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::is_temporary_file_name(c.name), c.temporary) << c.name;
}

TEST(DataFiles, OpensTheDataFolderFileOrAnEmptyOne) {
    fs::path dir = fs::temp_directory_path() / ("tavlorin_data_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The error argument is left out here, so a caller that does not want the message need not
    // pass one.
    ASSERT_TRUE(rt::write_file_atomically((dir / "small.ini").string(), "[instance_0]\nname=obj_green\nX=64\n"));
    rt::DataFiles data(dir.string());
    rt::IniFile chart = data.open("small.ini");
    EXPECT_EQ(chart.read_string("instance_0", "name", ""), "obj_green");
    EXPECT_EQ(chart.read_real("instance_0", "X", 0), 64);
    // rock.ini was not made, so it opens as an empty file and not as an error.
    EXPECT_FALSE(data.open("rock.ini").section_exists("instance_0"));
    fs::remove_all(dir);
}

}  // namespace
