// The settings screen as a player meets it: taps applied 4 frames later, the checkboxes and their
// labels, the radio group, and the files holding what the screen shows.
#include "game/menus/menu_layout.hpp"
#include "game/settings/settings.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

// Taps go through the real input path, and the results are checked in the game state, the
// instances, the drawn texts and the stored files. A tap is applied 4 frames after the finger
// comes up, so the tests count frames exactly and an additional frame anywhere would shift them.
// Most tests open the screen with this helper; those that need other starting values set them
// between the boot and entering the room.
void open_settings(GameFixture& fx) {
    boot_to_menu(fx);
    fx.enter_room("room_setting");
    fx.frame();
}

// The finger comes up (and the tap lands) in the frame this returns after.
void tap_settings(GameFixture& fx, double x, double y) { tap(fx, x, y); }

// All texts at the spot are joined, so an old label left under a new one reads as ONOFF and fails,
// and a missing label reads as empty.
std::string text_at(GameFixture& fx, double x, double y) {
    std::string found;
    for (const auto& t : fx.renderer->texts)
        if (t.x == x && t.y == y) found += t.text;
    return found;
}

std::vector<std::string> radio_sprites(GameFixture& fx) {
    std::vector<std::string> out;
    for (const char* r : {"cm1", "cm2", "cm3", "cm4", "cm5"}) out.push_back(only(fx, r).sprite);
    return out;
}

// The fallback word tells a key that was never written from one stored as false.
std::vector<std::string> stored_distances(GameFixture& fx) {
    rt::IniFile f = read_file(fx, "jarak.ini");
    std::vector<std::string> out;
    for (const auto& d : game::settings::distances) out.push_back(f.read_string("save1", d.key, "absent"));
    return out;
}

// The values come in the order of the distances table, the same order as the stored keys above, so
// both lists can be compared with one expectation.
std::vector<double> distance_globals(GameFixture& fx) {
    std::vector<double> out;
    for (const auto& d : game::settings::distances) out.push_back(fx.state().*(d.member));
    return out;
}

TEST(SettingsScreen, DrawsItsTextsInBlack) {
    GameFixture fx;
    open_settings(fx);
    const std::pair<std::pair<double, double>, const char*> texts[] = {
        {{64, 102}, "On/Off Effect Failed"}, {{64, 227}, "Add Distance Camera"}, {{64, 273}, "1 CM"},
        {{192, 273}, "2 CM"}, {{320, 273}, "3 CM"}, {{440, 273}, "4 CM"}, {{554, 273}, "5 CM"},
        {{64, 431}, "On/Off Vibrate"}};
    for (const auto& [at, text] : texts) {
        // Counting instead of searching also catches a text drawn twice at the same place.
        int found = 0;
        for (const auto& t : fx.renderer->texts)
            if (t.x == at.first && t.y == at.second && t.text == text && t.colour == 0 && t.font == "font2") ++found;
        EXPECT_EQ(found, 1) << text;
    }
}

