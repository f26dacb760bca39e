// One logic frame of the game, the same in every front end: the headless run, the window, the
// page and the tests' fixtures all advance the game through step_frame, so a rule about input,
// ads or timing written here holds in all of them. A front end only decides when to call it,
// with what input, and what it draws with (the world's renderer).
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/engine/world.hpp"

namespace rt {

// What the platform brings to one logic frame.
struct FrameInput {
    std::vector<InputEvent> events;  // the frame's input, in the order it came
    // When the input was taken, in seconds of the platform's clock (the events' ages count back
    // from it); negative where the frames keep no real time (headless runs).
    double input_time_seconds = -1;
    bool draw = false;               // run the drawing stage (the frame is shown or saved)
    double measured_fps = 60;        // the rate the device could reach, as the game reads it
    // The game left the foreground since the last frame: this frame, and only this one, sees the
    // system's pause (System::left_foreground). Headless systems follow the script instead.
    bool left_foreground = false;
    bool dump = false;                     // a `dump` trace line at the end of the frame
    std::vector<std::string> screenshots;  // PNG files the drawn frame is written to (needs draw)
};

// Which frames of a run there are, and which of them are dumped and saved: the same in every
// front end.
struct FramePlan {
    std::optional<long> frames;  // frames 0 to N - 1; unset: until the world ends
    std::set<long> dump_frames;  // a dump trace line at the end of each
    // PNG files by frame: those frames are drawn, then saved.
    std::multimap<long, std::string> screenshots;

    // Whether frame `f` is to run in `world`.
    bool runs(long f, const World& world) const { return !world.ended() && (!frames || f < *frames); }
    // Frame `f`'s dump and screenshots put into `in`; a frame to be saved is drawn.
    void mark(long f, FrameInput& in) const;
};

// The seconds of sound one logic frame stands for: 1 / the target rate (30 frames a second while
// the game has set none), however long the frame took to run.
double frame_seconds(const World& world);

// Runs one logic frame, in this order:
//   1. the ads service sees the input first and keeps what falls on an advertisement it shows;
//   2. the world's frame (timers, input, handlers, movement, overlap and, when `draw`, the
//      drawing, with whatever the ads service shows drawn over the game);
//   3. the sound advances by frame_seconds(world);
//   4. the system is told the frame is over (a pause reported for one frame ends);
//   5. the dump line, then the screenshots.
// Returns false with the reason in `error` when a screenshot cannot be written (the frame has run).
bool step_frame(World& world, FrameInput input, std::string& error);

}  // namespace rt
