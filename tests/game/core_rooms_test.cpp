// The game's spine as a player meets it: the boot, the song rooms' setup, the song list's reset,
// the touch regions of the play screen and the fade into the last song.
#include <gtest/gtest.h>

#include <algorithm>

#include "../scenarios/harness.hpp"
#include "../support/game_fixture.hpp"
#include "game/core/rooms.hpp"
#include "game/core/song_table.hpp"
#include "runtime/gfx/recording_renderer.hpp"
#include "runtime/keys.hpp"

namespace {

using scenario::Json;
using testing_support::GameFixture;

TEST(CoreBoot, GlobalsHaveTheirBootValuesAndTheMenuComesOnTheFifthFrame) {
    scenario::Scenario s;
    s.frames = 7;
    // One dump on each side of the room change: frame 4 is still in the boot room, frame 5 is in
    // the menu.
    s.dumps = {4, 5};
    scenario::Outcome out = scenario::run_in_process(s);
    ASSERT_EQ(out.exit_code, 0) << out.errors;
    const Json* before = out.dump_at(4);
    const Json* after = out.dump_at(5);
    ASSERT_TRUE(before && after) << out.trace_text();
    EXPECT_EQ((*before)["room"].str(), "running_variabel");
    EXPECT_EQ((*after)["room"].str(), "menu");
    // Both lists are read from the frame 4 dump, so the values come from the boot and cannot have
    // been set by the menu.
    for (const char* unlock : {"laguhalvik", "lagumervon", "lagutirel", "lagubagimunegri", "lagusatunusa",
                               "lagupancasila", "lagubukadikit"})
        EXPECT_EQ(scenario::global(*before, unlock)->num(-1), 1) << unlock;
    for (const char* zero : {"combo", "combo_ke20", "dapat", "tinggal", "jalan", "suara", "getar", "ccm3",
                             "scorepusaka", "scorekotak", "tinggicinta", "bisapusaka", "bisakotak"})
        EXPECT_EQ(scenario::global(*before, zero)->num(-1), 0) << zero;
}

// What every song room does when it starts, for each of the five songs.
TEST(CoreSongRoom, SetupMarksTheSongClearsTheRunAndSetsEverySongGain) {
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        GameFixture fx;
        fx.frame();
        // Leftovers of an earlier run that the room must clear.
        for (const game::SongEntry& e : game::song_table) fx.state().row(e).active = 1;
        fx.state().row(song).score = 500;
        fx.state().combo = fx.state().dapat = fx.state().tinggal = 9;
        fx.state().jalan = 1;
        fx.clear_trace();
        fx.enter_room(song.song_room);

        for (const game::SongEntry& e : game::song_table) {
            EXPECT_EQ(fx.state().row(e).active, &e == &song ? 1 : 0) << song.key << " / " << e.key;
            EXPECT_EQ(fx.state().row(e).score, 0) << e.key;
        }
        EXPECT_EQ(fx.state().combo, 0);
        EXPECT_EQ(fx.state().dapat, 0);
        EXPECT_EQ(fx.state().tinggal, 0);
        EXPECT_EQ(fx.state().jalan, 0);

        std::vector<std::string> gains = fx.lines_with("\"op\":\"gain\"");
        for (const std::string& l : gains) EXPECT_NE(l.find("\"value\":1}"), std::string::npos) << l;
        // Every song sound, and the charted part of the song about to play.
        EXPECT_EQ(gains.size(), game::song_sounds.size() + 1) << song.key;
        for (const char* s : game::song_sounds)
            EXPECT_EQ(fx.count_lines(std::string("\"op\":\"gain\",\"sound\":\"") + s + "\""), 1) << s;
        EXPECT_EQ(fx.count_lines("\"op\":\"gain\",\"sound\":\"" + game::charted_sound(song) + "\""), 1) << song.key;
        EXPECT_EQ(fx.count_lines("\"sound\":\"bg_sound\""), 0) << "the menu music is no song sound";
    }
}

TEST(CoreSongRoom, RegistersTheTenRegionsOnceEvenWhenEnteredAgain) {
    GameFixture fx;
    fx.frame();
    fx.enter_room("room_halvik");
    fx.run(3);
    fx.enter_room("room_halvik");
    const auto& regions = fx.world->touch_regions();
    // Must stop the test on a mismatch, because the loop below uses the same index for
    // play_regions and keys. Regions added again by the second entry would show here as a larger
    // size.
    ASSERT_EQ(regions.size(), game::play_regions.size());
    // Lanes and share links first, the pause menu's three after the flags are set.
    const int keys[] = {65, 83, 68, 70, 71, 89, 84, 90, 88, 67};
    // The order counts too: the same ten regions registered in another order would fail.
    for (size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i].key, keys[i]) << game::play_regions[i].name;
        EXPECT_EQ(regions[i].left, game::play_regions[i].region.left);
        EXPECT_EQ(regions[i].height, game::play_regions[i].region.height);
    }
}

