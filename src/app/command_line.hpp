// The command line of the tavlorin binary, read into one struct.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/audio/buffer_choice.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/platform.hpp"

namespace app {

struct Screenshot {
    long frame = 0;
    std::string path;
};

struct CommandLine {
    bool headless = false;
    bool help = false;
    std::optional<long> frames;  // run frames 0 to N - 1; without it, until the game ends
    std::string input;           // script file, "-" standard input, empty none
    std::string trace;           // trace file, "-" standard output, empty none
    std::string storage;         // empty: the platform's per-user folder
    std::string data;            // empty: the data folder the build made
    uint64_t seed = 1;
    std::set<long> dump_frames;
    double measured_fps = 60;
    std::optional<rt::OsKind> os;  // unset: what the platform says (desktop when headless)
    std::vector<Screenshot> screenshots;
    std::string room;
    bool autoplay = false;
    bool no_smooth = false;  // --no-smooth: no frames drawn between logic frames
    std::string frame_times;  // --frame-times: every drawn frame's time, for measuring the pacing
    std::string record_song;
    std::string chart;
    std::vector<std::string> songs;  // --songs, repeatable
    std::string song;                // --song
    int difficulty = -1;             // --difficulty: 0 easy .. 3 expert
    std::optional<bool> timed;       // --style timed (true) or classic; unset: play.ini's
    std::optional<int> note_speed;   // --note-speed 2..8; unset: play.ini's
    std::string replay;              // --replay FILE: play a stored run again
    std::optional<int> speed_percent;  // --speed: 50 to 100 in steps of 5
    std::string practice;            // --practice SECTION: its name or number
    bool check = false;              // --check: report on --song's chart and exit
    // --ads none|local; unset: none in windowed runs and the page, the scripted service headless.
    std::optional<rt::AdsProvider> ads;
    // --audio-buffer auto|N, the sound device's buffer (windowed runs); unset: window.ini's choice.
    std::optional<rt::AudioBufferRequest> audio_buffer;
};

struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // names the option; empty when the command line is sound
    bool ok() const { return error.empty(); }
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& args);
const char* usage_text();

}  // namespace app