TEST(SettingsScreen, OpensShowingTheSettingsFromTheFirstFrame) {
    struct Case {
        double suara, getar;
        const char *suara_box, *suara_label, *getar_box, *getar_label;
    };
    const Case cases[] = {
        {1, 0, "kotak_betul", "ON", "vibrate_off", "OFF"},
        {0, 1, "kotak", "OFF", "vibrate_on", "ON"},
        {0, 0, "kotak", "OFF", "vibrate_off", "OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("miss effect ") + c.suara_label + ", vibration " + c.getar_label);
        GameFixture fx;
        boot_to_menu(fx);
        // Set after the boot, because the menu's setting_read finds no files and would turn both
        // settings off again.
        fx.state().suara = c.suara;
        fx.state().getar = c.getar;
        fx.enter_room("room_setting");
        fx.frame();  // the first frame of the screen
        EXPECT_EQ(fx.count(c.suara_box), 1);
        EXPECT_EQ(fx.count(c.getar_box), 1);
        EXPECT_EQ(text_at(fx, ml::suara_label_x, ml::suara_label_y), c.suara_label);
        EXPECT_EQ(text_at(fx, ml::getar_label_x, ml::getar_label_y), c.getar_label);
        // This covers each ON and OFF on the screen, also those of the other options, not just the
        // two labels checked above.
        for (const auto& t : fx.renderer->texts)
            if (t.text == "ON" || t.text == "OFF") {
                EXPECT_EQ(t.colour, 255);
                EXPECT_EQ(t.font, "font5");
            }
        EXPECT_EQ(fx.count_lines("\"ev\":\"file\""), 0);  // opening the screen stores nothing
    }
}

struct Checkbox {
    const char* what;
    double x, y;
    // A pointer to the member lets one test body read whichever setting the row is about.
    double game::GameState::*global;
    const char *file, *key, *off_box, *on_box, *off_label, *on_label;
    double label_x, label_y;
};
// Both rows start from off, since a fresh storage folder has no settings files; the test relies on
// that for its first checks.
const Checkbox checkboxes[] = {
    {"miss effect", ml::suara_box_x, ml::suara_box_y, &game::GameState::suara, "setting.ini", "global.suara", "kotak",
     "kotak_betul", "off_kotak", "on_kotak", ml::suara_label_x, ml::suara_label_y},
    {"vibration", ml::getar_box_x, ml::getar_box_y, &game::GameState::getar, "vibrate.ini", "global.vibrate",
     "vibrate_off", "vibrate_on", "off_vibrate", "on_vibrate", ml::getar_label_x, ml::getar_label_y},
};

TEST(SettingsScreen, ACheckboxChangesFourFramesAfterTheTapAndStoresAtOnce) {
    for (const Checkbox& c : checkboxes) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        open_settings(fx);
        // Clearing the trace makes the count of exactly one write below refer to this tap alone.
        fx.clear_trace();
        tap_settings(fx, c.x, c.y);  // lands in this frame; 4 frames to go
        // The frame of the tap counts as 0, so frames 1 to 3 must still show the old state in
        // memory, in the box and in the label.
        for (int i = 1; i <= 3; ++i) {
            fx.frame();
            EXPECT_EQ(fx.state().*(c.global), 0) << "frame " << i << " after the tap";
            EXPECT_EQ(fx.count(c.off_box), 1);
            EXPECT_EQ(text_at(fx, c.label_x, c.label_y), "OFF");
        }
        fx.frame();
        EXPECT_EQ(fx.state().*(c.global), 1);
        EXPECT_EQ(fx.count(c.on_box), 1);
        // The label is an instance of its own that is swapped together with the box, so both are
        // checked.
        EXPECT_EQ(fx.count(c.on_label), 1);
        EXPECT_EQ(text_at(fx, c.label_x, c.label_y), "ON");
        EXPECT_EQ(read_file(fx, c.file).read_string("save1", c.key, "absent"), "true");
        EXPECT_EQ(fx.count_lines(std::string("\"op\":\"write\",\"name\":\"") + c.file + "\""), 1);

        // And back off, the same way.
        tap_settings(fx, c.x, c.y);
        // The count of 4 applies to switching off as well: three frames with the old value, then
        // the change.
        fx.run(3);
        EXPECT_EQ(fx.state().*(c.global), 1);
        fx.frame();
        EXPECT_EQ(fx.state().*(c.global), 0);
        EXPECT_EQ(fx.count(c.off_box), 1);
        EXPECT_EQ(fx.count(c.off_label), 1);
        EXPECT_EQ(text_at(fx, c.label_x, c.label_y), "OFF");
        EXPECT_EQ(read_file(fx, c.file).read_string("save1", c.key, "absent"), "false");
    }
}

// If the first tap lands at frame T, the second lands at T + 2. Two separate counts would switch
// on at T + 4 and off again at T + 6; a restarted count gives a single change at T + 6.
TEST(SettingsScreen, ASecondTapWithinTheDelayRestartsTheCount) {
    GameFixture fx;
    open_settings(fx);
    fx.clear_trace();
    tap_settings(fx, ml::suara_box_x, ml::suara_box_y);
    tap_settings(fx, ml::suara_box_x, ml::suara_box_y);  // lands 2 frames after the first
    // This reaches T + 5, one frame past the point where the first tap alone would have been
    // applied.
    fx.run(3);
    EXPECT_EQ(fx.state().suara, 0);  // the first tap's 4 frames have passed, nothing happened
    fx.frame();
    EXPECT_EQ(fx.state().suara, 1);
    // Ten more frames would bring out a second change still waiting, and the single file line
    // confirms there was none.
    fx.run(10);
    EXPECT_EQ(fx.state().suara, 1);  // one change only
    EXPECT_EQ(fx.count_lines("\"ev\":\"file\""), 1);
}

TEST(SettingsScreen, LeavingBeforeTheDelayDropsTheTap) {
    GameFixture fx;
    open_settings(fx);
    fx.clear_trace();
    tap_settings(fx, ml::suara_box_x, ml::suara_box_y);
    fx.key_down(rt::key::backspace);
    fx.frame();
    ASSERT_EQ(fx.room(), "menu");
    // More than the 4 frames pass in the menu, so a change that outlived the screen would show up
    // here.
    fx.run(10);
    EXPECT_EQ(fx.state().suara, 0);
    EXPECT_EQ(fx.count_lines("\"ev\":\"file\""), 0);
}

