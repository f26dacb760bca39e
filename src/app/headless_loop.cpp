// The headless run: frames back to back, input from the script, everything written to the trace.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/app.hpp"
#include "app/renderers.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/headless_run.hpp"
#include "runtime/platform/input_script.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace app {

namespace {

// The script's text, or an exit code with a message.
int read_script(const std::string& input, std::string& text) {
    if (input.empty()) return exit_done;
    if (input == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        text = all.str();
        return exit_done;
    }
    std::optional<std::string> file = rt::read_whole_file(input);
    if (!file) {
        report("--input: cannot read '" + input + "'");
        return exit_usage;
    }
    text = std::move(*file);
    return exit_done;
}

}  // namespace

int run_headless(const CommandLine& c, const Folders& folders) {
    std::string script_text;
    if (int rc = read_script(c.input, script_text); rc != exit_done) return rc;
    rt::InputScript script = rt::parse_input_script(script_text);
    if (!script.ok()) {
        report(script.error);
        return exit_usage;
    }
    if (int rc = check_files(c); rc != exit_done) return rc;

    rt::Trace trace;
    if (!c.trace.empty() && !trace.open(c.trace)) {
        report("--trace: cannot write '" + c.trace + "'");
        return exit_failure;
    }

    rt::Assets assets;
    assets.data_dir = folders.data;
    std::unique_ptr<rt::Renderer> gfx;
    std::unique_ptr<OffscreenGl> offscreen;
    if (c.screenshots.empty()) {
        gfx = rt::make_null_renderer();
    } else {
        std::string error;
        offscreen = make_offscreen_gl(assets, error);
        if (!offscreen) {
            report("--screenshot needs an offscreen GL context, and none could be made: " + error);
            return exit_failure;
        }
    }
    rt::Renderer& renderer = offscreen ? offscreen->renderer() : *gfx;
    std::unique_ptr<rt::Audio> audio = rt::make_recording_audio(trace, assets);
    rt::Storage storage(folders.storage, &trace);
    rt::DataFiles data(folders.data);
    rt::HeadlessSystem system(trace, c.os.value_or(rt::OsKind::desktop));
    rt::HeadlessHaptics haptics(trace);
    rt::HeadlessAds ads(trace);
    rt::Services services{renderer, *audio, storage, data, system, haptics, ads, trace, assets};

    rt::World world(services, c.seed);
    game::Game g;
    if (int rc = install_game(c, world, g); rc != exit_done) return rc;

    rt::ScriptPlayer player(std::move(script.events));
    rt::HeadlessRunOptions run;
    run.frames = c.frames;
    run.dump_frames = c.dump_frames;
    run.measured_fps = c.measured_fps;
    auto shot_due = [&](long f) {
        for (const Screenshot& s : c.screenshots)
            if (s.frame == f) return true;
        return false;
    };
    run.draws = shot_due;
    run.after_frame = [&](long f) {
        for (const Screenshot& s : c.screenshots) {
            if (s.frame != f) continue;
            std::string error;
            if (!renderer.screenshot(s.path, error)) {
                report("--screenshot: cannot write frame " + std::to_string(f) + " to '" + s.path + "': " + error);
                return false;
            }
        }
        return true;
    };
    const bool finished = rt::run_headless_frames({world, player, system, ads, *audio, trace}, run);
    trace.flush();
    return finished ? exit_done : exit_failure;
}

}  // namespace app
