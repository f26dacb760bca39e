// The headless frame loop: frames back to back through the one frame step, input from the
// script, dumps and screenshots where asked. The binary and the in-process scenario tests run
// games through this one loop.
#pragma once
#include <string>

#include "runtime/platform/frame_step.hpp"

namespace rt {

class ScriptPlayer;
class HeadlessSystem;
class QueuedAds;

// Only the frames to be saved are drawn.
struct HeadlessRunOptions : FramePlan {
    double measured_fps = 60;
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
