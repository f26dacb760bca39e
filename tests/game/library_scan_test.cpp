// The bounds of the song-folder search, against folders a player might bring: too deep, too large,
// half a song, and links into the system's own folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/library/library.hpp"
#include "../support/game_fixture.hpp"
#include "library_support.hpp"
#include "runtime/storage/storage.hpp"

namespace {

namespace fs = std::filesystem;
using library_test::write_file;

const std::string small_chart =
    "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n  768 = N 0 0\n"
    "  960 = N 1 0\n}\n";

std::string log_of(const testing_support::TempDir& storage) {
    return rt::read_whole_file(storage.path + "/" + game::library::log_file).value_or("");
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each folder left out or cut is told in the log with its reason and the bound's figure; a song
// whose song.ini is too large is still listed, by its folder's name.
TEST(SongSearchBounds, WhatIsLeftOutOrCutIsToldWithItsReason) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& root);
        size_t songs;
        std::string title;       // of the one song listed, where there is one
        std::string log_line;    // a text the log has
        size_t unreadable, limits;
    };
    const Case cases[] = {
        {"a song 70 folders deep",
         [](const fs::path& root) {
             fs::path p = root;
             for (int i = 0; i < 70; ++i) p /= "d";
             write_file(p / "notes.chart", small_chart);
         },
         0, "", "limit: searched 64 folders deep: 1 folder below not searched", 0, 1},
        {"a song 64 folders deep, the deepest searched",
         [](const fs::path& root) {
             fs::path p = root;
             for (int i = 0; i < 64; ++i) p /= "d";
             write_file(p / "notes.chart", small_chart);
         },
         1, "d", "", 0, 0},
        {"a song.ini over 1 MB",
         [](const fs::path& root) {
             write_file(root / "big" / "song.ini", "[song]\nname = Never Read\n" + std::string(1100000, ';'));
             write_file(root / "big" / "notes.chart", small_chart);
         },
         1, "big", "big: song.ini is over the limit of 1 MB", 0, 0},
        {"a notes.mid over 64 MB",
         [](const fs::path& root) {
             write_file(root / "huge" / "notes.mid", "MThd");
             fs::resize_file(root / "huge" / "notes.mid", (64u << 20) + 1);  // sparse: costs no disk
         },
         0, "", "huge: notes.mid is over the limit of 64 MB", 1, 0},
        {"a song.ini without a chart",
         [](const fs::path& root) { write_file(root / "half" / "song.ini", "[song]\nname = Half\n"); },
         0, "", "half: a song.ini but no notes.mid or notes.chart", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir songs, storage;
        c.make(songs.path);
        rt::Storage st(storage.path, nullptr);
        const auto lib = game::library::scan_library({songs.path}, &st);
        ASSERT_EQ(lib.songs.size(), c.songs);
        if (c.songs) {
            EXPECT_EQ(lib.songs[0].title, c.title);
        }
        EXPECT_EQ(lib.unreadable.size(), c.unreadable);
        EXPECT_EQ(lib.limits.size(), c.limits);
        const std::string log = log_of(storage);
        if (!c.log_line.empty()) {
            EXPECT_EQ(count_of(log, c.log_line), 1u) << log;
        } else {
            EXPECT_EQ(log, "");
        }

        // A second search, from the cache, tells the same.
        const auto warm = game::library::scan_library({songs.path}, &st);
        EXPECT_EQ(warm.songs.size(), c.songs);
        EXPECT_EQ(warm.unreadable.size() + warm.cut.size(), lib.unreadable.size() + lib.cut.size());
        EXPECT_EQ(log_of(storage), log);
    }
}

// Many folders too deep are one line of the log, not one each.
TEST(SongSearchBounds, ABoundIsToldOnceHoweverOftenItIsReached) {
    testing_support::TempDir songs, storage;
    for (const char* branch : {"a", "b", "c"}) {
        fs::path p = fs::path(songs.path) / branch;
        for (int i = 0; i < 66; ++i) p /= "d";
        fs::create_directories(p);
    }
    rt::Storage st(storage.path, nullptr);
    const auto lib = game::library::scan_library({songs.path}, &st);
    ASSERT_EQ(lib.limits.size(), 1u);
    EXPECT_NE(lib.limits[0].reason.find("3 folders below not searched"), std::string::npos) << lib.limits[0].reason;
    EXPECT_EQ(count_of(log_of(storage), "limit: "), 1u);
}

// Links to the system's folders (and to one of their subfolders) are not followed: a search of
// /proc would never end, and a device could make a read wait.
TEST(SongSearchBounds, LinksIntoTheSystemsFoldersAreNotFollowed) {
    testing_support::TempDir songs, storage;
    const fs::path root(songs.path);
    write_file(root / "real" / "notes.chart", small_chart);
    for (const std::string target : {"/proc", "/proc/self", "/sys", "/dev"}) {
        std::string name = "link" + target;
        std::replace(name.begin(), name.end(), '/', '_');
        if (fs::exists(target)) fs::create_symlink(target, root / name);
    }
    rt::Storage st(storage.path, nullptr);
    const auto lib = game::library::scan_library({songs.path}, &st);
    ASSERT_EQ(lib.songs.size(), 1u);
    EXPECT_TRUE(lib.unreadable.empty());
    ASSERT_EQ(lib.limits.size(), 1u);
    EXPECT_NE(lib.limits[0].reason.find("/proc, /sys, /dev"), std::string::npos);
    EXPECT_NE(log_of(storage).find("not searched (the first: " + songs.path + "/link_"), std::string::npos)
        << log_of(storage);
}

}  // namespace
