// Song folders that come and go while the game runs: each entry of the song list looks again,
// at once in a headless game and on a thread of its own in a window; the storage's songs folder
// made at the first start and named whole on the list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/library/library.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace {

namespace fs = std::filesystem;
using menus_test::GameFixture;
using menus_test::boot_to_menu;

std::string chart_of(int notes) {
    std::string t = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    for (int i = 0; i < notes; ++i) t += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    return t + "}\n";
}

void write_song(const fs::path& dir, const std::string& title, const std::string& artist) {
    library_test::write_file(dir / "song.ini", "[song]\nname = " + title + "\nartist = " + artist + "\n");
    library_test::write_file(dir / "notes.chart", chart_of(6));
}

std::vector<std::string> texts(GameFixture& fx) {
    fx.renderer->clear();
    fx.frame();
    std::vector<std::string> out;
    for (const auto& t : fx.renderer->texts) out.push_back(t.text);
    return out;
}

bool shows(GameFixture& fx, const std::string& text) {
    const auto t = texts(fx);
    return std::find(t.begin(), t.end(), text) != t.end();
}

// The "rows" of the last "list" trace line: the five songs and the player's the list shows.
int listed_rows(const GameFixture& fx) {
    const auto lines = fx.lines_with("\"ev\":\"list\"");
    if (lines.empty()) return -1;
    const std::string& l = lines.back();
    const size_t at = l.find("\"rows\":");
    return at == std::string::npos ? -1 : std::stoi(l.substr(at + 7));
}

// Back to the menu with the back key, then the list again as a player reaches it.
void leave_and_enter_list(GameFixture& fx) {
    fx.key_down(rt::key::backspace);
    fx.frame();
    fx.key_up(rt::key::backspace);
    fx.frame();
    ASSERT_EQ(fx.room(), "menu");
    fx.enter_room("list_lagu");
    fx.frame();
}

// A headless game: what the folders hold at each entry of the list, in the first frame of the
// list, so that the trace is the same on every run.
TEST(SongFoldersWhileRunning, AddedAndRemovedFoldersShowOnTheNextEntryOfTheList) {
    testing_support::TempDir songs, storage;
    write_song(fs::path(songs.path) / "one", "Alpha Song", "Artist A");
    game::Options o;
    o.song_dirs = {songs.path};
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
    EXPECT_EQ(listed_rows(fx), 6);
    EXPECT_TRUE(shows(fx, "Alpha Song"));

    // Added while the game runs: not there until the list is entered again.
    write_song(fs::path(songs.path) / "two", "Beta Song", "Artist B");
    fx.run(3);
    EXPECT_EQ(listed_rows(fx), 6);
    fx.clear_trace();
    leave_and_enter_list(fx);
    EXPECT_EQ(listed_rows(fx), 7);
    EXPECT_TRUE(shows(fx, "Beta Song"));
    // The cache keeps the new folder, stored as the list took it in.
    EXPECT_EQ(fx.count_lines("\"name\":\"songs_cache.txt\""), 1);
    EXPECT_NE(rt::read_whole_file(storage.path + "/" + game::library::cache_file).value_or("").find("Beta Song"),
              std::string::npos);

    // Removed: gone from the next entry on; an entry with nothing changed stores nothing.
    fs::remove_all(fs::path(songs.path) / "one");
    leave_and_enter_list(fx);
    EXPECT_EQ(listed_rows(fx), 6);
    EXPECT_FALSE(shows(fx, "Alpha Song"));
    EXPECT_TRUE(shows(fx, "Beta Song"));
    fx.clear_trace();
    leave_and_enter_list(fx);
    EXPECT_EQ(fx.count_lines("\"name\":\"songs_cache.txt\""), 0);

    // The last one removed: the list is the five songs' again, with the line on where songs go.
    fs::remove_all(fs::path(songs.path) / "two");
    leave_and_enter_list(fx);
    EXPECT_EQ(listed_rows(fx), 5);
    EXPECT_EQ(fx.count("daftar_impor"), 0);
    EXPECT_FALSE(shows(fx, "YOUR SONGS"));
    const auto shown = texts(fx);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& t) {
        return t.starts_with("Your songs: put song folders in ");
    }));
}

