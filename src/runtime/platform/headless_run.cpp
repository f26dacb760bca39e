// The headless frame loop.
#include "runtime/platform/headless_run.hpp"

#include "runtime/engine/world.hpp"
#include "runtime/platform/frame_step.hpp"
#include "runtime/platform/input_script.hpp"

namespace rt {

std::string run_headless_frames(const HeadlessTargets& t, const HeadlessRunOptions& o) {
    for (long f = 0; o.runs(f, t.world); ++f) {
        FrameInput in;
        // The script's service verbs take effect before the frame runs.
        in.events = t.script.frame_events(f, t.system, t.ads);
        in.measured_fps = o.measured_fps;
        o.mark(f, in);
        std::string error;
        if (!step_frame(t.world, std::move(in), error)) return error;
    }
    return {};
}

}  // namespace rt
