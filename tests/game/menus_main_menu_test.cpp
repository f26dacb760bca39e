// The main menu and the ways between the screens around it, as a player meets them.
#include <functional>

#include "game/menus/menu_layout.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

// The trace is not cleared after the boot, so the count of one loop line covers the start-up as
// well: music started twice on the way to the menu would fail here.
TEST(MainMenu, OpensWithItsControlsAndTheMusic) {
    GameFixture fx;
    boot_to_menu(fx);
    for (const char* kind : {"obj_mulai", "object96", "obj_exit", "obj_cd", "draw_back", "loop_sound"})
        EXPECT_EQ(fx.count(kind), 1) << kind;
    EXPECT_EQ(fx.count_lines(sound_line("loop", "bg_sound")), 1);
    EXPECT_DOUBLE_EQ(only(fx, "obj_mulai").image_speed, 0.1);
    EXPECT_DOUBLE_EQ(only(fx, "obj_cd").image_speed, 0.5);
}

// Every case boots a fresh game and then enters its room explicitly, the menu included, so the
// three screens go through the same steps before their drawing is looked at.
TEST(Backdrops, EachScreenDrawsItsBackdropFirst) {
    struct Case {
        const char* room;
        const char* backdrop_kind;
        const char* background;
    };
    const Case cases[] = {{"menu", "draw_back", "background8"},
                          {"list_lagu", "draw_back_list", "bisa"},
                          {"room_setting", "settings_backdrop", "bg_setting"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        GameFixture fx;
        boot_to_menu(fx);
        fx.enter_room(c.room);
        fx.frame();
        // Drawing goes by depth, highest first: the backdrop stands deeper than everything else.
        const rt::Instance& back = only(fx, c.backdrop_kind);
        std::vector<std::string> kinds = {"object272", "object270"};  // the stars the list lays itself
        // A kind placed twice in the room is listed twice, and its instances are then visited
        // twice: two living ones add 4 to the count below. The repeats do no harm, as the depth
        // check gives the same answer each time.
        for (const rt::Placement& p : fx.world->room().instances) kinds.push_back(p.kind);
        int others = 0;
        for (const std::string& k : kinds)
            if (k != c.backdrop_kind)
                fx.world->each(k, [&](rt::Instance& i) {
                    ++others;
                    // Strictly greater: an instance at the backdrop's own depth fails too, since
                    // depth alone would no longer settle which of the two is drawn first.
                    EXPECT_GT(back.depth, i.depth) << k;
                });
        // Guards the loop above, which would pass without comparing anything if the kinds had no
        // living instances.
        EXPECT_GT(others, 5);
        // The song list's is drawn in parts, around its opaque cards; the others' whole.
        ASSERT_FALSE(fx.renderer->backgrounds.empty());
        if (!fx.renderer->backgrounds[0].part) {
            EXPECT_EQ(fx.renderer->backgrounds.size(), 1u);
        }
        for (const auto& b : fx.renderer->backgrounds) EXPECT_EQ(b.name, c.background);
        // The first piece must start at the view's top left corner, in room coordinates, so a
        // backdrop laid at the room's origin while the view stands elsewhere fails.
        EXPECT_DOUBLE_EQ(fx.renderer->backgrounds[0].x, fx.world->view().x);
        EXPECT_DOUBLE_EQ(fx.renderer->backgrounds[0].y, fx.world->view().y);
    }
}

struct Move {
    const char* what;
    const char* from;  // the room to start in
    // Runs with the starting room already entered and the trace cleared. It must run the frames
    // its input needs, because the checks follow at once.
    std::function<void(GameFixture&)> act;
    const char* to;    // the room reached; null: the game ends
};

// Each row gets its own game, so neither an ended world nor a room left open by one row reaches
// the next.
TEST(ScreenGraph, EveryControlLeadsWhereItSays) {
    const auto press = [](int key) {
        // The key is captured by value because the inner function outlives this call. It runs two
        // frames, down and up, so a release that changed the room again would show as a wrong room
        // or a second room line.
        return [key](GameFixture& fx) {
            fx.key_down(key);
            fx.frame();
            fx.key_up(key);
            fx.frame();
        };
    };
    const auto tap_at = [](double x, double y) { return [x, y](GameFixture& fx) { tap(fx, x, y); }; };
    const auto tap_back = [](GameFixture& fx) {
        // The button's position is in the room but a tap is given on the display, so the view's
        // corner is subtracted: a button at room y 500 under a view at y 100 is tapped at 400.
        rt::Instance& b = only(fx, "back_button");
        tap(fx, b.x - fx.world->view().x, b.y - fx.world->view().y);
    };
    const Move moves[] = {
        {"start button", "menu", tap_at(ml::centre_x, ml::start_y), "list_lagu"},
        {"settings button", "menu", tap_at(ml::centre_x, ml::settings_y), "room_setting"},
        {"exit button", "menu", tap_at(ml::centre_x, ml::exit_y), nullptr},
        {"back key on the song list", "list_lagu", press(rt::key::backspace), "menu"},
        {"back key on the settings screen", "room_setting", press(rt::key::backspace), "menu"},
        {"Escape on a desktop, song list", "list_lagu", press(rt::key::escape), "menu"},
        {"Escape on a desktop, settings", "room_setting", press(rt::key::escape), "menu"},
        {"back button on the song list", "list_lagu", tap_back, "menu"},
        {"back button on the settings screen", "room_setting", tap_back, "menu"},
        {"songs button on the settings screen", "room_setting", tap_at(ml::centre_x, ml::songs_button_y), "list_lagu"},
        {"controls button on the settings screen", "room_setting", tap_at(ml::controls_button_x, ml::controls_button_y),
         "room_controls"},
        {"audio delay button on the settings screen", "room_setting",
         tap_at(ml::calibration_button_x, ml::calibration_button_y), "calibration"},
        {"back button on the controls screen", "room_controls", tap_at(ml::back_dx, ml::back_dy), "room_setting"},
        {"back key on the controls screen", "room_controls", press(rt::key::backspace), "room_setting"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        GameFixture fx;
        boot_to_menu(fx);
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not the names.
        if (std::string(m.from) != "menu") {
            fx.enter_room(m.from);
            fx.frame();
        }
        // Entering the starting room may leave lines of its own; clearing them here makes the
        // single room or quit line below the work of the action alone.
        fx.clear_trace();
        m.act(fx);
        if (m.to) {
            EXPECT_EQ(fx.room(), m.to);
            EXPECT_EQ(fx.count_lines(room_line(m.to)), 1);
            EXPECT_FALSE(fx.world->ended());
        } else {
            EXPECT_TRUE(fx.world->ended());
            EXPECT_EQ(fx.count_lines("\"ev\":\"quit\""), 1);
        }
    }
}

// The music is turned off first so that a menu started afresh would give itself away: its music
// starter would begin the loop again and a new disc would turn at 0.5.
TEST(ScreenGraph, TheBackKeyInTheMenuLeavesItAsItIs) {
    GameFixture fx;
    boot_to_menu(fx);
    tap(fx, ml::centre_x, ml::disc_y);  // the music off
    fx.clear_trace();
    fx.key_down(rt::key::backspace);
    fx.frame();
    EXPECT_EQ(fx.count_lines("\"ev\":\"room\""), 0);
    EXPECT_EQ(fx.count_lines("\"ev\":\"sound\""), 0);
    EXPECT_DOUBLE_EQ(only(fx, "obj_cd").image_speed, 0);
}

// The same key press on the same screen leads to the menu in the desktop rows above; only the
// system passed to the fixture differs.
TEST(ScreenGraph, EscapeOnAPhoneIsNotTheBackKey) {
    GameFixture fx({}, TAVLORIN_DATA_DIR, {}, rt::OsKind::android);
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
    fx.key_down(rt::key::escape);
    fx.frame();
    EXPECT_EQ(fx.room(), "list_lagu");
}

TEST(MusicDisc, EachTapSwitchesTheMusicAndTheTurning) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.clear_trace();
    tap(fx, ml::centre_x, ml::disc_y);
    EXPECT_EQ(fx.count_lines(sound_line("stop", "bg_sound")), 1);
    EXPECT_DOUBLE_EQ(only(fx, "obj_cd").image_speed, 0);
    EXPECT_FALSE(fx.kit->audio->is_playing("bg_sound"));

    fx.clear_trace();
    tap(fx, ml::centre_x, ml::disc_y);
    EXPECT_EQ(fx.count_lines(sound_line("loop", "bg_sound")), 1);
    // Starting must not stop the sound first, so the second tap leaves a loop line and no stop
    // line.
    EXPECT_EQ(fx.count_lines(sound_line("stop", "bg_sound")), 0);
    EXPECT_DOUBLE_EQ(only(fx, "obj_cd").image_speed, 0.5);
    EXPECT_TRUE(fx.kit->audio->is_playing("bg_sound"));
}

// A new disc turns at 0.5 even in silence, so its speed does not tell whether music plays. The tap
// must go by the sound itself: judged by the speed, it would stop the music instead of starting
// it.
TEST(MusicDisc, TurnsWhenCreatedWhileTheMusicIsSilent) {
    GameFixture fx;
    boot_to_menu(fx);
    tap(fx, ml::centre_x, ml::disc_y);  // music off
    fx.clear_trace();
    fx.world->destroy(only(fx, "obj_cd"));
    rt::Instance& disc = fx.world->create("obj_cd", ml::centre_x, ml::disc_y);
    EXPECT_DOUBLE_EQ(disc.image_speed, 0.5);
    fx.frame();
    tap(fx, ml::centre_x, ml::disc_y);  // its first tap starts the music
    EXPECT_EQ(fx.count_lines(sound_line("loop", "bg_sound")), 1);
}

TEST(MenuMusic, ASecondStarterChangesNothingWhileTheMusicPlays) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.clear_trace();
    fx.world->create("loop_sound", 0, 0);
    fx.frame();
    // Nor does coming back to the menu from the settings screen.
    fx.enter_room("room_setting");
    fx.frame();
    fx.key_down(rt::key::backspace);
    fx.frame();
    ASSERT_EQ(fx.room(), "menu");
    // Matches any operation on the music, not just a loop, so a stop followed by a restart would
    // be caught too.
    EXPECT_EQ(fx.count_lines("\"sound\":\"bg_sound\""), 0);
}

TEST(MenuMusic, AStarterCreatedWhileSilentStartsIt) {
    GameFixture fx;
    boot_to_menu(fx);
    tap(fx, ml::centre_x, ml::disc_y);
    fx.clear_trace();
    fx.world->create("loop_sound", 0, 0);
    // No frame runs between the creation and this check, so the starter has to act as it is
    // created.
    EXPECT_EQ(fx.count_lines(sound_line("loop", "bg_sound")), 1);
}

}  // namespace
