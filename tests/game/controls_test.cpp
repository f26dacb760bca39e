// Controllers as a player meets them: SDL's own virtual devices read through the game's SDL input
// (plugged in and pulled out mid-song, a guitar's frets, a gamepad's buttons, the map from
// controls.ini and a bad one), and the controls screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

#include "game/controls/controls.hpp"
#include "runtime/platform/sdl_input.hpp"
#include "scoring_play.hpp"

namespace {

using game::lane_table;
using scoring_test::Play;

// A device plugged into SDL's virtual joystick driver, pulled out again at the end.
struct VirtualPad {
    // Null when the device could not be attached or opened, and again after unplug(); the tests
    // check it before they use the device.
    SDL_Joystick* joy = nullptr;
    VirtualPad(SDL_JoystickType type, int axes, int buttons, int hats) {
        const int device = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        if (device >= 0) joy = SDL_JoystickOpen(device);
    }
    ~VirtualPad() { unplug(); }
    void unplug() {
        if (!joy) return;
        // The id is read first because the handle is no longer valid once closed. Detaching needs
        // a device index, and indexes shift as devices come and go, so the index is looked up
        // again by this id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joy);
        SDL_JoystickClose(joy);
        // Makes a second call do nothing, as when a test has unplugged the device itself and the
        // destructor runs afterwards.
        joy = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    // A value set here reaches the game only when SDL next updates its joysticks, which polling
    // for events does, so a test must follow it with sdl_frame().
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0); }
    void hat(Uint8 value) { SDL_JoystickSetVirtualHat(joy, 0, value); }
};

// What the window's loop does each frame: SDL's events through the game's SDL input.
struct SdlPlay : Play {
    // This must exist before a VirtualPad is attached, so the tests declare the play first. Being
    // destroyed in reverse order, the pad is then gone before this input is.
    rt::SdlInput input;  // opens SDL's controller support
    void sdl_frame() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) input.handle(e, 640, 960);
        // The queue is emptied first, so everything that happened since the last frame reaches the
        // game in one batch.
        frame(input.take_events());
    }
    // Judged by the form the lane's tab has on screen, not by the key behind it.
    bool held(int lane) { return tab_kind(lane) == lane_table[static_cast<size_t>(lane)].pressed; }
    bool paused() { return count("tombol_pause") == 1; }
    // Binary mode keeps the bytes as given, broken ones included. The file must be written before
    // a device is plugged in, since the map is read then.
    void write_controls(const std::string& text) { std::ofstream(storage_dir + "/controls.ini", std::ios::binary) << text; }
};

// Buttons are numbered from 0, so ten of them just reach the guitar's Start at 9.
constexpr int guitar_buttons = 10, gamepad_buttons = 15;

TEST(ControllersThroughSdl, AGuitarPluggedInMidSongHoldsLanesWithItsFretsAndStartPauses) {
    SdlPlay p;
    VirtualPad guitar(SDL_JOYSTICK_TYPE_GUITAR, 1, guitar_buttons, 1);
    ASSERT_TRUE(guitar.joy) << SDL_GetError();
    p.sdl_frame();  // it arrives
    guitar.button(1, true);  // the red fret
    p.sdl_frame();
    EXPECT_TRUE(p.held(1)) << "the frame after it was plugged in, the fret holds its lane";
    p.lay_note(1, 40);
    guitar.hat(SDL_HAT_DOWN);  // a strum: the lane is held, not strummed, so it changes nothing
    p.sdl_frame();
    guitar.hat(SDL_HAT_CENTERED);
    // Only the frames pass here: the fret went down before the note was laid and is not pressed
    // again, so the hit comes from holding alone.
    ASSERT_TRUE(p.run_until_true([&] { return p.state().dapat == 1; }, 40)) << "the held fret never scored";
    EXPECT_EQ(p.state().combo, 1);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 70);
    guitar.button(1, false);
    p.sdl_frame();
    EXPECT_FALSE(p.held(1));
    // Shows that neither the fret nor the strum paused the game, so the pause below is due to
    // Start.
    EXPECT_FALSE(p.paused());
    guitar.button(9, true);  // Start
    p.sdl_frame();
    EXPECT_TRUE(p.paused());
}

