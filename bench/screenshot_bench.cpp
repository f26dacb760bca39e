// What a screenshot costs (read back, turned upright, written as a PNG): every render test pays it
// for each frame it looks at. The frame is a real one of play, drawn by the GL backend offscreen.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <filesystem>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/headless_kit.hpp"

namespace {

void BM_Screenshot(benchmark::State& state) {
    std::string error;
    std::unique_ptr<rt::gfx::GlContext> context = rt::gfx::make_offscreen_context(error);
    if (!context) {
        state.SkipWithError(("no offscreen GL context: " + error).c_str());
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavlorin-bench-shot";
    std::filesystem::create_directories(dir);
    rt::Assets assets;
    assets.data_dir = TAVLORIN_DATA_DIR;
    std::unique_ptr<rt::gfx::GlRenderer> gl = rt::gfx::make_gl_renderer(*context, assets, error);
    if (!gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    rt::gfx::GlRenderer& renderer = *gl;
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, dir.string(), std::move(gl)};
    game::Game g;
    g.options.autoplay = true;
    g.options.start_room = "room_halvik";
    rt::World world{kit.services(), 1};
    game::install(world, g);
    world.set_drawing(false);
    while (world.room().name != "room_halvik") world.run_frame({});
    for (int i = 0; i < 420; ++i) world.run_frame({});
    world.set_drawing(true);
    world.run_frame({});  // a frame of play a little after the song has started
    const std::string path = (dir / "shot.png").string();
    for (auto _ : state) {
        if (!renderer.screenshot(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// One frame of play drawn by the GL backend offscreen, to the last pixel (glFinish): with a
// software rasterizer, what a windowed frame costs the CPU beyond the game's own few microseconds.
void BM_DrawPlayFrame(benchmark::State& state) {
    std::string error;
    std::unique_ptr<rt::gfx::GlContext> context = rt::gfx::make_offscreen_context(error);
    if (!context) {
        state.SkipWithError(("no offscreen GL context: " + error).c_str());
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavlorin-bench-draw";
    std::filesystem::create_directories(dir);
    rt::Assets assets;
    assets.data_dir = TAVLORIN_DATA_DIR;
    std::unique_ptr<rt::gfx::GlRenderer> gl = rt::gfx::make_gl_renderer(*context, assets, error);
    if (!gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, dir.string(), std::move(gl)};
    game::Game g;
    g.options.autoplay = true;
    g.options.start_room = "room_halvik";
    rt::World world{kit.services(), 1};
    game::install(world, g);
    world.set_drawing(false);
    while (world.room().name != "room_halvik") world.run_frame({});
    for (int i = 0; i < 420; ++i) world.run_frame({});
    for (auto _ : state) {
        world.draw_between(1);
        glFinish();
    }
}

}  // namespace

BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlayFrame)->Unit(benchmark::kMillisecond);
