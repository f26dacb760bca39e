// The headless run: frames back to back, input from the script, everything written to the trace.
#include <iostream>
#include <memory>
#include <sstream>

#include "app/app.hpp"
#include "game/ads/ads.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/platform/headless_run.hpp"
#include "runtime/platform/input_script.hpp"
#include "runtime/storage/storage.hpp"

namespace app {

namespace {

// Far longer than any script a test or a player writes.
constexpr size_t max_script_bytes = 64u << 20;

// The script's text, or an exit code with a message.
int read_script(const std::string& input, std::string& text) {
    if (input.empty()) return exit_done;
    const std::string too_long = "--input: the script is longer than " + std::to_string(max_script_bytes >> 20) + " MB";
    if (input == "-") {
        char block[65536];
        while (std::cin.read(block, sizeof block) || std::cin.gcount() > 0) {
            if (text.size() + static_cast<size_t>(std::cin.gcount()) > max_script_bytes) {
                report(too_long);
                return exit_usage;
            }
            text.append(block, static_cast<size_t>(std::cin.gcount()));
        }
        return exit_done;
    }
    // A regular file only: a FIFO or a device (/dev/zero) would wait or read without end.
    rt::ReadResult file = rt::read_file(input, max_script_bytes);
    if (file.status != rt::ReadStatus::ok) {
        report(file.error.rfind("larger than", 0) == 0 ? too_long : "--input: cannot read '" + input + "': " + file.error);
        return exit_usage;
    }
    text = std::move(file.text);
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

    // Screenshots draw through an offscreen GL context, which outlives the kit's renderer.
    rt::Assets gl_assets;
    gl_assets.data_dir = folders.data;
    std::unique_ptr<rt::gfx::GlContext> context;
    std::unique_ptr<rt::Renderer> gl;
    if (!c.screenshots.empty()) {
        std::string error;
        context = rt::gfx::make_offscreen_context(error);
        if (context) gl = rt::gfx::make_gl_renderer(*context, gl_assets, error);
        if (!gl) {
            report("--screenshot needs an offscreen GL context, and none could be made: " + error);
            return exit_failure;
        }
    }
    rt::HeadlessKit kit(folders.data, folders.storage, std::move(gl), c.os.value_or(rt::OsKind::desktop),
                        c.ads.value_or(rt::AdsProvider::scripted), game::stand_in_ad_fonts());
    if (!c.trace.empty() && !kit.trace.open(c.trace)) {
        report("--trace: cannot write '" + c.trace + "': " + kit.trace.error());
        return exit_failure;
    }

    rt::World world(kit.services(), c.seed);
    game::Game g;
    if (int rc = install_game(c, world, g); rc != exit_done) return rc;
    // The screenshots' renderer needs the catalogue the game has just registered (sprites' frames
    // and origins), or every sprite is drawn whole from its corner.
    gl_assets = kit.assets;

    rt::ScriptPlayer player(std::move(script.events));
    rt::HeadlessRunOptions run;
    run.frames = c.frames;
    run.dump_frames = c.dump_frames;
    run.measured_fps = c.measured_fps;
    for (const Screenshot& s : c.screenshots) run.screenshots.emplace(s.frame, s.path);
    const std::string stopped = rt::run_headless_frames({world, player, kit.system, kit.ads}, run);
    if (!kit.trace.flush()) {
        report("--trace: cannot write '" + c.trace + "': " + kit.trace.error() + "; the cut trace is removed");
        kit.trace.discard();
        return exit_failure;
    }
    if (!stopped.empty()) {
        report("--screenshot: " + stopped);
        return exit_failure;
    }
    return exit_done;
}

}  // namespace app
