// The headless frame loop.
#include "runtime/platform/headless_run.hpp"

#include "runtime/engine/world.hpp"
#include "runtime/platform/frame_step.hpp"
#include "runtime/platform/input_script.hpp"

namespace rt {

std::string run_headless_frames(const HeadlessTargets& t, const HeadlessRunOptions& o) {
    for (long f = 0; !o.frames || f < *o.frames; ++f) {
        if (t.world.ended()) break;
        FrameInput in;
        // The script's service verbs take effect before the frame runs.
        in.events = t.script.frame_events(f, t.system, t.ads);
        in.measured_fps = o.measured_fps;
        in.dump = o.dump_frames.count(f) > 0;
        for (auto [at, end] = o.screenshots.equal_range(f); at != end; ++at) in.screenshots.push_back(at->second);
        in.draw = !in.screenshots.empty();
        std::string error;
        if (!step_frame(t.world, std::move(in), error)) return error;
    }
    return {};
}

}  // namespace rt
