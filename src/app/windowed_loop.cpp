// The windowed run: a 640 x 960 portrait window, real sound, keyboard, mouse and touch, frames
// paced at the target rate by a monotonic clock, each one run through the one frame step.
#include "app/app.hpp"
#include "game/ads/ads.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/frame_pacer.hpp"
#include "runtime/platform/frame_step.hpp"

namespace app {

int run_windowed(const CommandLine& c, const Folders& folders) {
    if (int rc = check_files(c); rc != exit_done) return rc;
    rt::DeviceOptions o{.data_dir = folders.data, .storage_dir = folders.storage, .os = c.os};
    o.ads = c.ads.value_or(rt::AdsProvider::none);
    o.ad_fonts = game::stand_in_ad_fonts();
    std::string error;
    std::unique_ptr<rt::DeviceKit> kit = rt::DeviceKit::open(o, error);
    if (!kit) {
        report(error + " (--headless runs without one)");
        return exit_failure;
    }
    if (!kit->warning.empty()) report("warning: " + kit->warning);
    if (!c.trace.empty() && !kit->trace.open(c.trace)) {
        report("--trace: cannot write '" + c.trace + "'");
        return exit_failure;
    }

    rt::World world(kit->services(), c.seed);
    game::Game g;
    if (int rc = install_game(c, world, g); rc != exit_done) return rc;

    rt::FramePacer pacer(rt::monotonic_seconds());
    for (long f = 0; !world.ended() && (!c.frames || f < *c.frames); ++f) {
        pacer.frame_started(rt::monotonic_seconds());
        const rt::DeviceKit::Events events = kit->poll_events();
        if (events.quit) {
            world.end_game();
            break;
        }
        // The frame after the window lost the foreground sees the system's pause.
        rt::FrameInput in{.events = kit->input.take_events(),
                          .draw = true,
                          .measured_fps = pacer.measured_fps(),
                          .left_foreground = events.left_foreground,
                          .dump = c.dump_frames.count(f) > 0,
                          .screenshots = screenshots_at(c, f)};
        if (!rt::step_frame(world, std::move(in), error)) {
            report("--screenshot: " + error);
            return exit_failure;
        }
        kit->context->present();
        rt::wait_until(pacer.frame_finished(rt::monotonic_seconds(), world.target_fps()));
    }
    kit->trace.flush();
    return exit_done;
}

}  // namespace app
