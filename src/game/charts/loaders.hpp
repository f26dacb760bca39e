// The chart loaders: objects that, with their room, create every object their chart file lists.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "game/core/game.hpp"
#include "runtime/storage/ini.hpp"

namespace game {

struct ChartLoader {
    const char* kind;
    const char* file;  // a bare file name in the game's data
};

inline constexpr std::array<ChartLoader, 7> chart_loaders = {{
    {"load_lagu", "ostrenall.ini"},
    {"load_lagu_kotak", "fast.ini"},
    {"load_lagu_ostren", "ostren_lagi.ini"},
    {"load_small", "small.ini"},
    {"load_rock", "rock.ini"},
    {"load_dream", "dream.ini"},
    {"load_lagu_melodic", "melodic.ini"},
}};

// The chart a loader reads: its own file from the game's data, or the file chosen on the command
// line (--chart) for whichever song room starts. A missing or unreadable file is an empty chart.
std::string open_chart(rt::World& w, const Game& g, const std::string& own_file);

// Creates the objects of sections instance_0, instance_1, ... up to the first missing number, in
// that order, each at its X and Y (0 where missing or not a number). A name that is empty or names
// no kind creates nothing. The text is read as the INI reader reads it. Returns how many objects
// were created.
int place_chart(rt::World& w, std::string_view chart_text);

// A chart loader's timer, set to one frame when it has placed its chart: every note then sleeps
// until the activation window reaches it. Any loader of a song room's notes uses the handler.
constexpr int notes_to_sleep_timer = 0;
rt::TimerHandler notes_to_sleep_on_timer(rt::World& w);

void register_chart_loaders(rt::World& w, Game& g);

}  // namespace game
