// Song folders' album art as a player meets it: each row shows its folder's PNG or JPEG at its
// left, or the placeholder sleeve; a picture that cannot be read shows none and is told in
// songs_log.txt once; a long list reads only the rows near the display and keeps a bounded cache;
// the loading screen shows the art larger; the reading thread of a window reads what is wanted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "../support/picture_files.hpp"
#include "game/library/album_art.hpp"
#include "game/library/library.hpp"
#include "game/library/play.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/storage/storage.hpp"

namespace {

namespace fs = std::filesystem;
namespace pf = picture_files;
using menus_test::boot_to_menu;
using menus_test::GameFixture;

constexpr double first_row_top = 700, row_pitch = 150;
constexpr double thumb_x = 66, thumb_dy = 8, thumb_px = game::library::thumbnail_px;
const pf::Rgb red{220, 30, 30}, blue{30, 40, 220};

const std::string chart = [] {
    std::string t = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    for (int i = 0; i < 6; ++i) t += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    return t + "}\n";
}();

// A song folder whose artist puts it at `row` of the list (the list goes by artist).
void write_song(const fs::path& dir, int row, const std::string& art_name = "", const std::string& art = "") {
    char artist[32];
    std::snprintf(artist, sizeof artist, "Artist %04d", row);
    library_test::write_file(dir / "song.ini", "[song]\nname = " + dir.filename().string() + "\nartist = " + artist + "\n");
    library_test::write_file(dir / "notes.chart", chart);
    if (!art_name.empty()) library_test::write_file(dir / art_name, art);
}

game::library::LibrarySongs& library_of(GameFixture& fx) {
    return dynamic_cast<game::library::LibrarySongs&>(fx.game.songs());
}

void open_list(GameFixture& fx) {
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
}

std::string log_of(const std::string& storage) {
    return rt::read_whole_file(storage + "/" + game::library::log_file).value_or("");
}

// What the row's thumbnail place shows in the last frame: the picture drawn there, if any, and
// whether the placeholder's dark sleeve is.
struct Thumb {
    const rt::gfx::PictureDraw* picture = nullptr;
    bool sleeve = false;
};
Thumb thumb_of(const GameFixture& fx, int row) {
    Thumb t;
    const double top = first_row_top + row_pitch * row + thumb_dy;
    for (const auto& p : fx.renderer->pictures)
        if (p.x == thumb_x && p.y == top) t.picture = &p;
    for (const auto& r : fx.renderer->rectangles)
        if (!r.outline && r.x1 == thumb_x && r.y1 == top && r.x2 == thumb_x + thumb_px && r.y2 == top + thumb_px &&
            r.colour == rt::make_colour(0x2c, 0x1e, 0x5e))
            t.sleeve = true;
    return t;
}

// Scrolls the list to put the row in the middle of the display, lets the art be read, and draws
// a frame into an empty recording.
void show_row(GameFixture& fx, int row) {
    const double room_h = fx.world->room().height;
    fx.world->view().y = std::min(room_h - 960, std::max(0.0, first_row_top + row_pitch * row - 400));
    fx.run(12);
    fx.renderer->clear();
    fx.frame();
}

TEST(AlbumArt, EachRowShowsItsFoldersPictureOrTheSleeveAndABadPictureIsToldOnce) {
    testing_support::TempDir songs, storage;
    const fs::path root(songs.path);
    struct Case {
        const char* what;
        const char* folder;
        const char* file;
        std::string bytes;
        const pf::Rgb* colour;  // the picture's colour; null: the sleeve shows
        const char* logged;     // what songs_log.txt says of it; null: nothing
    };
    const std::string big_png = pf::png(640, 480, pf::plain(red));
    const Case cases[] = {
        {"a PNG", "png", "album.png", pf::png(300, 300, pf::plain(red)), &red, nullptr},
        {"a JPEG, its name in capitals", "jpg", "Album.JPG", pf::jpeg(400, 300, pf::plain(blue)), &blue, nullptr},
        {"a PNG cut short", "cut", "album.png", big_png.substr(0, big_png.size() / 2), nullptr,
         "album art album.png cannot be shown: a damaged PNG file"},
        {"garbage under the name", "garbage", "album.jpg", std::string(5000, '\x5a'), nullptr,
         "album art album.jpg cannot be shown: neither a PNG nor a JPEG file"},
        {"a picture too large", "huge", "album.png", pf::png(5000, 8, pf::plain(red)), nullptr,
         "album art album.png cannot be shown: 5000 x 8 pixels, larger than 4096 x 4096"},
        {"no picture", "none", "", "", nullptr, nullptr},
        {"a folder by the name", "folder", "", "", nullptr, nullptr},
    };
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i) write_song(root / cases[i].folder, i, cases[i].file, cases[i].bytes);
    fs::create_directories(root / "folder" / "album.png");
    game::Options o;
    o.song_dirs = {songs.path};
    {
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        open_list(fx);
        for (int i = 0; i < n; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            show_row(fx, i);
            const Thumb t = thumb_of(fx, i);
            if (c.colour) {
                ASSERT_TRUE(t.picture);
                EXPECT_FALSE(t.sleeve);
                EXPECT_EQ(t.picture->w, thumb_px);
                EXPECT_EQ(t.picture->h, thumb_px);
                const rt::gfx::Image& img = *t.picture->picture;
                ASSERT_EQ(img.width, game::library::thumbnail_read_px) << "scaled once, to the thumbnail's size";
                ASSERT_EQ(img.height, game::library::thumbnail_read_px);
                const std::uint8_t* p = &img.rgba[(static_cast<size_t>(img.height / 2) * img.width + img.width / 2) * 4];
                EXPECT_NEAR(p[0], c.colour->r, 8);
                EXPECT_NEAR(p[1], c.colour->g, 8);
                EXPECT_NEAR(p[2], c.colour->b, 8);
            } else {
                EXPECT_FALSE(t.picture);
                EXPECT_TRUE(t.sleeve);
            }
        }
        const std::string log = log_of(storage.path);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string dir = (root / c.folder).string();
            if (c.logged) EXPECT_NE(log.find(dir + ": " + c.logged), std::string::npos) << log;
            else EXPECT_EQ(log.find(dir + ":"), std::string::npos) << log;
        }
        // Each line is stored once: the list running on, and scrolled back over them, stores nothing more.
        const int stores = fx.count_lines("\"name\":\"songs_log.txt\"");
        EXPECT_GE(stores, 1);
        for (int i = n - 1; i >= 0; --i) show_row(fx, i);
        fx.run(30);
        EXPECT_EQ(fx.count_lines("\"name\":\"songs_log.txt\""), stores);
    }
    // The next start keeps the lines (its search changes nothing) until the picture is mended.
    {
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        EXPECT_NE(log_of(storage.path).find((root / "cut").string() + ": album art"), std::string::npos);
        library_test::write_file(root / "cut" / "album.png", pf::png(50, 50, pf::plain(blue)));
        open_list(fx);
        show_row(fx, 2);
        ASSERT_TRUE(thumb_of(fx, 2).picture);
        show_row(fx, 3);
        const std::string log = log_of(storage.path);
        EXPECT_EQ(log.find((root / "cut").string() + ":"), std::string::npos) << log;
        EXPECT_NE(log.find((root / "garbage").string() + ": album art"), std::string::npos) << log;
    }
}

