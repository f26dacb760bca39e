// Loading a chart as a song room does it (read the file, parse it once, create every note, then put
// every note to sleep as the loader does a frame later) against merely reading the same file's lines
// into strings. The time per section stays flat from 1,000 to 300,000 sections (fitted O(N)): the file
// is read in one pass, never searched per section, and the notes fall asleep in one pass too.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/charts/loaders.hpp"
#include "game/core/game.hpp"
#include "game/core/layout.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/storage/storage.hpp"

namespace {

struct TempChart {
    std::string dir, path;
    explicit TempChart(int sections) {
        dir = (std::filesystem::temp_directory_path() / ("tavlorin-chart-bench-" + std::to_string(sections))).string();
        std::filesystem::create_directories(dir);
        path = dir + "/chart.ini";
        std::ofstream out(path, std::ios::binary);
        // Every lane's notes, long-note heads and segments, as a song's chart has them.
        for (int i = 0; i < sections; ++i) {
            const game::Lane& lane = game::lane_table[static_cast<size_t>(i % 5)];
            const char* kind = (i % 7 == 0) ? lane.long_head : (i % 7 < 3) ? lane.sustain : lane.normal_note;
            out << "[instance_" << i << "]\r\nname=" << kind << "\r\nX=" << (300 + i * 4) << "\r\nY="
                << layout::lane_y[static_cast<size_t>(i % 5)] << "\r\n\r\n";
        }
    }
    ~TempChart() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A song room standing empty, ready for a chart.
struct EmptySongRoom {
    TempChart empty{0};
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, empty.dir};
    game::Game game;
    std::unique_ptr<rt::World> world;
    EmptySongRoom() {
        game.options.chart_override = empty.path;
        world = std::make_unique<rt::World>(kit.services(), 1);
        game::install(*world, game);
        world->goto_room("room_halvik");
    }
};

void BM_LoadChartFile(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    TempChart chart(sections);
    EmptySongRoom room;
    for (auto _ : state) {
        std::optional<std::string> text = rt::read_whole_file(chart.path, rt::max_chart_file_bytes);
        if (!text) {
            state.SkipWithError("the chart could not be read");
            break;
        }
        int made = game::place_chart(*room.world, *text);
        for (const char* kind : game::note_kinds) room.world->deactivate_kind(kind);
        // The activation window's first look at the sleepers (where they are sorted in).
        room.world->activate_region(0, 0, 1, 1);
        benchmark::DoNotOptimize(made);
        state.PauseTiming();
        if (made != sections) state.SkipWithError("not every section made its note");
        room.world->goto_room("room_halvik");  // the room starts afresh, empty
        state.ResumeTiming();
    }
    state.SetComplexityN(sections);
    state.counters["sections_per_second"] =
        benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadChartFile)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The yardstick: the same file's lines read into strings, and nothing else.
void BM_ReadChartLines(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    TempChart chart(sections);
    for (auto _ : state) {
        std::ifstream in(chart.path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["sections_per_second"] =
        benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadChartLines)->Arg(20000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
