// The headless frame loop: frames back to back through the one frame step, input from the
// script, dumps and screenshots where asked. The binary and the in-process scenario tests run
// games through this one loop.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>

namespace rt {

class World;
class ScriptPlayer;
class HeadlessSystem;
class QueuedAds;

struct HeadlessRunOptions {
    std::optional<long> frames;  // frames 0 to N - 1; unset: until the world ends
    std::set<long> dump_frames;  // a dump trace line at the end of each
    double measured_fps = 60;
    // PNG files by frame: those frames (and only those) are drawn, then saved.
    std::multimap<long, std::string> screenshots;
};

struct HeadlessTargets {
    World& world;
    ScriptPlayer& script;
    HeadlessSystem& system;  // the script's system verbs set these two
    QueuedAds& ads;
};

// Empty when the run ran its frames or the world ended; otherwise why it stopped (a screenshot
// that could not be written).
std::string run_headless_frames(const HeadlessTargets& t, const HeadlessRunOptions& o);

}  // namespace rt
