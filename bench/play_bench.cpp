// A frame of real play, without drawing: a song room with its whole chart loaded, autoplay
// hitting every note, the HUD, effects and music sync all running.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"

namespace {

struct Play {
    std::filesystem::path storage = std::filesystem::temp_directory_path() / "tavlorin-bench-play";
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, storage.string()};
    game::Game g;
    rt::World world{kit.services(), 1};

    explicit Play(const std::string& room) {
        g.options.autoplay = true;
        g.options.start_room = room;
        game::install(world, g);
        world.set_drawing(false);
        // Boot, then the loading screen, up to the first frame in which the highway moves.
        while (world.room().name != room) world.run_frame({});
        for (int i = 0; i < 321; ++i) world.run_frame({});
    }
    void frame() {
        world.run_frame({});
        kit.audio->advance(1.0 / world.target_fps());
    }
};

// Each iteration is one frame of the song, in order; the song restarts when it ends.
void BM_PlayFrame(benchmark::State& state) {
    const char* rooms[] = {"room_indonesia_pusaka", "room_seperti_bintang", "room_halvik", "room_mervon",
                           "room_ini_cinta"};
    const std::string room = rooms[state.range(0)];
    auto play = std::make_unique<Play>(room);
    long frames = 0;
    for (auto _ : state) {
        if (play->world.room().name != room) {
            state.PauseTiming();
            play = std::make_unique<Play>(room);
            state.ResumeTiming();
        }
        play->frame();
        ++frames;
    }
    state.SetLabel(room);
    state.counters["sleeping"] = static_cast<double>(play->world.sleeping_count());
    state.counters["active"] = static_cast<double>(play->world.active_count());
}

}  // namespace

BENCHMARK(BM_PlayFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
