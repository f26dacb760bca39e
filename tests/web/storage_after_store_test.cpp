// The storage's after-store callback, through which the browser build copies each finished store
// to the browser's database: once per store that succeeded, after the file is whole; when the
// database refuses it, the store fails as the player is told (a best then shows as not saved).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/storage/storage.hpp"

namespace fs = std::filesystem;

namespace {

// The folder's name holds the process id and the test's name, so tests running at the same time
// don't share files. SetUp clears leftovers but doesn't create the folder, so the stores below
// have to succeed without one made for them.
class StorageAfterStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tavlorin_after_store_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(StorageAfterStore, RunsOncePerStoreThatSucceededWithTheFileAlreadyWhole) {
    rt::Storage storage(dir_.string(), nullptr);
    std::vector<std::string> names, contents_seen;
    storage.set_after_store([&](const std::string& name) {
        names.push_back(name);
        contents_seen.push_back(rt::read_whole_file((dir_ / name).string()).value_or("(missing)"));
        return rt::Storage::DurableStore{};
    });
    rt::IniFile best;
    best.write_real("tes", "score7", 36680);
    ASSERT_TRUE(storage.store("pusaka.ini", best)) << storage.last_error();
    ASSERT_TRUE(storage.store_text("settings.ini", "[s]\nsuara=1\n")) << storage.last_error();

    EXPECT_FALSE(storage.store_text("../outside.ini", "x")) << "a path is refused";
    fs::create_directories(dir_ / "taken.ini");  // a folder where the file would go
    EXPECT_FALSE(storage.store_text("taken.ini", "x")) << "the rename over a folder fails";

    // A folder's files (the replays) too, and a removed one, so that its durable copy goes as well;
    // removing what is not there tells nothing.
    ASSERT_TRUE(storage.store_in("replays", "jalan-000001.replay", "run\n"));
    ASSERT_TRUE(storage.remove_in("replays", "jalan-000001.replay"));
    EXPECT_FALSE(storage.remove_in("replays", "jalan-000001.replay"));

    ASSERT_EQ(names, (std::vector<std::string>{"pusaka.ini", "settings.ini", "replays/jalan-000001.replay",
                                               "replays/jalan-000001.replay"}));
    EXPECT_EQ(contents_seen[0], "[tes]\nscore7=36680\n");
    EXPECT_EQ(contents_seen[1], "[s]\nsuara=1\n");
    EXPECT_EQ(contents_seen[2], "run\n");
    EXPECT_EQ(contents_seen[3], "(missing)") << "told after the file is gone";
}

TEST_F(StorageAfterStore, WithoutACallbackStoresAsBefore) {
    rt::Storage storage(dir_.string(), nullptr);
    EXPECT_TRUE(storage.store_text("a.ini", "[a]\n"));
    // Calling an empty std::function throws, so the store has to check for one first.
    storage.set_after_store({});
    EXPECT_TRUE(storage.store_text("b.ini", "[b]\n"));
    EXPECT_EQ(rt::read_whole_file((dir_ / "b.ini").string()).value_or(""), "[b]\n");
}

// The page's database refusing a store (full, or not open at all) is a failed store: a new best
// is reported refused with the page's reason, not as stored.
TEST_F(StorageAfterStore, ARefusalOfTheDurableCopyFailsTheStore) {
    rt::Storage storage(dir_.string(), nullptr);
    rt::Storage::DurableStore answer{rt::StoreFailure::full, ""};
    storage.set_after_store([&](const std::string&) { return answer; });

    EXPECT_FALSE(storage.store_text("settings.ini", "[s]\nsuara=1\n"));
    EXPECT_EQ(storage.last_failure(), rt::StoreFailure::full);
    EXPECT_EQ(storage.last_error(), "the storage is full") << "no reason given: the failure's own words";

    answer = {rt::StoreFailure::other, "the browser's database could not be opened"};
    const rt::BestStore best = storage.store_best("pusaka.ini", "tes", "score7", 36680);
    EXPECT_EQ(best.outcome, rt::BestStore::refused);
    EXPECT_EQ(best.failure, rt::StoreFailure::other);
    EXPECT_EQ(best.error, "the browser's database could not be opened");

}

}  // namespace
