// One logic frame, shared by every front end.
#include "runtime/platform/frame_step.hpp"

#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/json.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/trace.hpp"

namespace rt {

double frame_seconds(const World& world) {
    // A target of zero or less would give an infinite or negative length, so it counts as 30 and
    // the result is always above zero; a target of 60 gives about 0.0167.
    const double fps = world.target_fps() > 0 ? world.target_fps() : 30.0;
    return 1.0 / fps;
}

void FramePlan::mark(long f, FrameInput& in) const {
    in.dump = dump_frames.count(f) > 0;
    // One frame may have several files; they are taken in the order they were added to the plan.
    for (auto [at, end] = screenshots.equal_range(f); at != end; ++at) in.screenshots.push_back(at->second);
    // Only ever switches drawing on, so a front end that already asked for a drawing keeps it on
    // frames without screenshots.
    in.draw = in.draw || !in.screenshots.empty();
}

bool step_frame(World& world, FrameInput in, std::string& error) {
    // Read before run_frame, so that the dump and the error text carry the number the frame had
    // when it started.
    const long frame = world.frame_number();
    world.ads().take_input(in.events);
    if (in.left_foreground) world.system().left_foreground();
    world.set_measured_fps(in.measured_fps);
    world.set_drawing(in.draw);
    world.set_input_time(in.input_time_seconds);
    world.run_frame(in.events);
    // The rate is read after the world has run, so one the game sets during this frame already
    // governs this frame's sound.
    world.audio().advance(frame_seconds(world));
    world.system().frame_over();
    if (in.dump) {
        world.trace().set_frame(frame);
        world.trace().event("dump", [&](JsonWriter& w) { world.write_dump(w); });
    }
    for (const std::string& path : in.screenshots) {
        // The first failure ends the loop: files saved before it stay, later ones are not tried.
        // The renderer's reason in `error` is wrapped with the frame and path.
        if (!world.gfx().screenshot(path, error)) {
            error = "cannot write frame " + std::to_string(frame) + " to '" + path + "': " + error;
            return false;
        }
    }
    return true;
}

}  // namespace rt
