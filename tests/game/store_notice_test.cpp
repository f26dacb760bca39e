// A store that fails is told to the player: on the results screen for a new best (and on the song
// list it leads to), on the settings screen for a setting, in the storage's words for what went
// wrong; the game plays on with the value in memory. The faults are real: a read-only mount and a
// full one (a small tmpfs), where this machine allows mounting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/fault_folders.hpp"
#include "game/menus/menu_layout.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/gfx/image.hpp"
#include "../scenarios/harness.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

bool drawn(GameFixture& fx, const std::string& text) {
    for (const auto& t : fx.renderer->texts)
        if (t.text == text) return true;
    return false;
}

// Ends MUSIC 3 with a new best: its results room starts, and stores at once.
void finish_with_a_new_best(GameFixture& fx, double score) {
    fx.state().song(game::SongId::jalan).score = score;
    fx.enter_room("berakhir_halvik");
    fx.frame();
}

TEST(StoreNotice, ANewBestThatCannotBeStoredIsToldOnTheResultsAndTheSongList) {
    struct Case {
        const char* what;
        bool fill;  // full, else read-only
        int song_folders;  // imported songs' rows on the song list
        const char* said;
        const char* why;  // the song list tells it on two lines beside its back button
    };
    const Case cases[] = {
        {"read-only", false, 0, "Could not save your best score: the storage is read-only", "the storage is read-only"},
        {"full", true, 0, "Could not save your best score: the storage is full", "the storage is full"},
        {"read-only, a list with imported songs", false, 3, "Could not save your best score: the storage is read-only",
         "the storage is read-only"},
    };
    for (const Case& c : cases) {
        testing_support::SmallMount disk(std::string("notice_") + c.what, "64k");
        if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not;
        if (c.fill) {
            std::ofstream fill(disk.path + "/filler", std::ios::binary);
            fill << std::string(256 * 1024, 'x');
        } else {
            ASSERT_TRUE(disk.make_read_only());
        }
        testing_support::TempDir songs;
        library_test::write_song_folders(songs.path, c.song_folders);
        game::Options o;
        if (c.song_folders > 0) o.song_dirs = {songs.path};
        GameFixture fx(o, TAVLORIN_DATA_DIR, disk.path);
        boot_to_menu(fx);
        fx.clear_trace();
        finish_with_a_new_best(fx, 6300);
        fx.run(2);
        EXPECT_TRUE(drawn(fx, c.said)) << c.what;
        EXPECT_EQ(fx.state().song(game::SongId::jalan).best, 6300) << c.what << ": the best lives on in memory";
        EXPECT_EQ(fx.count_lines(R"("ev":"file","op":"error","name":"jalan.ini")"), 1) << c.what;
        // Once the way out shows, so do the badges: the best is not claimed as kept.
        fx.run(70);
        EXPECT_TRUE(drawn(fx, "BEST NOT SAVED")) << c.what;
        EXPECT_FALSE(drawn(fx, "NEW BEST")) << c.what;
        EXPECT_TRUE(drawn(fx, c.said)) << c.what << ": the line that tells why stays";
        fx.enter_room("list_lagu");
        fx.frame();
        EXPECT_TRUE(drawn(fx, "Could not save your best score:")) << c.what << ": and on the song list";
        EXPECT_TRUE(drawn(fx, c.why)) << c.what;
    }
}

TEST(StoreNotice, AStoreThatWorksSaysNothingButNewBest) {
    GameFixture fx;
    boot_to_menu(fx);
    finish_with_a_new_best(fx, 6300);
    fx.run(70);
    for (const auto& t : fx.renderer->texts) {
        EXPECT_EQ(t.text.find("Could not save"), std::string::npos) << t.text;
        EXPECT_NE(t.text, "BEST NOT SAVED");
    }
    EXPECT_TRUE(drawn(fx, "NEW BEST"));
}

TEST(StoreNotice, ASettingThatCannotBeStoredIsToldOnTheSettingsScreen) {
    testing_support::SmallMount disk("notice_settings", "64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not;
    ASSERT_TRUE(disk.make_read_only());
    GameFixture fx({}, TAVLORIN_DATA_DIR, disk.path);
    boot_to_menu(fx);
    fx.enter_room("room_setting");
    fx.frame();
    tap(fx, ml::suara_box_x, ml::suara_box_y);
    fx.run(6);
    EXPECT_EQ(fx.state().suara, 1) << "the setting applies for this run";
    EXPECT_TRUE(drawn(fx, "Could not save your settings: the storage is read-only"));
}

// The whole binary on a read-only storage folder: the results screen's picture carries the line
// (red on its dark band, under the way out).
TEST(StoreNotice, TheResultsScreenShowsTheLineInItsPicture) {
    testing_support::SmallMount disk("notice_shot", "64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why_not;
    ASSERT_TRUE(disk.make_read_only());
    scenario::TempFolder out;
    const std::string shot = out.path() + "/results.png";
    const long results = scenario::results_frame("small.ini") + 50;
    ASSERT_GT(results, 500) << "small.ini has its end marker";
    scenario::Outcome played = scenario::run_binary_args(
        {"--headless", "--room", "room_indonesia_pusaka", "--autoplay", "--frames", std::to_string(results + 10),
         "--data", TAVLORIN_DATA_DIR, "--storage", disk.path, "--screenshot", std::to_string(results) + ":" + shot});
    if (played.exit_code == 1 && played.errors.find("offscreen GL context") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL here";
    ASSERT_EQ(played.exit_code, 0) << played.errors;
    EXPECT_NE(played.errors.find("cannot store pusaka.ini"), std::string::npos) << played.errors;
    rt::gfx::Image image;
    std::string error;
    ASSERT_TRUE(rt::gfx::load_image(shot, image, error)) << error;
    // Red text on the dark band: count strongly red pixels in the band's rows.
    int red = 0;
    for (int y = 792; y < 824; ++y)
        for (int x = 60; x < 580; ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            if (p[0] > 150 && p[1] < 80 && p[2] < 80) ++red;
        }
    EXPECT_GT(red, 200) << "the line is drawn under the way out";
}

}  // namespace
