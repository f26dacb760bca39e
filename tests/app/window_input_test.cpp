// Windowed input: SDL's keys, mouse and fingers as the game's keys and display points.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "runtime/keys.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/sdl_input.hpp"
#include "../support/game_fixture.hpp"

namespace {

using rt::InputEvent;

// Builds SDL events by hand, feeds them to SdlInput and checks the key codes, display points,
// finger numbers and ages that come out. With each event, handle is given the window's size to
// place its points; it answers at once about quitting, leaving the foreground and toggling full
// screen, while the game's own events queue up until take_events. Taking empties the queue, so the
// tests use it both to read and to clear. The last test sends its keys through SDL's event queue
// to a window and follows the full screen setting into the next one.
SDL_Event key_event(SDL_Keycode k, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}

// Points are in window pixels, not display points. SDL_TOUCH_MOUSEID as which marks a mouse event
// that SDL made out of a touch.
SDL_Event mouse_button(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The event's own button state stays zero, so a move counts as a drag only because of the press
// handled before it.
SDL_Event mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Unlike the mouse, a finger's x and y are fractions of the window, from 0 to 1, and its id is any
// number SDL likes.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(WindowInput, KeysMapToTheGamesCodes) {
    struct Case {
        SDL_Keycode sdl;
        int code;
    };
    const Case cases[] = {
        {SDLK_a, rt::key::A},          {SDLK_g, rt::key::G},         {SDLK_z, rt::key::Z},
        {SDLK_0, rt::key::digit(0)},   {SDLK_9, rt::key::digit(9)},  {SDLK_BACKSPACE, rt::key::backspace},
        {SDLK_AC_BACK, rt::key::backspace}, {SDLK_SPACE, rt::key::space}, {SDLK_UP, rt::key::up},
        {SDLK_DOWN, rt::key::down},    {SDLK_LEFT, rt::key::left},   {SDLK_RIGHT, rt::key::right},
        {SDLK_LCTRL, rt::key::ctrl},   {SDLK_RCTRL, rt::key::ctrl},  {SDLK_RETURN, rt::key::enter},
        {SDLK_KP_ENTER, rt::key::enter}, {SDLK_ESCAPE, rt::key::escape},
    };
    // Comparing the optional itself with the code makes an unmapped key a plain failure, with no
    // empty optional read.
    for (const Case& c : cases) EXPECT_EQ(rt::key_from_sdl(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
    // The keypad's 1 is not the digit 1, though the keypad's Enter above does count as Enter.
    for (SDL_Keycode unused : {SDLK_F1, SDLK_TAB, SDLK_LSHIFT, SDLK_KP_1})
        EXPECT_FALSE(rt::key_from_sdl(unused).has_value()) << SDL_GetKeyName(unused);
}

TEST(WindowInput, RepeatsAreNotPressesAndBothCtrlKeysAreOne) {
    rt::SdlInput in;
    // Eight events go in and four come out: the repeat, the second Ctrl press, the first Ctrl
    // release (the right one is still held) and F1, which has no code, are dropped.
    for (const SDL_Event& e : {key_event(SDLK_a, true), key_event(SDLK_a, true, 1), key_event(SDLK_LCTRL, true),
                               key_event(SDLK_RCTRL, true), key_event(SDLK_LCTRL, false), key_event(SDLK_RCTRL, false),
                               key_event(SDLK_a, false), key_event(SDLK_F1, true)})
        in.handle(e, 640, 960);
    std::vector<InputEvent> got = in.take_events();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].type, InputEvent::Type::key_down);
    EXPECT_EQ(got[0].key, rt::key::A);
    EXPECT_EQ(got[1].type, InputEvent::Type::key_down);
    EXPECT_EQ(got[1].key, rt::key::ctrl);
    EXPECT_EQ(got[2].type, InputEvent::Type::key_up) << "ctrl comes up when the second one does";
    EXPECT_EQ(got[2].key, rt::key::ctrl);
    EXPECT_EQ(got[3].key, rt::key::A);
    EXPECT_TRUE(in.take_events().empty());
}

TEST(WindowInput, WindowPointsMapThroughTheLetterbox) {
    struct Case {
        const char* what;
        double wx, wy, ww, wh, dx, dy;
    };
    // The display is 640 by 960, scaled to fit and centred. In a 1280 by 600 window the scale is
    // 600 / 960 = 0.625, the picture is 400 wide and each side bar is 440, so x = 540 gives (540 -
    // 440) / 0.625 = 160. Points in a bar are not clamped: x = 10 gives -430 / 0.625 = -688.
    const Case cases[] = {
        {"the window at its own size", 155, 555, 640, 960, 155, 555},
        {"half size", 230, 350, 320, 480, 460, 700},
        {"a wide window has bars left and right", 440 + 100, 300, 1280, 600, 160, 480},
        {"a tall window has bars above and below", 0, 240 + 480, 320, 960, 0, 960},
        {"a point in a bar lies off the display", 10, 300, 1280, 600, -688, 480},
    };
    for (const Case& c : cases) {
        rt::DisplayPoint p = rt::window_to_display(c.wx, c.wy, c.ww, c.wh);
        EXPECT_DOUBLE_EQ(p.x, c.dx) << c.what;
        EXPECT_DOUBLE_EQ(p.y, c.dy) << c.what;
    }
}

TEST(WindowInput, TheMouseIsFingerZeroWhileTheLeftButtonIsDown) {
    rt::SdlInput in;
    in.handle(mouse_motion(5, 5), 320, 480);  // not pressed: no touch
    in.handle(mouse_button(true, 100, 200), 320, 480);
    // Another button pressed during a drag must neither start a second touch nor disturb the
    // first.
    in.handle(mouse_button(true, 1, 1, 0, SDL_BUTTON_RIGHT), 320, 480);
    in.handle(mouse_motion(110, 210), 320, 480);
    in.handle(mouse_button(false, 120, 220), 320, 480);
    // Were it taken too, one tap on the glass would reach the game twice, as the finger and as the
    // mouse.
    in.handle(mouse_button(true, 7, 7, SDL_TOUCH_MOUSEID), 320, 480);  // a copy of a touch
    std::vector<InputEvent> got = in.take_events();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, InputEvent::Type::touch_down);
    EXPECT_EQ(got[1].type, InputEvent::Type::touch_move);
    EXPECT_EQ(got[2].type, InputEvent::Type::touch_up);
    for (const InputEvent& e : got) EXPECT_EQ(e.finger, 0);
    // The window is half the display's size, so 100, 200 in it is 200, 400 on the display.
    EXPECT_DOUBLE_EQ(got[0].x, 200);
    EXPECT_DOUBLE_EQ(got[0].y, 400);
    EXPECT_DOUBLE_EQ(got[2].x, 240);
    EXPECT_DOUBLE_EQ(got[2].y, 440);
}

