// The song library: searching 2,000 generated song folders with no cache (cold: every folder
// read) and with the cache of the search before (warm: nothing unchanged is read), and loading a
// 10,000-note chart from both formats onto the highway.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/game.hpp"
#include "game/library/charts.hpp"
#include "game/library/library.hpp"
#include "game/library/placement.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/storage/storage.hpp"

namespace {

namespace fs = std::filesystem;

std::string chart_text(int notes, int seed) {
    std::string t = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n  7680 = B 150000\n}\n";
    for (const char* section : {"[ExpertSingle]", "[HardSingle]", "[MediumSingle]", "[EasySingle]"}) {
        t += std::string(section) + "\n{\n";
        for (int i = 0; i < notes; ++i)
            t += "  " + std::to_string(768 + i * 96) + " = N " + std::to_string((i + seed) % 5) + " " +
                 std::to_string(i % 9 == 0 ? 192 : 0) + "\n";
        t += "}\n";
    }
    return t;
}

// 2,000 song folders in groups of 50 (artist folders), each a song.ini and a notes.chart.
struct Folders {
    fs::path root = fs::temp_directory_path() / "tavlorin-library-bench";
    fs::path storage = root / "storage";
    Folders() {
        fs::remove_all(root);
        for (int i = 0; i < 2000; ++i) {
            const fs::path dir = root / "songs" / ("artist" + std::to_string(i / 50)) / ("song" + std::to_string(i));
            fs::create_directories(dir);
            std::ofstream(dir / "song.ini") << "[song]\nname = Song " << i << "\nartist = Artist " << i / 50
                                            << "\nsong_length = 60000\n";
            std::ofstream(dir / "notes.chart") << chart_text(150, i);
        }
        fs::create_directories(storage);
    }
    ~Folders() { fs::remove_all(root); }
};

Folders& folders() {
    static Folders f;
    return f;
}

void BM_ScanLibraryCold(benchmark::State& state) {
    Folders& f = folders();
    rt::Storage storage(f.storage.string(), nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(f.storage / game::library::cache_file);
        state.ResumeTiming();
        const game::library::Library lib = game::library::scan_library({(f.root / "songs").string()}, &storage);
        if (lib.songs.size() != 2000 || lib.folders_read != 2000) state.SkipWithError("not every folder was read");
    }
}
BENCHMARK(BM_ScanLibraryCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanLibraryWarm(benchmark::State& state) {
    Folders& f = folders();
    rt::Storage storage(f.storage.string(), nullptr);
    game::library::scan_library({(f.root / "songs").string()}, &storage);
    for (auto _ : state) {
        const game::library::Library lib = game::library::scan_library({(f.root / "songs").string()}, &storage);
        if (lib.songs.size() != 2000 || lib.folders_read != 0) state.SkipWithError("the cache was not used");
    }
}
BENCHMARK(BM_ScanLibraryWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadTenThousandNoteChart(benchmark::State& state) {
    const std::string text = chart_text(10000, 0);
    for (auto _ : state) {
        const game::library::ReadChart r = game::library::read_text_chart(text);
        const game::library::PlacedChart p = game::library::place_notes(r.parts[3], 0, 0);
        benchmark::DoNotOptimize(p.instances.data());
    }
}
BENCHMARK(BM_LoadTenThousandNoteChart)->Unit(benchmark::kMillisecond);

// A frame of the song list, drawn (through the null renderer) while the view travels down the
// list and back: with 2,000 imported songs only the rows on the display are drawn, so a frame
// costs about what it costs with none.
void BM_SongListFrame(benchmark::State& state) {
    Folders& f = folders();
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, f.storage.string()};
    game::Game g;
    if (state.range(0) > 0) g.options.song_dirs = {(f.root / "songs").string()};
    g.options.start_room = "list_lagu";
    rt::World world{kit.services(), 1};
    game::install(world, g);
    while (world.room().name != "list_lagu") world.run_frame({});
    const double bottom = world.room().height - world.view().height;
    double y = 0, step = 37;
    for (auto _ : state) {
        world.view().y = y;
        world.run_frame({});
        y += step;
        if (y > bottom || y < 0) {
            step = -step;
            y += 2 * step;
        }
    }
    state.counters["list_px"] = world.room().height;
}
BENCHMARK(BM_SongListFrame)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
