// The headless frame loop.
#include "runtime/platform/headless_run.hpp"

#include "runtime/audio/audio.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/platform/input_script.hpp"
#include "runtime/trace.hpp"

namespace rt {

bool run_headless_frames(const HeadlessTargets& t, const HeadlessRunOptions& o) {
    for (long f = 0; !o.frames || f < *o.frames; ++f) {
        if (t.world.ended()) break;
        // The script's service verbs take effect before the frame runs.
        std::vector<InputEvent> events = t.script.frame_events(f, t.system, t.ads);
        t.world.set_measured_fps(o.measured_fps);
        t.world.set_drawing(o.draws && o.draws(f));
        t.world.run_frame(events);
        // The frame stands for 1 / target seconds of sound, however fast it ran.
        const double fps = t.world.target_fps() > 0 ? t.world.target_fps() : 30.0;
        t.audio.advance(1.0 / fps);
        if (o.dump_frames.count(f)) {
            t.trace.set_frame(f);
            t.trace.event("dump", [&](JsonWriter& w) { t.world.write_dump(w); });
        }
        if (o.after_frame && !o.after_frame(f)) return false;
    }
    return true;
}

}  // namespace rt