TEST(AlbumArt, ALongListReadsOnlyTheRowsNearTheDisplayAndKeepsABoundedCache) {
    testing_support::TempDir songs, storage;
    constexpr int folders = 300;
    const std::string art = pf::png(64, 64, pf::plain(red));
    for (int i = 0; i < folders; ++i) write_song(fs::path(songs.path) / ("s" + std::to_string(i)), i, "album.png", art);
    game::Options o;
    o.song_dirs = {songs.path};
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    open_list(fx);
    game::library::AlbumArt& cache = *library_of(fx).rows().art;
    // Without a thread of its own (a headless run, the page) a frame reads one picture at most.
    EXPECT_LE(cache.reads(), 1);
    fx.run(40);
    // At the top of the list two rows stand on the display (the second's top just above the back
    // button's band): they and the four below them.
    const long beyond = static_cast<long>(game::library::art_rows_beyond);
    EXPECT_EQ(cache.reads(), 2 + beyond);
    // The middle of the list and its end: each reads its rows and those either side, no more.
    const double room_h = fx.world->room().height;
    for (double y : {room_h / 2, room_h - 960}) {
        const long before = cache.reads();
        fx.world->view().y = y;
        fx.run(40);
        EXPECT_GT(cache.reads(), before) << y;
        EXPECT_LE(cache.reads() - before, 7 + 2 * beyond) << y;
        EXPECT_LE(cache.cached(), game::library::thumbnails_kept);
    }
    EXPECT_LT(cache.reads(), folders / 5);
    // Back to the middle: its rows are still kept, nothing is read again.
    const long before = cache.reads();
    fx.world->view().y = room_h / 2;
    fx.run(10);
    EXPECT_EQ(cache.reads(), before);
}

