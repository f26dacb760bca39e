// The headless frame loop: frames back to back, input from the script, dumps where asked.
// The binary and the in-process scenario tests run games through this one loop.
#pragma once
#include <functional>
#include <optional>
#include <set>

namespace rt {

class World;
class Audio;
class Trace;
class ScriptPlayer;
class HeadlessSystem;
class HeadlessAds;

struct HeadlessRunOptions {
    std::optional<long> frames;  // frames 0 to N - 1; unset: until the world ends
    std::set<long> dump_frames;  // a dump trace line at the end of each
    double measured_fps = 60;
    std::function<bool(long frame)> draws;        // whether the frame is drawn (default: none)
    std::function<bool(long frame)> after_frame;  // after the dump; false stops the run
};

struct HeadlessTargets {
    World& world;
    ScriptPlayer& script;
    HeadlessSystem& system;
    HeadlessAds& ads;
    Audio& audio;
    Trace& trace;
};

// Returns false when after_frame stopped the run, true when it ran its frames or the world ended.
bool run_headless_frames(const HeadlessTargets& t, const HeadlessRunOptions& o);

}  // namespace rt
