// Memory of the SDL audio backend while it plays the game's songs (on SDL's dummy driver): what
// the process grows by, against what the songs would take decoded whole. The game must stay
// under 64 MB, and five songs of two to three minutes would be some 30 MB each when decoded.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/trace.hpp"

namespace {

double resident_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atof(line + 6);
    std::fclose(f);
    return kib;
}

void BM_PlayEverySongInTurn(benchmark::State& state) {
    rt::Assets assets;
    assets.data_dir = TAVLORIN_DATA_DIR;
    std::vector<std::pair<std::string, double>> songs;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(assets.data_dir + "/sounds", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".ogg") continue;
        std::string name = it->path().stem().string();
        double seconds = rt::sound_file::probe(assets, name).length_seconds;
        if (seconds > 20) songs.emplace_back(name, seconds);
    }
    if (songs.empty()) {
        state.SkipWithError("the data folder has no Ogg songs");
        return;
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    rt::Trace trace;
    std::string error;
    std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error);
    if (!audio) {
        state.SkipWithError(("no audio device: " + error).c_str());
        return;
    }
    const double before_kib = resident_kib();
    double peak_kib = before_kib;
    double decoded_kib = 0;
    for (auto _ : state) {
        for (const auto& [name, seconds] : songs) {
            // The music-sync cycle: from the middle of the song, stopped and played again.
            audio->set_offset(name, seconds / 2);
            audio->play(name, 10, false);
            for (int frame = 0; frame < 6; ++frame) {
                SDL_Delay(33);
                audio->advance(1.0 / 30);
                peak_kib = std::max(peak_kib, resident_kib());
            }
            audio->stop(name);
            audio->advance(1.0 / 30);
        }
    }
    for (const auto& [name, seconds] : songs) decoded_kib += seconds * 44100 * 4 / 1024;
    state.counters["songs"] = static_cast<double>(songs.size());
    state.counters["growth_while_playing_kib"] = peak_kib - before_kib;
    state.counters["decoded_whole_kib"] = decoded_kib;
}
BENCHMARK(BM_PlayEverySongInTurn)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