TEST(AlbumArt, TheLoadingScreenShowsTheArtLarger) {
    testing_support::TempDir songs, storage;
    write_song(fs::path(songs.path) / "with", 0, "album.jpg", pf::jpeg(500, 500, pf::plain(blue)));
    write_song(fs::path(songs.path) / "without", 1);
    for (const char* folder : {"with", "without"}) {
        SCOPED_TRACE(folder);
        game::Options o;
        o.song_dir = (fs::path(songs.path) / folder).string();
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        fx.run(20);
        ASSERT_EQ(fx.room(), "room_lagu_impor");
        fx.renderer->clear();
        fx.frame();
        if (std::string(folder) == "without") {
            EXPECT_TRUE(fx.renderer->pictures.empty());
            continue;
        }
        ASSERT_EQ(fx.renderer->pictures.size(), 1u);
        const rt::gfx::PictureDraw& p = fx.renderer->pictures.front();
        EXPECT_EQ(p.picture->width, game::library::loading_art_read_px);
        // In the overlay's space, stretched to twice its height: square on the display.
        EXPECT_EQ(p.w, 2 * p.h);
        EXPECT_GT(p.w, thumb_px);
    }
}

// In a window the art is read on a thread of its own: what is wanted arrives while the game goes
// on asking, and a window's worth of rows scrolled through leaves no more than the cache's bound.
TEST(AlbumArt, AReadingThreadReadsWhatIsWantedAndTheCacheStaysBounded) {
    testing_support::TempDir songs;
    constexpr int folders = 24;
    std::vector<std::string> dirs;
    for (int i = 0; i < folders; ++i) {
        const fs::path dir = fs::path(songs.path) / ("s" + std::to_string(i));
        write_song(dir, i, i % 3 == 2 ? "album.png" : "album.jpg",
                   i % 3 == 2 ? std::string("broken") : pf::jpeg(120, 90, pf::plain(blue)));
        dirs.push_back(dir.string());
    }
    game::library::AlbumArt art(true, 32, 8);
    const auto wait_for = [&](const std::vector<std::string>& wanted) {
        // A bound on the wait, so that a thread that never answers fails the test instead of hanging it.
        for (int tries = 0; tries < 5000; ++tries) {
            art.want(wanted);
            bool all = true;
            for (const std::string& d : wanted) all = all && art.known(d);
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    for (int from = 0; from + 4 <= folders; from += 4) {
        const std::vector<std::string> wanted(dirs.begin() + from, dirs.begin() + from + 4);
        ASSERT_TRUE(wait_for(wanted)) << from;
        for (int i = from; i < from + 4; ++i) {
            const auto picture = art.picture(dirs[static_cast<size_t>(i)]);
            if (i % 3 == 2) {
                EXPECT_FALSE(picture) << i;
            } else {
                ASSERT_TRUE(picture) << i;
                EXPECT_EQ(picture->width, 32);
            }
        }
        EXPECT_LE(art.cached(), 8u);
    }
    EXPECT_EQ(art.reads(), folders) << "each folder read once";
    const auto reads = art.take_reads();
    ASSERT_EQ(reads.size(), static_cast<size_t>(folders));
    int problems = 0;
    for (const auto& r : reads) problems += !r.problem.empty();
    EXPECT_EQ(problems, folders / 3);
}

}  // namespace
