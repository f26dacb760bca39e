// The ways the game runs (headless, in a window, in the page) and what they share.
#pragma once
#include <string>

#include "app/command_line.hpp"
#include "game/core/game.hpp"
#include "runtime/platform/frame_step.hpp"
#include "runtime/trace.hpp"

namespace app {

constexpr int exit_done = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// Folders resolved from the command line before either loop starts.
struct Folders {
    std::string data;
    std::string storage;
};

// The data folder: --data, else the one the build made, else `data` next to the executable.
// The storage folder: --storage, else the platform's per-user folder. Returns an exit code
// other than exit_done (with a message on standard error) when a folder cannot be had.
int resolve_folders(const CommandLine& c, Folders& out);

game::Options game_options(const CommandLine& c);

// Registers the game into the world and starts it in its boot room. A --room that names no room
// gives exit_usage with a message; a fault of the program itself throws.
int install_game(const CommandLine& c, rt::World& world, game::Game& g);

// The frames the command line asks to run, dump and save.
rt::FramePlan frame_plan(const CommandLine& c);

// Writes out what the trace holds; false, with a message, when it cannot (the cut trace is
// removed rather than left looking whole).
bool finish_trace(rt::Trace& trace, const std::string& path);

// A --chart file that cannot be opened gives exit_usage with a message.
int check_files(const CommandLine& c);

int run_headless(const CommandLine& c, const Folders& folders);
int run_windowed(const CommandLine& c, const Folders& folders);

// --song DIR --check: what the folder's chart holds per difficulty and what the game's rules
// changed, on standard output; exit_failure when the folder cannot be played.
int check_song(const CommandLine& c);

// "tavlorin: " + message, on standard error.
void report(const std::string& message);

}  // namespace app
