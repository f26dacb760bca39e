// The play options (strict mode, smooth motion): read from their file, turned over on the settings
// screen and stored there.
#include "game/menus/menu_layout.hpp"
#include "game/settings/settings.hpp"
#include "menus_support.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

// The first test boots the game with different contents of play.ini and checks the two options in
// memory. The second taps the boxes on the settings screen and follows each change into memory,
// the file and the drawn labels. Its steps build on one another: the smooth tap relies on strict
// already being on.
TEST(PlayOptions, ReadFromTheirFileAndDefaultsOtherwise) {
    struct Case {
        const char* what;
        const char* text;  // null: no file
        bool strict, smooth;
    };
    const Case cases[] = {
        {"no file: strict off, smooth on", nullptr, false, true},
        {"both set", "[save1]\nstrict=true\nsmooth=false\n", true, false},
        {"another spelling leaves the default", "[save1]\nstrict=TRUE\nsmooth=0\n", false, true},
        {"garbage", "\x01\x02[[[\n=\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        // The file has to exist before the boot, which is when the options are loaded.
        if (c.text) write_file(fx, "play.ini", c.text);
        boot_to_menu(fx);
        EXPECT_EQ(fx.game.play.strict, c.strict);
        EXPECT_EQ(fx.game.play.smooth, c.smooth);
    }
}

TEST(PlayOptions, ATapTurnsTheOptionOverFourFramesLaterAndStoresIt) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.enter_room("room_setting");
    fx.frame();
    tap(fx, ml::option_box_x, ml::strict_box_y);
    fx.run(3);
    EXPECT_FALSE(fx.game.play.strict);
    // Three frames after the tap neither the option nor the file may have changed; the fourth
    // frame does both.
    EXPECT_EQ(fx.count_lines("\"name\":\"play.ini\""), 0);
    fx.run(2);
    EXPECT_TRUE(fx.game.play.strict);
    EXPECT_EQ(fx.count_lines("\"name\":\"play.ini\""), 1);
    EXPECT_EQ(read_file(fx, "play.ini").read_string("save1", "strict", ""), "true");
    // Smooth was not tapped, yet it is in the file with its default, so one store writes both
    // options.
    EXPECT_EQ(read_file(fx, "play.ini").read_string("save1", "smooth", ""), "true");

    tap(fx, ml::option_box_x, ml::smooth_box_y);
    fx.run(6);
    EXPECT_FALSE(fx.game.play.smooth);
    EXPECT_EQ(read_file(fx, "play.ini").read_string("save1", "smooth", ""), "false");
    // The two labels are told apart by their height, so ON beside smooth and OFF beside strict
    // would not pass.
    bool shows_on = false, shows_off = false;
    for (const auto& t : fx.renderer->texts) {
        if (t.x == ml::option_box_x + 30 && t.y == ml::strict_box_y - 16 && t.text == "ON") shows_on = true;
        if (t.x == ml::option_box_x + 30 && t.y == ml::smooth_box_y - 16 && t.text == "OFF") shows_off = true;
    }
    EXPECT_TRUE(shows_on && shows_off);
}

}  // namespace