TEST(SettingsRadios, SelectOneClearAllAndTheFileHoldsWhatTheScreenShows) {
    GameFixture fx;
    open_settings(fx);
    const std::string off = "sprite21", on = "sprite22";
    struct Step {
        const char* what;
        int tap;  // which radio, 1 to 5
        std::vector<double> globals;
    };
    // The steps share one fixture and each starts from the choice the one before left, so their
    // order matters. Tapping the chosen radio again, as in the fourth step, leaves no distance
    // chosen.
    const Step steps[] = {
        {"cm1 selects distance 1", 1, {1, 0, 0, 0, 0}},
        {"cm3 takes over from cm1", 3, {0, 0, 1, 0, 0}},
        {"cm5", 5, {0, 0, 0, 0, 1}},
        {"cm5 again clears the choice", 5, {0, 0, 0, 0, 0}},
        {"cm2 from none", 2, {0, 1, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        fx.clear_trace();
        // Steps number the radios from 1 as their names do, while the array of positions starts at
        // 0.
        tap_settings(fx, ml::radio_x[s.tap - 1], ml::radio_y);
        fx.run(3);
        fx.frame();  // applied
        EXPECT_EQ(fx.count_lines("\"name\":\"jarak.ini\""), 1);  // all five keys in one store
        EXPECT_EQ(distance_globals(fx), s.globals);
        fx.frame();  // the other buttons follow in their next step
        std::vector<std::string> sprites, stored;
        // The expected sprites and stored words are derived from the same globals, so a step
        // cannot ask for a screen and a file that disagree.
        for (double g : s.globals) {
            sprites.push_back(g == 1 ? on : off);
            stored.push_back(g == 1 ? "true" : "false");
        }
        EXPECT_EQ(radio_sprites(fx), sprites);
        EXPECT_EQ(stored_distances(fx), stored);
    }
}

// Unlike a second tap on one box, a tap on another radio does not restart the first one's count.
// Each button counts its own 4 frames, so cm1 is applied at T + 4 and cm4 at T + 6.
TEST(SettingsRadios, TwoButtonsTappedCloseTogetherEachApplyOnTime) {
    GameFixture fx;
    open_settings(fx);
    tap_settings(fx, ml::radio_x[0], ml::radio_y);  // cm1 lands at frame T
    tap_settings(fx, ml::radio_x[3], ml::radio_y);  // cm4 lands at T + 2
    fx.run(1);                                        // T + 3
    EXPECT_EQ(distance_globals(fx), (std::vector<double>{0, 0, 0, 0, 0}));
    fx.frame();  // T + 4: cm1
    EXPECT_EQ(distance_globals(fx), (std::vector<double>{1, 0, 0, 0, 0}));
    fx.frame();
    EXPECT_EQ(distance_globals(fx), (std::vector<double>{1, 0, 0, 0, 0}));
    fx.frame();  // T + 6: cm4, the later tap, decides
    EXPECT_EQ(distance_globals(fx), (std::vector<double>{0, 0, 0, 1, 0}));
    // The globals are already right, but the other buttons take on their sprites one step later.
    fx.frame();
    EXPECT_EQ(radio_sprites(fx), (std::vector<std::string>{"sprite21", "sprite21", "sprite21", "sprite22", "sprite21"}));
    EXPECT_EQ(stored_distances(fx), (std::vector<std::string>{"false", "false", "false", "true", "false"}));
}

TEST(SettingsRadios, OpenShowingTheStoredChoice) {
    GameFixture fx;
    // Written before the boot, since the room itself is not what loads the file.
    write_file(fx, "jarak.ini", "[save1]\nglobal.ccm4=true\n");
    boot_to_menu(fx);  // the menu's setting_read loads it
    fx.enter_room("room_setting");
    fx.frame();
    EXPECT_EQ(radio_sprites(fx), (std::vector<std::string>{"sprite21", "sprite21", "sprite21", "sprite22", "sprite21"}));
}

TEST(SettingsScreen, ChangesSurviveARestartOfTheGame) {
    // Declared outside the inner block so that the folder outlives the first game; the second one
    // has to find its files there.
    testing_support::TempDir storage;
    {
        GameFixture fx({}, TAVLORIN_DATA_DIR, storage.path);
        open_settings(fx);
        tap_settings(fx, ml::getar_box_x, ml::getar_box_y);
        tap_settings(fx, ml::radio_x[1], ml::radio_y);
        // The later tap needs 4 frames, so ten are enough for both changes to be applied and
        // stored.
        fx.run(10);
        ASSERT_EQ(fx.state().getar, 1);
        ASSERT_EQ(fx.state().ccm2, 1);
    }
    // The first fixture is gone by now, so these values can only have come from the files.
    GameFixture again({}, TAVLORIN_DATA_DIR, storage.path);
    boot_to_menu(again);
    EXPECT_EQ(again.state().getar, 1);
    // The miss effect was not touched, so it must still be off after the restart.
    EXPECT_EQ(again.state().suara, 0);
    EXPECT_EQ(distance_globals(again), (std::vector<double>{0, 1, 0, 0, 0}));
}

}  // namespace