TEST(WindowInput, TouchFingersTakeNumbersOneToNineAndGiveThemBack) {
    rt::SdlInput in;
    // SDL's ids become the lowest free number: 501 takes 1 and 77 takes 2, and once 501 is lifted
    // 9000 gets 1 again while 77 keeps 2.
    in.handle(finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f), 640, 960);
    in.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), 640, 960);
    in.handle(finger(SDL_FINGERMOTION, 501, 0.75f, 0.5f), 640, 960);
    in.handle(finger(SDL_FINGERUP, 501, 0.75f, 0.25f), 640, 960);
    in.handle(finger(SDL_FINGERDOWN, 9000, 0.0f, 1.0f), 640, 960);  // takes the freed number
    in.handle(finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f), 640, 960);  // never went down: ignored
    std::vector<InputEvent> got = in.take_events();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].finger, 1);
    // 0.25 of 640 across and 0.5 of 960 down.
    EXPECT_DOUBLE_EQ(got[0].x, 160);
    EXPECT_DOUBLE_EQ(got[0].y, 480);
    EXPECT_EQ(got[1].finger, 2);
    EXPECT_EQ(got[2].type, InputEvent::Type::touch_move);
    EXPECT_EQ(got[2].finger, 1);
    EXPECT_DOUBLE_EQ(got[2].x, 480);
    EXPECT_EQ(got[3].type, InputEvent::Type::touch_up);
    EXPECT_EQ(got[3].finger, 1);
    // The release has its own position, 0.25 of 960, not that of the move before it.
    EXPECT_DOUBLE_EQ(got[3].y, 240);
    EXPECT_EQ(got[4].finger, 1);
    EXPECT_DOUBLE_EQ(got[4].y, 960);

    rt::SdlInput full;
    // The tenth finger finds no number free and leaves no event, rather than sharing a number with
    // another.
    for (SDL_FingerID id = 1; id <= 10; ++id) full.handle(finger(SDL_FINGERDOWN, id, 0.5f, 0.5f), 640, 960);
    EXPECT_EQ(full.take_events().size(), 9u) << "nine fingers of the glass, the mouse is the tenth";
}

