// The play options (strict mode, smooth motion): read from their file, turned over on the settings
// screen and stored there.
#include "game/menus/menu_layout.hpp"
#include "game/settings/settings.hpp"
#include "menus_support.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

// Only the exact words true and false are understood. Any other text counts as if the key were
// missing, so smooth=0 leaves smooth on. The case with both keys uses the opposite of each
// default, since otherwise a file that was never read would pass.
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
        // Written before the boot, because the options are read while the game starts.
        if (c.text) write_file(fx, "play.ini", c.text);
        boot_to_menu(fx);
        EXPECT_EQ(fx.game.play.strict, c.strict);
        EXPECT_EQ(fx.game.play.smooth, c.smooth);
    }
}

// A value outside the range is not moved to the nearest end but replaced by the default: 1 and 9
// both give 5, not 2 and 8. The same goes for fractions, words, an empty value and a number too
// large for an int.
TEST(PlayOptions, TheNoteSpeedIsAWholeNumberFromTwoToEightOrTheDefault) {
    struct Case {
        const char* text;  // null: no file
        int speed;
    };
    const Case cases[] = {
        {nullptr, 5},
        {"[save1]\nnote_speed=2\n", 2},
        {"[save1]\nnote_speed=8\n", 8},
        {"[save1]\nnote_speed=6\n", 6},
        {"[save1]\nnote_speed=1\n", 5},
        {"[save1]\nnote_speed=9\n", 5},
        {"[save1]\nnote_speed=-3\n", 5},
        {"[save1]\nnote_speed=5.5\n", 5},
        {"[save1]\nnote_speed=fast\n", 5},
        {"[save1]\nnote_speed=99999999999999999999\n", 5},
        {"[save1]\nnote_speed=\n", 5},
        {"\x01\x02[[[\n=\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        GameFixture fx;
        if (c.text) write_file(fx, "play.ini", c.text);
        boot_to_menu(fx);
        EXPECT_EQ(fx.game.play.note_speed, c.speed);
    }
}

// The - and + beside the note speed step it four frames after the tap, within 2 to 8, and store
// it; a step past either end changes and stores nothing.
TEST(PlayOptions, MinusAndPlusStepTheNoteSpeedAndStoreIt) {
    struct Case {
        const char* what;
        int from;
        double tap_x;
        int to;
    };
    const Case cases[] = {
        {"plus", 5, ml::note_speed_up_x, 6},
        {"minus", 5, ml::note_speed_down_x, 4},
        {"plus at the top", 8, ml::note_speed_up_x, 8},
        {"minus at the bottom", 2, ml::note_speed_down_x, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        // The style has to be timed, or the screen would have no - and + to tap. strict=true
        // differs from its default, so a store that wrote defaults for the other options would be
        // caught.
        write_file(fx, "play.ini", "[save1]\nstyle=timed\nstrict=true\nnote_speed=" + std::to_string(c.from) + "\n");
        boot_to_menu(fx);
        fx.enter_room("room_setting");
        fx.frame();
        // Starting the game may already have left lines about this file in the trace, so the
        // stores are counted from here on.
        const int stores = fx.count_lines("\"name\":\"play.ini\"");
        tap(fx, c.tap_x, ml::note_speed_y);
        // Three frames are too few for the step and two more take it past the fourth, so the two
        // checks enclose the delay.
        fx.run(3);
        EXPECT_EQ(fx.game.play.note_speed, c.from) << "not before four frames";
        fx.run(2);
        EXPECT_EQ(fx.game.play.note_speed, c.to);
        // At 8 and at 2 the step leads nowhere, and then the file must not be written again.
        EXPECT_EQ(fx.count_lines("\"name\":\"play.ini\"") - stores, c.to == c.from ? 0 : 1);
        // When nothing was stored this reads the text written at the start, which already holds
        // the expected speed.
        const rt::IniFile stored = read_file(fx, "play.ini");
        EXPECT_EQ(stored.read_string("save1", "note_speed", ""), std::to_string(c.to));
        EXPECT_EQ(stored.read_string("save1", "strict", ""), "true") << "the other options are kept";
        bool shown = false;
        // Looked up by column as well as by text, since the same digit could stand elsewhere on
        // the screen.
        for (const auto& t : fx.renderer->texts)
            shown = shown || (t.x == ml::note_speed_value_x && t.text == std::to_string(c.to));
        EXPECT_TRUE(shown) << "the screen shows the speed";
    }
}

// The note speed's row (its caption, - and +) is on the settings screen in TIMED only; in CLASSIC
// the screen holds what it always did, and a tap where + would be changes nothing.
TEST(PlayOptions, TheNoteSpeedRowIsOnTheSettingsScreenInTimedOnly) {
    struct Case {
        const char* style;
        bool shown;
    };
    const Case cases[] = {{"classic", false}, {"timed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        GameFixture fx;
        write_file(fx, "play.ini", std::string("[save1]\nstyle=") + c.style + "\nnote_speed=5\n");
        boot_to_menu(fx);
        fx.enter_room("room_setting");
        fx.frame();
        EXPECT_EQ(fx.count("note_speed_down"), c.shown ? 1 : 0);
        EXPECT_EQ(fx.count("note_speed_up"), c.shown ? 1 : 0);
        bool caption = false;
        for (const auto& t : fx.renderer->texts) caption = caption || t.text == "Note Speed (TIMED)";
        EXPECT_EQ(caption, c.shown);
        // The same tap is made in both styles. In classic there is no button under it and the
        // speed stays 5, while in timed it becomes 6 once the four frames have passed.
        tap(fx, ml::note_speed_up_x, ml::note_speed_y);
        fx.run(5);
        EXPECT_EQ(fx.game.play.note_speed, c.shown ? 6 : 5);
    }
}

// No file is written first, so the options start from their defaults, strict off and smooth on,
// and the first tap has to create the file.
TEST(PlayOptions, ATapTurnsTheOptionOverFourFramesLaterAndStoresIt) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.enter_room("room_setting");
    fx.frame();
    tap(fx, ml::option_box_x, ml::strict_box_y);
    fx.run(3);
    EXPECT_FALSE(fx.game.play.strict);
    // Nothing may be stored while the change is still waiting, and starting without a file must
    // not have written one either.
    EXPECT_EQ(fx.count_lines("\"name\":\"play.ini\""), 0);
    fx.run(2);
    EXPECT_TRUE(fx.game.play.strict);
    EXPECT_EQ(fx.count_lines("\"name\":\"play.ini\""), 1);
    EXPECT_EQ(read_file(fx, "play.ini").read_string("save1", "strict", ""), "true");
    // A store writes all the options and not just the one that was tapped, so smooth is in the
    // file with its default value.
    EXPECT_EQ(read_file(fx, "play.ini").read_string("save1", "smooth", ""), "true");

    tap(fx, ml::option_box_x, ml::smooth_box_y);
    fx.run(6);
    EXPECT_FALSE(fx.game.play.smooth);
    EXPECT_EQ(read_file(fx, "play.ini").read_string("save1", "smooth", ""), "false");
    // Both labels are matched with their own row. With strict now on and smooth off, labels that
    // were swapped or read the same option would fail.
    bool shows_on = false, shows_off = false;
    for (const auto& t : fx.renderer->texts) {
        if (t.x == ml::option_box_x + 30 && t.y == ml::strict_box_y - 16 && t.text == "ON") shows_on = true;
        if (t.x == ml::option_box_x + 30 && t.y == ml::smooth_box_y - 16 && t.text == "OFF") shows_off = true;
    }
    EXPECT_TRUE(shows_on && shows_off);
}

}  // namespace
