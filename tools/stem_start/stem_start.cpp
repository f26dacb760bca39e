// tavlorin_stem_start: what starting a song folder with a long MP3 stem costs the game thread and
// the memory: makes a song folder whose song.mp3 lasts MINUTES (60 by default; 10 s encoded once
// without the bit reservoir, its frames repeated, so the file is made in seconds), then runs a
// 60 Hz frame loop on SDL's audio (the dummy driver unless SDL_AUDIODRIVER names another): at
// frame 30 it reads the folder as choosing the song does and starts its stems together. Prints
// each figure on a line of its own: the folder's reading, the start, the longest frame gap before
// and from the start on, and the resident memory before, right after and 5 s into the song.
//
//   tavlorin_stem_start [--minutes N] [--stems K] [--seek SECONDS] [--keep DIR]
//
// --stems K plays the MP3 with K-1 more copies of it as other stems. --seek S moves every stem
// together to S seconds into the song a second after the start (as a practised section late in a
// long song does), and prints what that cost the frame. Exit 0 when it ran, 1 when
// the audio could not open or the song could not be read, 2 for a bad command line.
#include <lame/lame.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/library/song_folder.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/trace.hpp"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Resident memory now, in MB, from /proc/self/status.
double rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// 10 s of a tone with a beat, as CBR frames that stand alone, repeated to fill `minutes`.
bool write_long_mp3(const fs::path& path, int minutes) {
    constexpr int rate = 44100, seconds = 10;
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, rate);
    lame_set_num_channels(gf, 2);
    lame_set_brate(gf, 128);
    lame_set_disable_reservoir(gf, 1);
    lame_set_bWriteVbrTag(gf, 0);
    if (lame_init_params(gf) < 0) return false;
    std::vector<short> pcm(static_cast<size_t>(rate * seconds * 2));
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = (i % (rate / 2)) < 2000 ? 1.0 : 0.3;
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<short>(8000 * beat * std::sin(2 * 3.14159265358979 * 220 * t));
    }
    std::vector<unsigned char> buf(pcm.size() + 7200);
    std::string piece;
    int n = lame_encode_buffer_interleaved(gf, pcm.data(), rate * seconds, buf.data(), static_cast<int>(buf.size()));
    if (n > 0) piece.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    n = lame_encode_flush_nogap(gf, buf.data(), static_cast<int>(buf.size()));
    if (n > 0) piece.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    lame_close(gf);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < minutes * 60 / seconds; ++i) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    int minutes = 60, stems = 1;
    long seek_to = -1;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--minutes" || a == "--stems" || a == "--seek" || a == "--keep") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--keep") {
                keep = v;
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (a == "--seek") {
                if (*end != '\0' || n < 0 || n > 600 * 60) {
                    std::fprintf(stderr, "tavlorin_stem_start: --seek takes whole seconds (0 to 36000)\n");
                    return 2;
                }
                seek_to = n;
                continue;
            }
            if (*end != '\0' || n < 1 || n > (a == "--minutes" ? 600 : 14)) {
                std::fprintf(stderr, "tavlorin_stem_start: %s takes a whole number (%s)\n", a.c_str(),
                             a == "--minutes" ? "1 to 600" : "1 to 14");
                return 2;
            }
            (a == "--minutes" ? minutes : stems) = static_cast<int>(n);
        } else {
            std::fprintf(stderr, "usage: tavlorin_stem_start [--minutes N] [--stems K] [--seek SECONDS] [--keep DIR]\n");
            return 2;
        }
    }
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("tavlorin_stem_start_" + std::to_string(::getpid())) : fs::path(keep);
    fs::create_directories(dir);
    const auto made = clock_type::now();
    if (!write_long_mp3(dir / "song.mp3", minutes)) {
        std::fprintf(stderr, "tavlorin_stem_start: cannot write %s\n", (dir / "song.mp3").c_str());
        return 1;
    }
    const char* others[] = {"guitar", "rhythm", "bass", "drums", "drums_1", "drums_2", "drums_3",
                            "drums_4", "keys", "vocals", "vocals_1", "vocals_2", "crowd"};
    for (int k = 1; k < stems; ++k) fs::copy_file(dir / "song.mp3", dir / (std::string(others[k - 1]) + ".mp3"),
                                                  fs::copy_options::overwrite_existing);
    std::ofstream(dir / "notes.chart") << "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
                                          "[ExpertSingle]\n{\n  768 = N 0 0\n}\n";
    std::printf("file: %s, %.1f MB, %d min, made in %.0f ms\n", (dir / "song.mp3").c_str(),
                static_cast<double>(fs::file_size(dir / "song.mp3")) / (1 << 20), minutes, ms_since(made));

    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    rt::Assets assets;
    rt::Trace trace;
    std::string error;
    std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error);
    if (!audio) {
        std::fprintf(stderr, "tavlorin_stem_start: %s\n", error.c_str());
        return 1;
    }
    constexpr double frame_ms = 1000.0 / 60;
    constexpr int start_frame = 30, frames = start_frame + 5 * 60;
    constexpr int seek_frame = start_frame + 60;
    double longest_before = 0, longest_after = 0, read_ms = 0, start_ms = 0, rss_before = 0, rss_started = 0;
    double seek_ms = -1, longest_at_seek = 0;
    std::vector<std::string> names;
    const auto base = clock_type::now();
    auto last = base;
    for (int f = 0; f < frames; ++f) {
        // Frames paced from the base time, as the game's loop paces them.
        std::this_thread::sleep_until(base + std::chrono::microseconds(static_cast<long long>(f * frame_ms * 1000)));
        const auto now = clock_type::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        if (f > 0) (f <= start_frame ? longest_before : longest_after) = std::max(f <= start_frame ? longest_before : longest_after, gap);
        if (f > seek_frame && f <= seek_frame + 3) longest_at_seek = std::max(longest_at_seek, gap);
        last = now;
        if (f == start_frame) {
            rss_before = rss_mb();
            const auto t0 = clock_type::now();
            const game::library::SongFolder song = game::library::load_song_folder(dir.string());
            read_ms = ms_since(t0);
            if (!song.error.empty() || song.audio.empty()) {
                std::fprintf(stderr, "tavlorin_stem_start: the song folder: %s\n", song.error.c_str());
                return 1;
            }
            for (const game::library::AudioFile& a : song.audio) {
                if (!a.problem.empty()) std::fprintf(stderr, "tavlorin_stem_start: %s: %s\n", a.path.c_str(), a.problem.c_str());
                names.push_back("stem_" + a.stem);
                assets.set_sound_file(names.back(), a.path);
            }
            const auto t1 = clock_type::now();
            audio->play_together(names, 10);
            start_ms = ms_since(t1);
            rss_started = rss_mb();
            std::printf("stems: %zu, length read: %.1f s\n", names.size(), song.audio_ms() / 1000);
        }
        if (f == seek_frame && seek_to >= 0) {
            const auto t = clock_type::now();
            audio->seek_together(names, static_cast<double>(seek_to), 10);
            seek_ms = ms_since(t);
        }
        audio->advance(frame_ms / 1000);
    }
    const double rss_playing = rss_mb();
    // The seek itself happens where the sound is mixed, out of the frame loop's sight: timed here on
    // a decoder of its own, with the first block read after it.
    double decoder_seek_ms = -1;
    if (seek_to >= 0) {
        std::string why;
        if (auto d = rt::sound_file::open_decoder((dir / "song.mp3").string(), rt::sound_file::Kind::mp3, &why)) {
            d->prepare_seeks();
            std::vector<short> block(4096 * 2);
            // As a song's stems are: opened a while before the seek (the song has been playing).
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const auto t = clock_type::now();
            const bool ok = d->seek_seconds(static_cast<double>(seek_to)) && d->read(block.data(), 4096) > 0;
            decoder_seek_ms = ok ? ms_since(t) : -1;
        }
    }
    const bool playing = audio->is_playing("stem_song");
    audio.reset();
    if (keep.empty()) fs::remove_all(dir);
    std::printf("folder read (as choosing the song): %.2f ms\n", read_ms);
    std::printf("start of the stems: %.2f ms\n", start_ms);
    std::printf("longest frame gap before the start: %.2f ms\n", longest_before);
    std::printf("longest frame gap from the start on: %.2f ms\n", longest_after);
    if (seek_ms >= 0)
        std::printf("seek of the stems to %ld s: %.2f ms asked, longest frame gap of the 3 frames after it: %.2f ms; "
                    "one decoder's seek and first block: %.2f ms\n",
                    seek_to, seek_ms, longest_at_seek, decoder_seek_ms);
    std::printf("resident memory: %.1f MB before, %.1f MB started, %.1f MB after 5 s of the song%s\n", rss_before,
                rss_started, rss_playing, playing ? "" : " (it had stopped)");
    return 0;
}