TEST(WindowInput, LeavingTheForegroundAndClosingAreReported) {
    rt::SdlInput in;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_TRUE(in.handle(e, 640, 960).left_foreground);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    EXPECT_TRUE(in.handle(e, 640, 960).left_foreground);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // The answer belongs to the one event: two leaves handled just before do not linger in it.
    EXPECT_FALSE(in.handle(e, 640, 960).left_foreground);
    e.type = SDL_APP_WILLENTERBACKGROUND;
    EXPECT_TRUE(in.handle(e, 640, 960).left_foreground);
    e.type = SDL_QUIT;
    EXPECT_TRUE(in.handle(e, 640, 960).quit);
}

// Fingers on the glass (and the mouse button) as the app leaves the foreground are never lifted
// as far as the game can tell: each gets its release there, where it was last seen, and a lift
// that comes later for one of them is nobody's.
TEST(WindowInput, LeavingTheForegroundReleasesEveryFingerDown) {
    SDL_Event focus_lost{};
    focus_lost.type = SDL_WINDOWEVENT;
    focus_lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    // Losing the focus and going to the background are separate SDL events, and either alone has
    // to release the fingers.
    for (const SDL_Event& leave : {focus_lost, background}) {
        rt::SdlInput in;
        in.handle(mouse_button(true, 320, 480), 640, 960);
        in.handle(finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f), 640, 960);
        in.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), 640, 960);
        in.handle(finger(SDL_FINGERMOTION, 77, 0.75f, 0.25f), 640, 960);
        in.handle(finger(SDL_FINGERUP, 501, 0.25f, 0.5f), 640, 960);  // lifted in time: no second release
        // Clears the presses, the move and the one early lift, so that what is taken next comes
        // from leaving alone.
        in.take_events();
        in.handle(leave, 640, 960);
        std::vector<InputEvent> got = in.take_events();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, InputEvent::Type::touch_up);
        EXPECT_EQ(got[0].finger, 0);
        EXPECT_DOUBLE_EQ(got[0].x, 320);
        // Finger 77 keeps the number 2 it was given, although 1 has been free since 501 was
        // lifted. Its release stands at its last move, 0.75 of 640 and 0.25 of 960, not where it
        // went down.
        EXPECT_EQ(got[1].type, InputEvent::Type::touch_up);
        EXPECT_EQ(got[1].finger, 2);
        EXPECT_DOUBLE_EQ(got[1].x, 480);
        EXPECT_DOUBLE_EQ(got[1].y, 240);
        in.handle(finger(SDL_FINGERUP, 77, 0.75f, 0.25f), 640, 960);
        in.handle(mouse_button(false, 320, 480), 640, 960);
        EXPECT_TRUE(in.take_events().empty()) << "their late lifts are nobody's";
        // Leaving again must not repeat the releases, as can happen when a lost focus is followed
        // by a minimized window.
        in.handle(leave, 640, 960);
        EXPECT_TRUE(in.take_events().empty()) << "nothing down, nothing to release";
    }
}

}  // namespace

// Each event carries how long before the frame took it it happened, from its own timestamp: what
// lets the calibration screen place a tap between two frames.
TEST(WindowInput, EventsCarryTheirAgeFromTheirTimestamps) {
    SDL_GetTicks();  // SDL starts its clock at the first reading
    SDL_Delay(60);   // so that it stands past the stamps made below
    rt::SdlInput input;
    const Uint32 now = SDL_GetTicks();
    SDL_Event early = key_event(SDLK_a, true);
    early.key.timestamp = now - 40;
    SDL_Event late = mouse_button(true, 320, 480);
    late.button.timestamp = now - 5;
    SDL_Event unknown = key_event(SDLK_s, true);
    // An unsigned subtraction would wrap here and make the key some 49 days old.
    unknown.key.timestamp = now + 1000;  // a stamp from another clock: no age rather than a wrong one
    input.handle(early, 640, 960);
    input.handle(late, 640, 960);
    input.handle(unknown, 640, 960);
    const std::vector<InputEvent> events = input.take_events();
    ASSERT_EQ(events.size(), 3u);
    // The 4 ms of room are for the time that passes between reading now and handling the event.
    EXPECT_NEAR(events[0].age_seconds, 0.040, 0.004);
    EXPECT_NEAR(events[1].age_seconds, 0.005, 0.004);
    EXPECT_EQ(events[2].age_seconds, 0);
}