// Frames run (the list is usable) until the list shows `rows` rows, for at most ten seconds.
bool list_reaches(GameFixture& fx, int rows) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
        fx.frame();
        if (listed_rows(fx) == rows && fx.room() == "list_lagu") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// As in a window: the search runs on its own thread; the game goes on meanwhile and the list takes
// in what it found when it ends.
TEST(SongFoldersWhileRunning, ASearchOnItsOwnThreadIsTakenInByTheListWhenItEnds) {
    testing_support::TempDir songs, storage;
    write_song(fs::path(songs.path) / "one", "Alpha Song", "Artist A");
    game::Options o;
    o.song_dirs = {songs.path};
    o.search_in_background = true;
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    // The boot stores nothing for the search: it stores its own files when taken in.
    EXPECT_EQ(fx.count_lines("songs_cache.txt"), 0);
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    ASSERT_TRUE(list_reaches(fx, 6)) << "the first search's song never showed";
    EXPECT_TRUE(shows(fx, "Alpha Song"));
    EXPECT_EQ(fx.count("daftar_impor"), 1);
    EXPECT_EQ(fx.count_lines("\"name\":\"songs_cache.txt\""), 1);

    write_song(fs::path(songs.path) / "two", "Beta Song", "Artist B");
    leave_and_enter_list(fx);
    ASSERT_TRUE(list_reaches(fx, 7)) << "the folder added never showed";
    EXPECT_TRUE(shows(fx, "Beta Song"));
    EXPECT_EQ(fx.count("daftar_impor"), 1);

    fs::remove_all(fs::path(songs.path) / "one");
    fs::remove_all(fs::path(songs.path) / "two");
    leave_and_enter_list(fx);
    ASSERT_TRUE(list_reaches(fx, 5)) << "the folders removed stayed listed";
    EXPECT_EQ(fx.count("daftar_impor"), 0);
}

// The storage's songs folder is made at the first start, and the list names it whole, in lines
// that fit the display, however long its path.
TEST(SongFoldersWhileRunning, TheSongsFolderIsMadeAndItsWholePathShown) {
    struct Case {
        const char* what;
        std::string below;  // under a temporary folder: the storage
    };
    const Case cases[] = {
        {"a short path", "s"},
        {"a path of many folders", "a-long-folder-name-for-the-game/another-long-folder-name/.local/share/tavlorin"},
        {"one folder's name longer than a line", std::string(150, 'x') + "/store"},
        {"a name in another script", "Björk Ørsted/Игры/データ"},
    };
    constexpr double line_bytes = 580.0 / 8;  // the hint's width, at the test renderer's 8 pixels a byte
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir base;
        const std::string storage = base.path + "/" + c.below;
        GameFixture fx({}, TAVLORIN_DATA_DIR, storage);
        EXPECT_TRUE(fs::is_directory(storage + "/songs"));
        boot_to_menu(fx);
        fx.enter_room("list_lagu");
        fx.frame();
        fx.renderer->clear();
        fx.frame();
        const auto& drawn = fx.renderer->texts;
        const auto hint = std::find_if(drawn.begin(), drawn.end(), [](const rt::gfx::TextDraw& t) {
            return t.text.starts_with("Your songs: put song folders in ");
        });
        ASSERT_NE(hint, drawn.end());
        std::string whole;
        for (auto t = hint; t != drawn.end() && t->x == hint->x && t->y == hint->y + 24 * static_cast<double>(t - hint); ++t) {
            EXPECT_LE(static_cast<double>(t->text.size()), line_bytes) << t->text;
            whole += t->text;
        }
        EXPECT_EQ(whole, "Your songs: put song folders in " + storage + "/songs");
    }
}

}  // namespace
