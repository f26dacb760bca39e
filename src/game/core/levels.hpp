// The four levels each of the five songs is charted at, and the chart files that hold them: shared
// by the game and by the generator that writes the files.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace levels {

enum Level { easy = 0, medium = 1, hard = 2, expert = 3 };
constexpr int count = 4;
inline constexpr std::array<const char*, count> names = {"easy", "medium", "hard", "expert"};
inline constexpr std::array<const char*, count> labels = {"EASY", "MEDIUM", "HARD", "EXPERT"};

// The level each song's room plays unless another is chosen, in song-list order: the list's own
// ramp, from the gentlest first song to the hardest last.
inline constexpr std::array<int, 5> default_level = {easy, medium, hard, hard, expert};

// Star bounds of a level other than the default, as shares of its flawless score (the default
// keeps its song's own fixed bounds).
inline constexpr std::array<double, 5> star_shares = {0.20, 0.40, 0.60, 0.75, 0.90};

// The chart file of a song's level: its own file for the default level, else the same stem with
// the level's name ("small.ini", "small_hard.ini").
inline std::string chart_file(std::string_view own_file, size_t song, int level) {
    if (song >= default_level.size() || level < 0 || level >= count || level == default_level[song])
        return std::string(own_file);
    const size_t dot = own_file.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? own_file : own_file.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view(".ini") : own_file.substr(dot);
    return std::string(stem) + "_" + names[static_cast<size_t>(level)] + std::string(ext);
}

// The level named `name` ("easy" .. "expert"), or -1.
inline int by_name(std::string_view name) {
    for (int l = 0; l < count; ++l)
        if (name == names[static_cast<size_t>(l)]) return l;
    return -1;
}

}  // namespace levels
