// Controllers in the input script: the pad-* verbs, their mistakes, and what they do in the menus,
// in a song and on the controls screen, through the built binary.
#include <gtest/gtest.h>

#include "../scenarios/harness.hpp"
#include "runtime/storage/storage.hpp"

namespace {

using scenario::Outcome;
using scenario::Scenario;

TEST(PadScript, MistakesNameTheLineAndExitWithTwo) {
    struct Case {
        const char* script;
        const char* said;
    };
    // A guitar is named as a joystick in the messages and takes the joystick's names, so Start is
    // wrong for it though right for a gamepad. The axis value 40000 is refused because it is
    // beyond 32767, the top of a signed 16-bit axis.
    const Case cases[] = {
        {"0 pad-add 8 gamepad\n", "bad controller '8'"},
        {"0 pad-add 0 keyboard\n", "takes gamepad, joystick or guitar"},
        {"0 pad-down 0 A\n", "controller 0 is not plugged in"},
        {"0 pad-add 1 gamepad\n1 pad-add 1 guitar\n", "controller 1 is already plugged in"},
        {"0 pad-add 0 gamepad\n1 pad-down 0 Button3\n", "a gamepad has no button 'Button3'"},
        {"0 pad-add 0 guitar\n1 pad-up 0 Start\n", "a joystick has no button 'Start'"},
        {"0 pad-add 0 gamepad\n1 pad-axis 0 LeftY 40000\n", "bad axis value '40000'"},
        {"0 pad-add 0 joystick\n1 pad-axis 0 Axis8 0\n", "a joystick has no axis 'Axis8'"},
        {"0 pad-add 0 gamepad\n1 pad-remove 0\n2 pad-down 0 A\n", "line 3: controller 0 is not plugged in"},
        {"0 pad-add 0 gamepad\n1 pad-down 0\n", "'pad-down' takes N BUTTON, got 1 argument"},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.script = c.script;
        Outcome r = scenario::run_binary(s);
        EXPECT_EQ(r.exit_code, 2) << c.script;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << c.script << "said: " << r.errors;
    }
}

// The song of room_halvik starts playing at frame 325 of a run that starts in its room.
constexpr long song_playing_by = 400;

// The cases judge a run by its trace alone: one text must be somewhere in it and, where given,
// another must be nowhere. A case that expects no pause also names a line that must be seen, so
// that an empty trace does not pass.
TEST(PadScript, WhatThePadsDoInTheMenusAndInASong) {
    struct Case {
        const char* what;
        const char* room;  // empty: the menu
        long frames;
        std::string script;
        const char* seen;     // a trace line holds this
        const char* not_seen; // and none holds this (null: no such check)
    };
    // The space at the end makes this a ready frame number, so a verb can be added to it directly:
    // "400 " and "pad-remove 0".
    const std::string at = std::to_string(song_playing_by) + " ";
    const std::string later = std::to_string(song_playing_by + 10) + " ";
    // Two steps down reach START and a third the entry for the settings. The stick makes its three
    // steps by going out and back: 30000, 32767 and 30000 count as pushes, while 0 and 100 count
    // as the rest position between them. A resume in the trace stands for the pause before it too.
    const Case cases[] = {
        {"gamepad: the d-pad to START, A presses it", "", 40,
         "0 pad-add 0 gamepad\n10 pad-down 0 DpadDown\n11 pad-up 0 DpadDown\n12 pad-down 0 DpadDown\n"
         "13 pad-up 0 DpadDown\n20 pad-down 0 A\n21 pad-up 0 A\n",
         "\"room\":\"list_lagu\"", nullptr},
        {"gamepad: the stick moves the highlight too", "", 40,
         "0 pad-add 3 gamepad\n10 pad-axis 3 LeftY 30000\n11 pad-axis 3 LeftY 0\n12 pad-axis 3 LeftY 32767\n"
         "13 pad-axis 3 LeftY 100\n14 pad-axis 3 LeftY 30000\n15 pad-axis 3 LeftY 0\n20 pad-down 3 A\n",
         "\"room\":\"room_setting\"", nullptr},
        {"guitar: strum down to START, the green fret presses it", "", 40,
         "0 pad-add 0 guitar\n10 pad-down 0 HatDown\n11 pad-up 0 HatDown\n12 pad-down 0 HatDown\n"
         "13 pad-up 0 HatDown\n20 pad-down 0 Button0\n",
         "\"room\":\"list_lagu\"", nullptr},
        {"gamepad: Back on the settings screen goes back", "room_setting", 30,
         "0 pad-add 0 gamepad\n10 pad-down 0 Back\n11 pad-up 0 Back\n", "\"room\":\"menu\"", nullptr},
        {"gamepad: pulled out mid-song pauses", "room_halvik", song_playing_by + 5,
         "0 pad-add 0 gamepad\n" + at + "pad-remove 0\n", "\"op\":\"pause\"", nullptr},
        {"gamepad: pulled out before the song plays does not pause", "room_halvik", 60,
         "0 pad-add 0 gamepad\n30 pad-remove 0\n", "\"room\":\"room_halvik\"", "\"op\":\"pause\""},
        {"gamepad: Start pauses, Start again resumes", "room_halvik", song_playing_by + 20,
         "0 pad-add 0 gamepad\n" + at + "pad-down 0 Start\n" + std::to_string(song_playing_by + 1) +
             " pad-up 0 Start\n" + later + "pad-down 0 Start\n" + std::to_string(song_playing_by + 11) + " pad-up 0 Start\n",
         "\"op\":\"resume\"", nullptr},
        {"guitar: Start pauses", "room_halvik", song_playing_by + 5,
         "0 pad-add 0 guitar\n" + at + "pad-down 0 Button9\n", "\"op\":\"pause\"", nullptr},
        {"guitar: the strum bar does not pause or press anything", "room_halvik", song_playing_by + 5,
         "0 pad-add 0 guitar\n" + at + "pad-down 0 HatDown\n" + std::to_string(song_playing_by + 1) + " pad-up 0 HatDown\n" +
             std::to_string(song_playing_by + 2) + " pad-axis 0 Axis1 -32768\n",
         "\"room\":\"room_halvik\"", "\"op\":\"pause\""},
    };
    for (const Case& c : cases) {
        // The scripts look much alike, so the case's name is added to each failure inside this
        // loop.
        SCOPED_TRACE(c.what);
        Scenario s;
        s.room = c.room;
        s.frames = c.frames;
        s.script = c.script;
        Outcome r = scenario::run_binary(s);
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        const std::string trace = r.trace_text();
        EXPECT_NE(trace.find(c.seen), std::string::npos);
        // A null pointer cannot be given to find(), so the check is left out for cases without
        // such a text.
        if (c.not_seen) {
            EXPECT_EQ(trace.find(c.not_seen), std::string::npos);
        }
    }
}

// The test has two runs that share one storage folder: the first changes the map on the controls
// screen, the second shows that a new process reads it back and plays by it.
TEST(PadScript, TheControlsScreenStoresANewMapPressedOnTheGamepad) {
    scenario::TempFolder storage;
    Scenario s;
    s.storage_dir = storage.path();
    s.room = "room_setting";
    s.frames = 60;
    // From the settings screen to the controls screen; the d-pad onto the first row (green), A
    // to ask for its button, the right shoulder to give it; then the blue row is given Start,
    // which takes blue's X over to pause.
    s.script =
        "0 pad-add 0 gamepad\n"
        "8 tap 184 624\n"
        "15 pad-down 0 DpadDown\n16 pad-up 0 DpadDown\n"
        "18 pad-down 0 A\n19 pad-up 0 A\n"
        "22 pad-down 0 RightShoulder\n23 pad-up 0 RightShoulder\n"
        "30 tap 320 398\n"
        "34 pad-down 0 Start\n35 pad-up 0 Start\n";
    Outcome r = scenario::run_binary(s);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    // Without this room the taps and presses would have landed on another screen, and the checks
    // on the stored file would say little.
    ASSERT_NE(r.room_line("room_controls"), nullptr) << "the settings screen's CONTROLS button";
    EXPECT_EQ(r.lines_of("file").size(), 2u) << r.trace_text();
    // The file is read once the binary has ended, through the game's own storage code, so the test
    // does not depend on how the text is laid out.
    const rt::IniFile ini = rt::Storage(storage.path(), nullptr).open("controls.ini");
    // The empty fallback matches no button name, so a missing file, section or key fails the check
    // and cannot pass as a default.
    EXPECT_EQ(ini.read_string("gamepad", "green", ""), "RightShoulder");
    EXPECT_EQ(ini.read_string("gamepad", "blue", ""), "Start");
    // Start belonged to pause when blue asked for it, so the two change places. In this way a
    // button never serves both, and pause is not left without one.
    EXPECT_EQ(ini.read_string("gamepad", "pause", ""), "X");
    // Red was not touched, and its value shows that the stored map also holds the buttons that
    // stayed as they were.
    EXPECT_EQ(ini.read_string("gamepad", "red", ""), "B");
    EXPECT_EQ(ini.read_string("joystick", "green", ""), "Button0") << "the joystick's map is left as it was";

    // The next run plays by the stored map: the right shoulder holds green.
    Scenario again;
    // The same folder as in the first run; a new one would bring back the default map.
    again.storage_dir = storage.path();
    again.room = "room_halvik";
    again.frames = song_playing_by + 3;
    // The button goes down at frame 400 and is not let go, so it is still held at the end of frame
    // 401, where the dump is taken. The run of 403 frames ends at 402 and so includes it.
    again.dumps = {song_playing_by + 1};
    again.script = "0 pad-add 0 gamepad\n" + std::to_string(song_playing_by) + " pad-down 0 RightShoulder\n";
    Outcome play = scenario::run_binary(again);
    ASSERT_EQ(play.exit_code, 0) << play.errors;
    const scenario::Json* dump = play.dump_at(song_playing_by + 1);
    ASSERT_NE(dump, nullptr);
    EXPECT_FALSE(scenario::instances_of(*dump, "obj_tab_green2").empty()) << "the green tab is pressed";
}

}  // namespace