// The page reads its touches itself (the canvas's and the band's below it): they take finger
// numbers beside SDL's own, keep the display point they were given (below the display too, where
// the lanes' regions reach), carry the age the page measured, and a lift of a touch the page never
// put down is nobody's.
TEST(WindowInput, ThePagesTouchesAreFingersWithTheirOwnAge) {
    SDL_GetTicks();
    SDL_Delay(60);
    using T = InputEvent::Type;
    rt::SdlInput in;
    std::vector<double> seen_ages;
    in.set_on_taken([&](const InputEvent& e) { seen_ages.push_back(e.age_seconds); });
    in.handle(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), 640, 960);
    in.page_finger(T::touch_down, 3, {100, 1040}, 25);  // the same id from the page is another finger
    in.page_finger(T::touch_move, 3, {120, 1049}, 0);
    in.page_finger(T::touch_up, 8, {0, 0}, 0);
    in.page_finger(T::touch_up, 3, {120, 1049}, 90000);  // an age past a minute is not believed
    const std::vector<InputEvent> got = in.take_events();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].finger, 1);
    EXPECT_EQ(got[1].finger, 2) << "the page's touch 3 is not SDL's finger 3";
    EXPECT_DOUBLE_EQ(got[1].y, 1040);
    EXPECT_NEAR(got[1].age_seconds, 0.025, 0.004);
    EXPECT_EQ(got[2].type, T::touch_move);
    EXPECT_DOUBLE_EQ(got[2].y, 1049);
    EXPECT_EQ(got[3].type, T::touch_up);
    EXPECT_EQ(got[3].age_seconds, 0);
    EXPECT_EQ(seen_ages.size(), got.size()) << "the observer sees every event handed over";
}

TEST(WindowInput, F11AndAltEnterToggleFullScreenAndReachNoGameKey) {
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        bool toggles;
        bool enter_reaches_the_game;
    };
    // Alt on either side makes Enter the window's key; with Ctrl it stays the game's Enter.
    const Case cases[] = {
        {SDLK_F11, KMOD_NONE, true, false},
        {SDLK_RETURN, KMOD_LALT, true, false},
        {SDLK_KP_ENTER, KMOD_RALT, true, false},
        {SDLK_RETURN, KMOD_NONE, false, true},
        {SDLK_RETURN, KMOD_LCTRL, false, true},
    };
    for (const Case& c : cases) {
        rt::SdlInput in;
        SDL_Event down = key_event(c.key, true), up = key_event(c.key, false);
        // The release has the modifier as well, as when Alt is let go after Enter.
        down.key.keysym.mod = up.key.keysym.mod = c.mod;
        EXPECT_EQ(in.handle(down, 640, 960).toggle_fullscreen, c.toggles) << c.key << " " << c.mod;
        EXPECT_FALSE(in.handle(up, 640, 960).toggle_fullscreen) << "the release toggles nothing";
        // Two are the press and its release. For a toggle the release has to be swallowed too, or
        // the game would see a key come up that never went down.
        EXPECT_EQ(in.take_events().size(), c.enter_reaches_the_game ? 2u : 0u) << c.key << " " << c.mod;
    }
}

