// What a screenshot costs (read back, turned upright, written as a PNG): every render test pays it
// for each frame it looks at. The frame is a real one of play, drawn by the GL backend offscreen.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/headless_kit.hpp"

namespace {

// MUSIC 3 on autoplay in an offscreen GL context, a little after the song has started.
struct OffscreenSong {
    rt::Assets assets;  // the renderer keeps reading it
    std::unique_ptr<rt::gfx::GlContext> context;
    rt::gfx::GlRenderer* renderer = nullptr;
    std::optional<rt::HeadlessKit> kit;
    game::Game g;
    std::optional<rt::World> world;

    // Empty `error` once it stands; otherwise why it could not be made.
    explicit OffscreenSong(const char* storage_name, std::string& error) {
        context = rt::gfx::make_offscreen_context(error);
        if (!context) {
            error = "no offscreen GL context: " + error;
            return;
        }
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / storage_name;
        std::filesystem::create_directories(dir);
        assets.data_dir = TAVLORIN_DATA_DIR;
        std::unique_ptr<rt::gfx::GlRenderer> gl = rt::gfx::make_gl_renderer(*context, assets, error);
        if (!gl) return;
        error.clear();
        renderer = gl.get();
        kit.emplace(TAVLORIN_DATA_DIR, dir.string(), std::move(gl));
        g.options.autoplay = true;
        g.options.start_room = "room_halvik";
        world.emplace(kit->services(), 1);
        game::install(*world, g);
        // The renderer draws sprites by the catalogue the game has just registered.
        assets = kit->assets;
        world->set_drawing(false);
        while (world->room().name != "room_halvik") world->run_frame({});
        for (int i = 0; i < 420; ++i) world->run_frame({});
    }
};

void BM_Screenshot(benchmark::State& state) {
    std::string error;
    OffscreenSong song("tavlorin-bench-shot", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    song.world->set_drawing(true);
    song.world->run_frame({});
    const std::string path = (std::filesystem::temp_directory_path() / "tavlorin-bench-shot" / "shot.png").string();
    for (auto _ : state) {
        if (!song.renderer->screenshot(path, error)) {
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
    OffscreenSong song("tavlorin-bench-draw", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        song.world->draw_ahead(0);
        glFinish();
    }
}

// Frames of play drawn the same way, one every fifth frame of the song from where the one above is
// drawn to about a minute in: the song's busier and quieter moments, not one frame's. The argument
// is how far past its logic frame each drawing shows the room, in hundredths of a frame: 0 draws
// the logic frame itself (all that `--no-smooth` draws), 50 the frame smooth motion draws halfway
// to the next one at 60 frames a second (what each frame it adds costs). The counters are the
// draw calls and quads of a frame.
void BM_DrawPlaySong(benchmark::State& state) {
    std::string error;
    OffscreenSong song("tavlorin-bench-song", error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double ahead = static_cast<double>(state.range(0)) / 100;
    double calls = 0, quads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 5; ++i) song.world->run_frame({});
        state.ResumeTiming();
        song.world->draw_ahead(ahead);
        glFinish();
        const rt::gfx::FrameStats s = song.renderer->last_frame_stats();
        calls += s.draw_calls;
        quads += s.quads;
    }
    state.counters["draw_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    state.counters["quads"] = benchmark::Counter(quads, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlayFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// 300 frames, 5 apart: 1500 frames, 50 s at 30 frames a second.
BENCHMARK(BM_DrawPlaySong)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(300);
