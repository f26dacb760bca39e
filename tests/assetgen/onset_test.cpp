// Every chart note falls on a sound: a simple onset detector on each song's decoded audio (not
// the score) finds an onset within 15 ms of every note's music time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "chart_files.hpp"
#include "game/core/layout.hpp"

namespace {

const std::string data_dir = TAVLORIN_DATA_DIR;

// Onset times in seconds: where the energy of the signal's changes (a first difference, which
// weighs attacks and highs) jumps well above its level just before, picked at local peaks.
std::vector<double> onsets(const std::vector<float>& mono, int rate) {
    const int hop = rate / 1000;  // 1 ms
    const int win = 4 * hop;
    const size_t frames = mono.size() / hop;
    std::vector<double> energy(frames, 0.0);
    for (size_t k = 0; k < frames; ++k) {
        double e = 0;
        for (int i = 0; i < win; ++i) {
            const size_t n = k * hop + i;
            if (n == 0 || n >= mono.size()) continue;
            const double d = mono[n] - mono[n - 1];
            e += d * d;
        }
        energy[k] = e;
    }
    std::vector<double> rise(frames, 0.0);
    for (size_t k = 12; k < frames; ++k) {
        double past = 0;
        for (size_t j = k - 12; j < k - 6; ++j) past += energy[j];
        past /= 6;
        rise[k] = std::log((energy[k] + 1e-9) / (past + 1e-9));
    }
    std::vector<double> out;
    for (size_t k = 8; k + 8 < frames; ++k) {
        if (rise[k] < 0.5) continue;  // energy up by at least 1.65 times
        bool peak = true;
        for (size_t j = k - 8; j <= k + 8 && peak; ++j)
            if (j != k && (rise[j] > rise[k] || (rise[j] == rise[k] && j < k))) peak = false;
        if (peak) out.push_back((k * hop) / double(rate));
    }
    return out;
}

struct Song {
    const char* label;
    const char* sound;
    const char* chart;
};

struct Result {
    size_t notes = 0, off = 0;
    double worst_ms = 0, worst_at = 0;
    std::string error, misses;
};

Result check(const Song& s) {
    Result r;
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const std::string path = data_dir + "/sounds/" + s.sound + ".ogg";
    const int n = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &pcm);
    if (n <= 0 || !pcm) {
        r.error = "cannot decode " + path;
        return r;
    }
    std::vector<float> mono(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += pcm[static_cast<size_t>(i) * channels + c];
        mono[i] = sum / (32768.0f * channels);
    }
    std::free(pcm);
    const std::vector<double> found = onsets(mono, rate);
    const chart_files::File f = chart_files::read(data_dir + "/" + s.chart);
    for (const chart_files::Object& o : f.objects) {
        if (o.name.rfind("garis_", 0) == 0 || o.name == "obj_pindah_room") continue;  // segments, end marker
        const double t = layout::seconds_for_note_x(o.x);
        auto it = std::lower_bound(found.begin(), found.end(), t);
        double best = 1e9;
        if (it != found.end()) best = std::min(best, std::fabs(*it - t));
        if (it != found.begin()) best = std::min(best, std::fabs(*std::prev(it) - t));
        ++r.notes;
        if (best > 0.015) {
            ++r.off;
            if (r.off <= 8) r.misses += " " + std::to_string(t) + "s(" + std::to_string(int(best * 1000)) + "ms)";
        }
        if (best > r.worst_ms / 1000) {
            r.worst_ms = best * 1000;
            r.worst_at = t;
        }
    }
    return r;
}

TEST(ContentMusic, EveryChartNoteLiesOnAnOnsetOfItsSong) {
    const Song songs[] = {
        {"MUSIC 1", "indonesia_pusaka", "small.ini"}, {"MUSIC 2", "seperti_bintang", "melodic.ini"},
        {"MUSIC 3", "diujung_jalan", "rock.ini"},     {"MUSIC 4", "mervon_mimpi_indah", "dream.ini"},
        {"MUSIC 5", "ini_cinta", "fast.ini"},
    };
    Result results[5];
    std::vector<std::thread> threads;
    for (int k = 0; k < 5; ++k) threads.emplace_back([&, k] { results[k] = check(songs[k]); });
    for (auto& t : threads) t.join();
    for (int k = 0; k < 5; ++k) {
        const Result& r = results[k];
        EXPECT_TRUE(r.error.empty()) << songs[k].label << ": " << r.error;
        EXPECT_GT(r.notes, 50u) << songs[k].label;
        EXPECT_EQ(r.off, 0u) << songs[k].label << ": " << r.off << " of " << r.notes
                             << " notes have no onset within 15 ms; the worst is " << r.worst_ms << " ms at "
                             << r.worst_at << " s; misses:" << r.misses;
    }
}

}  // namespace