TEST(WindowInput, TheFullScreenSettingIsKeptInWindowIni) {
    testing_support::TempDir dir;
    rt::Storage storage(dir.path, nullptr);
    EXPECT_FALSE(rt::fullscreen_setting(storage)) << "a window, until asked for";
    rt::store_fullscreen_setting(storage, true);
    // Read through a new Storage, so the setting must have reached the file itself.
    EXPECT_TRUE(rt::fullscreen_setting(rt::Storage(dir.path, nullptr)));
    rt::store_fullscreen_setting(storage, false);
    EXPECT_FALSE(rt::fullscreen_setting(storage));
    storage.store_text(rt::window_file, "[window]\nfullscreen=TRUE\n");
    EXPECT_FALSE(rt::fullscreen_setting(storage)) << "only exactly true";
}

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
// X11 stamps a key with the server's time as it happens; SDL only as it takes it in, once a frame.
// The server clock's offset is learnt from the raw events (the smallest gap seen), and a key takes
// the time of its own raw event.
TEST(WindowInput, OnX11AKeyTakesTheServersTimeOfItsRawEvent) {
    SDL_GetTicks();
    SDL_Delay(60);
    rt::SdlInput input;
    const Uint32 now = SDL_GetTicks();
    // The event only points at msg, so the caller owns the message and must keep it alive until
    // the event is handled; hence two separate ones below.
    auto raw = [](int type, Uint32 server_ms, Uint32 stamp, SDL_SysWMmsg& msg) {
        msg = {};
        msg.subsystem = SDL_SYSWM_X11;
        msg.msg.x11.event.type = type;
        if (type == MotionNotify) msg.msg.x11.event.xmotion.time = server_ms;
        else msg.msg.x11.event.xkey.time = server_ms;
        SDL_Event e{};
        e.type = SDL_SYSWMEVENT;
        e.syswm.timestamp = stamp;
        e.syswm.msg = &msg;
        return e;
    };
    SDL_SysWMmsg motion_msg, key_msg;
    // A pointer move taken in as it happened: server time 10000 is SDL's now - 50.
    input.handle(raw(MotionNotify, 10000, now - 50, motion_msg), 640, 960);
    // A key pressed at server time 10030 (SDL's now - 20), taken in only now.
    input.handle(raw(KeyPress, 10030, now, key_msg), 640, 960);
    // The move shows a gap of now - 10050 between the clocks, the raw key a larger one of now -
    // 10030. The smaller is kept, so the key happened at 10030 + now - 10050 = now - 20. By its
    // own stamp, now, it would seem to have no age at all.
    SDL_Event key = key_event(SDLK_a, true);
    key.key.timestamp = now;
    input.handle(key, 640, 960);
    const std::vector<InputEvent> events = input.take_events();
    ASSERT_EQ(events.size(), 1u) << "the raw events are no events of the game";
    EXPECT_NEAR(events[0].age_seconds, 0.020, 0.004);
}
#endif

// The whole way: a window (SDL's offscreen driver, named on purpose), F11 pressed and the window's
// own state and stored setting read back, and a new window that opens full screen from it.
TEST(WindowFullScreen, F11TogglesTheWindowAndTheNextWindowOpensAsItWasLeft) {
    testing_support::TempDir dir;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    rt::DeviceOptions o;
    o.data_dir = TAVLORIN_DATA_DIR;
    o.storage_dir = dir.path;
    // SDL's desktop full screen flag includes this bit, so either kind of full screen counts.
    auto fullscreen = [](rt::DeviceKit& kit) {
        return (SDL_GetWindowFlags(kit.context->window()) & SDL_WINDOW_FULLSCREEN) != 0;
    };
    {
        std::string error;
        std::unique_ptr<rt::DeviceKit> kit = rt::DeviceKit::open(o, error);
        if (!kit) GTEST_SKIP() << "no window through SDL's offscreen driver here: " << error;
        ASSERT_TRUE(kit->context->window());
        EXPECT_FALSE(fullscreen(*kit));
        SDL_Event f11 = key_event(SDLK_F11, true);
        // SDL copies the event into its queue, so the local one need not outlive the call;
        // poll_events then has it to find.
        SDL_PushEvent(&f11);
        kit->poll_events();
        EXPECT_TRUE(fullscreen(*kit));
        // Checked while the kit is still open: the setting is stored at the toggle, not at
        // closing.
        EXPECT_TRUE(rt::fullscreen_setting(*kit->storage));
    }
    {
        std::string error;
        // The first kit is gone by now, so this one can know of full screen only from the storage
        // folder.
        std::unique_ptr<rt::DeviceKit> kit = rt::DeviceKit::open(o, error);
        // Not a skip this time: a window has already opened on this driver, so a failure here is a
        // real one.
        ASSERT_TRUE(kit) << error;
        EXPECT_TRUE(fullscreen(*kit)) << "opened as it was left";
        SDL_Event enter = key_event(SDLK_RETURN, true);
        enter.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&enter);
        kit->poll_events();
        EXPECT_FALSE(fullscreen(*kit));
        EXPECT_FALSE(rt::fullscreen_setting(*kit->storage));
        EXPECT_TRUE(kit->input.take_events().empty()) << "Alt+Enter is the window's, not the game's Enter";
    }
    unsetenv("SDL_VIDEODRIVER");
}