// A touch where two regions overlap presses both keys: during play only the lanes answer.
TEST(CoreSongRoom, ATouchInTwoRegionsPressesBothKeys) {
    struct Case {
        double x, y;
        const char* pressed_tab;
        bool clears_orange;  // T, the orange clearing key
    };
    // The first point lies in the blue lane's region and in T's, the second in the green lane's
    // and in Z's.
    const Case cases[] = {{460, 700, "obj_tab_blue2", true}, {155, 555, "obj_tab_green2", false}};
    for (const Case& c : cases) {
        GameFixture fx;
        fx.frame();
        fx.enter_room("room_halvik");
        fx.run(330);
        // An orange note lying on the released orange tab.
        rt::Instance* orange_tab = fx.first("obj_tab_orange");
        ASSERT_NE(orange_tab, nullptr);
        rt::Instance& note = fx.world->create("obj_orange", orange_tab->x, orange_tab->y);
        // Kept by value, since the next frame may destroy the note and leave the reference
        // dangling. find() then gives null for the id.
        rt::InstanceId note_id = note.id;
        fx.touch_down(0, c.x, c.y);
        fx.frame();
        EXPECT_EQ(fx.count(c.pressed_tab), 1) << c.x << "," << c.y;
        // The orange note is laid in both cases. In the second it has to survive, which shows that
        // the touch there does not press T.
        EXPECT_EQ(fx.world->find(note_id) == nullptr, c.clears_orange) << c.x << "," << c.y;
        EXPECT_EQ(fx.room(), "room_halvik") << "Z means nothing until the game is paused";
        fx.touch_up(0, c.x, c.y);
        fx.frame();
        EXPECT_EQ(fx.count(c.pressed_tab), 0);
        EXPECT_EQ(fx.room(), "room_halvik");
    }
}

TEST(CoreSongList, EnteringTheListResetsTheRunButKeepsTheActiveSong) {
    GameFixture fx;
    fx.frame();
    fx.enter_room("room_mervon");
    fx.run(5);
    fx.state().song(game::SongId::mimpi).score = 4200;
    fx.state().combo = 7;
    fx.state().dapat = 12;
    fx.state().tinggal = 3;
    fx.state().jalan = 1;
    fx.clear_trace();
    fx.enter_room("list_lagu");
    EXPECT_EQ(fx.state().song(game::SongId::mimpi).score, 0);
    EXPECT_EQ(fx.state().combo, 0);
    EXPECT_EQ(fx.state().dapat, 0);
    EXPECT_EQ(fx.state().tinggal, 0);
    EXPECT_EQ(fx.state().jalan, 1) << "the list leaves the pause flag alone";
    EXPECT_EQ(fx.state().song(game::SongId::mimpi).active, 1) << "the song played last stays the active one";
    // Every song sound, and the charted part of the song played last.
    EXPECT_EQ(fx.count_lines("\"op\":\"gain\""), static_cast<int>(game::song_sounds.size()) + 1);
    EXPECT_EQ(fx.count_lines("\"op\":\"gain\",\"sound\":\"mervon_mimpi_indah_charted\""), 1);
}

TEST(CoreRooms, TheSettingsScreenEndsThreeDMode) {
    GameFixture fx;
    fx.frame();
    fx.enter_room("room_halvik");
    fx.frame();
    ASSERT_TRUE(fx.renderer->in_3d()) << "the camera starts 3D mode";
    // No frame runs after this, so it is the entry itself that must end 3D mode, not a later draw.
    fx.enter_room("room_setting");
    EXPECT_FALSE(fx.renderer->in_3d());
}

TEST(CoreRooms, TheFadeLeadsIntoTheLastSongOnItsHundredAndFirstFrame) {
    GameFixture fx;
    fx.frame();
    fx.enter_room("menu");
    fx.world->create("effec_room", 0, 0);
    // Taken from the world, so the count does not depend on how many frames came before. If
    // created is 10, the fade's first frame is 11, its hundredth is 110, still in the menu, and
    // frame 111 changes the room.
    long created = fx.world->frame_number();  // it lives from the next frame on
    fx.run_until(created + 100);
    EXPECT_EQ(fx.room(), "menu");
    fx.frame();
    EXPECT_EQ(fx.room(), "room_ini_cinta");
}

}  // namespace
