// The headless run: frames back to back, input from the script, everything written to the trace.
#include <memory>

#include "app/app.hpp"
#include "game/ads/ads.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/platform/headless_run.hpp"
#include "runtime/platform/input_script.hpp"
#include "runtime/platform/script_file.hpp"

namespace app {

int run_headless(const CommandLine& c, const Folders& folders) {
    std::string script_text, error;
    if (!c.input.empty() && !rt::read_script_file(c.input, script_text, error)) {
        report(error);
        return exit_usage;
    }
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
    const rt::HeadlessRunOptions run{frame_plan(c), c.measured_fps};
    const std::string stopped = rt::run_headless_frames({world, player, kit.system, kit.ads}, run);
    if (!finish_trace(kit.trace, c.trace)) return exit_failure;
    if (!stopped.empty()) {
        report("--screenshot: " + stopped);
        return exit_failure;
    }
    return exit_done;
}

}  // namespace app
