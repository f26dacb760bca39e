// Looking into a player's folders: what each entry is with links followed (a link to a folder is a
// folder, one that leads nowhere is missing, a FIFO is neither file nor folder), sizes and times,
// the one identity of a folder however it is reached, and clear words for what cannot be read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "runtime/storage/folders.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test a real folder tree on disk, filled with files, symbolic links and FIFOs, and
// compares what list_folder and path_info report about it. The folder's name comes from the
// process id, so tests in one process use the same path in turn; the constructor therefore clears
// what is there, and the destructor removes it without throwing. Listings are checked for names
// and kinds, path_info for size, time, identity and error.
struct Folder {
    fs::path path;
    Folder() : path(fs::temp_directory_path() / ("tavlorin_folders_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Makes the parent folders first. The stream is a temporary, closed at the end of its statement,
// so the bytes are on file before a test asks for the size.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(StorageFolders, EachEntryIsWhatItLeadsTo) {
    Folder f;
    write(f.path / "notes.chart", "12345");
    fs::create_directories(f.path / "sub");
    fs::create_symlink(f.path / "notes.chart", f.path / "file_link");
    fs::create_symlink(f.path / "sub", f.path / "folder_link");
    // A link stores its target as text, so it can be made although nothing is there.
    fs::create_symlink(f.path / "nowhere", f.path / "broken_link");
    // Cleaning up still ends, since remove_all deletes links without following them.
    fs::create_symlink(f.path, f.path / "sub" / "back_up");  // a loop: the folder within itself
    ASSERT_EQ(::mkfifo((f.path / "pipe").c_str(), 0644), 0);

    const rt::FolderListing listing = rt::list_folder(f.path.string());
    ASSERT_TRUE(listing.ok) << listing.error;
    std::map<std::string, rt::PathKind> kinds;
    // A map makes the comparison independent of the order in which the system lists a folder.
    for (const rt::FolderEntry& e : listing.entries) kinds[e.name] = e.kind;
    const std::map<std::string, rt::PathKind> expected = {
        {"notes.chart", rt::PathKind::file},   {"sub", rt::PathKind::folder},
        {"file_link", rt::PathKind::file},     {"folder_link", rt::PathKind::folder},
        {"broken_link", rt::PathKind::missing}, {"pipe", rt::PathKind::other},
    };
    EXPECT_EQ(kinds, expected) << "no \".\" or \"..\", every entry once";

    // Listing through the link has to show the content of "sub", whose one entry leads back to the
    // test's own folder and so counts as a folder.
    const rt::FolderListing inner = rt::list_folder((f.path / "folder_link").string());
    ASSERT_TRUE(inner.ok) << inner.error;
    ASSERT_EQ(inner.entries.size(), 1u);
    EXPECT_EQ(inner.entries[0].name, "back_up");
    EXPECT_EQ(inner.entries[0].kind, rt::PathKind::folder);
}

TEST(StorageFolders, SizesTimesAndIdentityFollowLinks) {
    Folder f;
    write(f.path / "song.ini", "[song]\nname = x\n");
    // The first time is that of access, the second that of modification. They differ so that
    // taking the wrong one shows, and the odd nanoseconds show any rounding.
    const timespec times[2] = {{1700000000, 0}, {1700000123, 456789012}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.path / "song.ini").c_str(), times, 0), 0);
    fs::create_symlink(f.path / "song.ini", f.path / "ini_link");
    fs::create_directories(f.path / "a");
    fs::create_directories(f.path / "b");
    fs::create_symlink(f.path / "a", f.path / "a_again");
    ASSERT_EQ(::mkfifo((f.path / "pipe").c_str(), 0644), 0);

    for (const char* name : {"song.ini", "ini_link"}) {
        const rt::PathInfo info = rt::path_info((f.path / name).string());
        EXPECT_EQ(info.kind, rt::PathKind::file) << name;
        // "[song]" and its newline are 7 bytes, "name = x" and its newline 9. Through the link it
        // is still 16, not the length of the link's own target path.
        EXPECT_EQ(info.size, 16) << name;
        EXPECT_EQ(info.modified_ns, 1700000123456789012LL) << name;
    }
    const rt::PathInfo a = rt::path_info((f.path / "a").string());
    EXPECT_EQ(a.kind, rt::PathKind::folder);
    // Identities are only compared with each other. The second folder, "b", keeps an identity that
    // is the same for everything from passing.
    EXPECT_EQ(rt::path_info((f.path / "a_again").string()).identity, a.identity);
    EXPECT_NE(rt::path_info((f.path / "b").string()).identity, a.identity);
    // Opening a FIFO for reading normally blocks until a writer comes, so an implementation that
    // opened it could hang here.
    EXPECT_EQ(rt::path_info((f.path / "pipe").string()).kind, rt::PathKind::other) << "looked at, never opened";
}

TEST(StorageFolders, WhatCannotBeReadSaysWhy) {
    Folder f;
    write(f.path / "a_file", "x");
    fs::create_symlink(f.path / "nowhere", f.path / "broken_link");
    struct Case {
        const char* what;
        std::string path;
        const char* error;
    };
    // The messages are the system's own texts for ENOENT and ENOTDIR, compared whole.
    const Case cases[] = {
        {"a missing folder", (f.path / "gone").string(), "No such file or directory"},
        {"a link to nothing", (f.path / "broken_link").string(), "No such file or directory"},
        {"a file in a folder's place", (f.path / "a_file").string(), "Not a directory"},
        {"an empty path", "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const rt::FolderListing listing = rt::list_folder(c.path);
        EXPECT_FALSE(listing.ok) << c.what;
        EXPECT_TRUE(listing.entries.empty()) << c.what;
        EXPECT_EQ(listing.error, c.error) << c.what;
    }
    // The plain file is left out: it cannot be listed, but path_info can describe it like any
    // other file.
    for (const Case& c : {cases[0], cases[1], cases[3]}) {
        const rt::PathInfo info = rt::path_info(c.path);
        EXPECT_EQ(info.kind, rt::PathKind::missing) << c.what;
        EXPECT_EQ(info.error, c.error) << c.what;
    }
    // The folder around these paths lists well, so the refusals above come from the paths
    // themselves.
    EXPECT_TRUE(rt::list_folder((f.path).string()).ok);
}

}  // namespace
