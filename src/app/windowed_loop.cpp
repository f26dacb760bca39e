// The windowed run: a 640 x 960 portrait window, real sound, keyboard, mouse and touch, frames
// paced at the target rate by a monotonic clock (rt::run_window), each one run through the one
// frame step.
#include <fstream>

#include "app/app.hpp"
#include "game/ads/ads.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/device_loop.hpp"

namespace app {

// Checks the chart file, opens the device kit, installs the game in a world and hands both to
// rt::run_window until the run ends. The trace and the frame times are written afterwards, even if
// the run was stopped by a screenshot failure. Failures before the loop return at once; later ones
// are gathered in rc.
int run_windowed(const CommandLine& c, const Folders& folders) {
    if (int rc = check_files(c); rc != exit_done) return rc;
    rt::DeviceOptions o{.data_dir = folders.data, .storage_dir = folders.storage, .os = c.os};
    o.ads = c.ads.value_or(rt::AdsProvider::none);
    o.ad_fonts = game::stand_in_ad_fonts();
    o.trace_path = c.trace;
    o.audio_buffer_from_settings = true;
    o.audio_buffer_request = c.audio_buffer;
    std::string error;
    std::unique_ptr<rt::DeviceKit> kit = rt::DeviceKit::open(o, error);
    if (!kit) {
        // Tests whether the message starts with "--trace". Such an error concerns the trace file,
        // so the hint about running headless would not help and is left out.
        const bool the_trace = error.rfind("--trace", 0) == 0;
        report(the_trace ? error : error + " (--headless runs without one)");
        return exit_failure;
    }
    if (!kit->warning.empty()) report("warning: " + kit->warning);

    rt::World world(kit->services(), c.seed);
    game::Game g;
    if (int rc = install_game(c, world, g); rc != exit_done) return rc;

    std::vector<double> frame_times_ms;
    const rt::WindowRun run{.plan = frame_plan(c),
                            .reading_bounds_fps = game::songflow::governor_bounds_fps(),
                            .smooth = [&] { return game::smooth_motion(g); },
                            .frame_times_ms = c.frame_times.empty() ? nullptr : &frame_times_ms};
    int rc = exit_done;
    // An empty string means the loop was not stopped by an error.
    if (const std::string stopped = rt::run_window(*kit, world, run); !stopped.empty()) {
        report("--screenshot: " + stopped);
        rc = exit_failure;
    }
    if (!finish_trace(kit->trace, c.trace)) rc = exit_failure;
    if (!c.frame_times.empty()) {
        std::ofstream out(c.frame_times, std::ios::trunc);
        for (double ms : frame_times_ms) out << ms << '\n';
        if (!out) report("--frame-times: cannot write '" + c.frame_times + "'");
    }
    return rc;
}

}  // namespace app
