// Controllers in the game: which button of a gamepad or a joystick (a guitar-shaped one, say)
// holds each lane, pauses and goes back; the map in controls.ini; the highlight that a d-pad moves
// over a screen's buttons; and the controls screen that assigns the buttons.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/game.hpp"
#include "runtime/pads.hpp"
#include "runtime/storage/storage.hpp"

namespace game::controls {

constexpr const char* controls_file = "controls.ini";

// What a button can be assigned to: the five lanes, in lane order, then pause and back.
constexpr int action_count = 7;
constexpr int pause_action = 5, back_action = 6;
constexpr std::array<const char*, action_count> action_keys = {"green", "red", "yellow", "blue", "orange", "pause", "back"};

struct PadMap {
    std::array<int, action_count> button{};
    // The action a button is assigned to, or -1.
    int action_of(int b) const;
    bool operator==(const PadMap&) const = default;
};

struct Controls {
    PadMap gamepad, joystick;
    PadMap& of(rt::pad::Kind k) { return k == rt::pad::Kind::gamepad ? gamepad : joystick; }
    const PadMap& of(rt::pad::Kind k) const { return k == rt::pad::Kind::gamepad ? gamepad : joystick; }
    bool operator==(const Controls&) const = default;
};

// Gamepads by the buttons' own colours (A green, B red, Y yellow, X blue, left shoulder orange),
// Start pauses, Back goes back; joysticks: the five frets are buttons 0 to 4, Start 9, Select 8.
Controls default_controls();

// The file's map, or the defaults: when the file is missing (no warning), or when it cannot be
// read as a map (a warning that says why).
struct ReadControls {
    Controls controls;
    std::string warning;
};
ReadControls read_controls(const rt::Storage& storage);
rt::IniFile controls_ini(const Controls& c);

// What the controllers' side of the game keeps between frames.
struct Session {
    Controls controls = default_controls();
    std::optional<rt::pad::Kind> plugged[rt::pad::max_pads];
    int held_key[rt::pad::max_pads][rt::pad::button_count];  // the key each button holds, or -1
    int stick[rt::pad::max_pads][rt::pad::joystick_axes]{};   // -1, 0, 1: a stick or strum axis pushed
    // The controls screen: the action waiting for a button, and the button that came.
    int capturing = -1;
    std::optional<std::pair<rt::pad::Kind, int>> captured;
    // The highlight: on which room, over which point of the display.
    bool highlight = false;
    std::string highlight_room;
    double hx = 0, hy = 0;
    // Kinds the controllers look for, found when the game starts.
    rt::KindRef pause_watcher, pause_menu, highlight_kind, song_list, practice_chooser;
    Session();
};

// Reads controls.ini into the session (when a controller is plugged in, and on the controls
// screen); a file that cannot be read gives the defaults and a warning on stderr and in the trace.
void load(rt::World& w, Session& s);

void register_controls(rt::World& w, Game& g);
void register_controls_screen(rt::World& w, Game& g, const std::shared_ptr<Session>& s);

}  // namespace game::controls