TEST(ControllersThroughSdl, AGamepadHoldsTheLanesByItsButtonsColoursAndPullingItOutPauses) {
    SdlPlay p;
    VirtualPad pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, gamepad_buttons, 0);
    ASSERT_TRUE(pad.joy) << SDL_GetError();
    p.sdl_frame();
    // In lane order: green, red, yellow, blue, orange. Y stands before X because yellow is lane 2
    // and blue lane 3.
    const int colour_buttons[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_Y,
                                  SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER};
    for (int lane = 0; lane < 5; ++lane) {
        pad.button(colour_buttons[lane], true);
        p.sdl_frame();
        EXPECT_TRUE(p.held(lane)) << "lane " << lane;
        pad.button(colour_buttons[lane], false);
        p.sdl_frame();
        p.run(10);  // past the flash
    }
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    p.sdl_frame();
    ASSERT_TRUE(p.held(0));
    // With the trace emptied, a pause line found below can only come from pulling the pad out
    // while its button is still down.
    p.clear_trace();
    pad.unplug();
    p.sdl_frame();
    EXPECT_TRUE(p.paused()) << "pulled out mid-song: paused as the back key pauses";
    EXPECT_GE(p.count_lines("\"op\":\"pause\""), 1) << "the song's sound pauses";
    EXPECT_FALSE(p.world->key_down(lane_table[0].key)) << "the lane it held is let go";
}

TEST(ControllersThroughSdl, TheMapInControlsIniIsUsedAndABadOneFallsBackToTheDefaultsWithAMessage) {
    struct Case {
        const char* what;
        const char* file;
        int green;        // the gamepad button that holds the green lane
        bool warned;
    };
    // Green is moved from its default, A, to the right shoulder, so that one button press tells
    // whether the stored map or the default one is in use.
    const std::string good =
        "[gamepad]\ngreen=RightShoulder\nred=B\nyellow=Y\nblue=X\norange=LeftShoulder\npause=Start\nback=Back\n"
        "[joystick]\ngreen=Button0\nred=Button1\nyellow=Button2\nblue=Button3\norange=Button4\npause=Button9\nback=Button8\n";
    std::string shared = good;
    // find() gives the first match, which is in the gamepad section; the joystick section stays
    // whole in all three altered maps. The lengths, 5, 20 and 6, are those of the texts being
    // replaced or removed.
    shared.replace(shared.find("red=B"), 5, "red=RightShoulder");
    std::string missing = good;
    missing.erase(missing.find("orange=LeftShoulder\n"), 20);
    std::string unknown = good;
    unknown.replace(unknown.find("blue=X"), 6, "blue=Trigger");
    // One bad line costs the whole map: the last three files still give green the right shoulder,
    // yet A is expected. The cases point into the strings above, which must therefore stay
    // unchanged while they are used.
    const Case cases[] = {
        {"the stored map", good.c_str(), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false},
        {"garbage", "\x01\x02[[[\n=\n\xff", SDL_CONTROLLER_BUTTON_A, true},
        {"a lane missing", missing.c_str(), SDL_CONTROLLER_BUTTON_A, true},
        {"no such button", unknown.c_str(), SDL_CONTROLLER_BUTTON_A, true},
        {"two lanes on one button", shared.c_str(), SDL_CONTROLLER_BUTTON_A, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdlPlay p;
        p.write_controls(c.file);
        VirtualPad pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, gamepad_buttons, 0);
        ASSERT_TRUE(pad.joy) << SDL_GetError();
        p.sdl_frame();  // plugged in: the map is read
        // Exactly one line, so a bad map is reported once and not for each lane or key.
        EXPECT_EQ(p.count_lines("controls.ini"), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_EQ(p.count_lines("default controls"), 1) << "the message says what the game does instead";
        }
        // The button green would have under the wrong choice of map: A when the stored map should
        // be used, the right shoulder when the defaults should. It must leave the lane alone
        // before the right one is tried.
        const int other = c.green == SDL_CONTROLLER_BUTTON_A ? SDL_CONTROLLER_BUTTON_RIGHTSHOULDER : SDL_CONTROLLER_BUTTON_A;
        pad.button(other, true);
        p.sdl_frame();
        EXPECT_FALSE(p.held(0)) << "a button the map does not give to green";
        pad.button(c.green, true);
        p.sdl_frame();
        EXPECT_TRUE(p.held(0));
        EXPECT_FALSE(p.paused());
    }
}

}  // namespace
