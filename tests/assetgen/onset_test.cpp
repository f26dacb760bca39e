// Every chart note falls on a sound: a simple onset detector on each song's decoded audio (not
// the score) finds an onset close to the notes' music times (half of them within 15 ms, nine in ten
// within 30 ms), and the music never plays on for long while the chart rests. The charted part is
// heard and loud enough against the rest; the songs are mastered loud without clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "chart.hpp"
#include "chart_files.hpp"
#include "chart_measure.hpp"
#include "game/core/levels.hpp"
#include "game/core/layout.hpp"
#include "music.hpp"

namespace {

const std::string data_dir = TAVLORIN_DATA_DIR;

using measure::onsets;

struct Song {
    const char* label;
    const char* sound;
    const char* chart;
};

struct Result {
    std::array<measure::OnsetFit, levels::count> levels;  // each level's chart against the song
    double peak = 0, rms = 0;                              // of the decoded samples, every channel
    std::string error;
};

const Song* songs_begin();

Result check(const Song& s, const std::string& dir) {
    Result r;
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const std::string path = dir + "/sounds/" + s.sound + ".ogg";
    const int n = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &pcm);
    if (n <= 0 || !pcm) {
        r.error = "cannot decode " + path;
        return r;
    }
    double energy = 0;
    for (size_t i = 0; i < static_cast<size_t>(n) * channels; ++i) {
        const double v = pcm[i] / 32768.0;
        r.peak = std::max(r.peak, std::fabs(v));
        energy += v * v;
    }
    r.rms = std::sqrt(energy / (static_cast<double>(n) * channels));
    std::vector<float> mono(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += pcm[static_cast<size_t>(i) * channels + c];
        mono[i] = sum / (32768.0f * channels);
    }
    std::free(pcm);
    const std::vector<double> found = onsets(mono, rate);
    for (int level = 0; level < levels::count; ++level) {
        const std::string file = levels::chart_file(s.chart, static_cast<size_t>(&s - songs_begin()), level);
        std::ifstream in(data_dir + "/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        r.levels[static_cast<size_t>(level)] = measure::fit_onsets(mono, rate, found, measure::chart_objects(text.str()));
    }
    return r;
}

const Song songs[] = {
    {"MUSIC 1", "indonesia_pusaka", "small.ini"}, {"MUSIC 2", "seperti_bintang", "melodic.ini"},
    {"MUSIC 3", "diujung_jalan", "rock.ini"},     {"MUSIC 4", "mervon_mimpi_indah", "dream.ini"},
    {"MUSIC 5", "ini_cinta", "fast.ini"},
};

const Song* songs_begin() { return songs; }

std::vector<Result> check_all(const std::string& dir) {
    std::vector<Result> results(5);
    std::vector<std::thread> threads;
    for (int k = 0; k < 5; ++k) threads.emplace_back([&, k] { results[k] = check(songs[k], dir); });
    for (auto& t : threads) t.join();
    return results;
}

TEST(ContentMusic, EveryChartNoteOfEveryLevelLiesOnAnOnsetOfItsSong) {
    const std::vector<Result> results = check_all(data_dir);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(results[k].error.empty()) << songs[k].label << ": " << results[k].error;
        for (int level = 0; level < levels::count; ++level) {
            const measure::OnsetFit& r = results[k].levels[static_cast<size_t>(level)];
            const std::string what = std::string(songs[k].label) + " " + levels::names[static_cast<size_t>(level)];
            EXPECT_GT(r.notes, 50u) << what;
            std::printf("%s: %zu notes, onsets off by %.1f ms (median) and %.1f ms (90 %%)\n", what.c_str(), r.notes,
                        r.median_ms, r.p90_ms);
            EXPECT_LE(r.median_ms, 15.0) << what;
            EXPECT_LE(r.p90_ms, 30.0) << what;
            EXPECT_LE(r.loud_rest_s, 4.0) << what << ": the music plays on without a note from " << r.loud_rest_at
                                          << " s";
        }
    }
}

// How loud a note's own pitch (its fundamental and octave) sounds just after it starts, in dB (the
// songs are all mastered to one loudness, so levels compare between renders).
double pitch_level(const std::vector<float>& mono, int rate, double t, int midi) {
    auto band = [&](double from, double to) {
        const long a = std::lround(from * rate), b = std::lround(to * rate);
        if (a < 0 || b > static_cast<long>(mono.size())) return 0.0;
        double sum = 0;
        for (int h = 1; h <= 2; ++h) {
            const double w = 2 * 3.14159265358979 * 440.0 * std::pow(2.0, (midi - 69) / 12.0) * h / rate;
            const double c = 2 * std::cos(w);
            double s1 = 0, s2 = 0;
            for (long i = a; i < b; ++i) {
                const double s0 = mono[static_cast<size_t>(i)] + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            sum += s1 * s1 + s2 * s2 - c * s1 * s2;
        }
        return sum;
    };
    return 10 * std::log10(band(t + 0.005, t + 0.06) + 1e-9);
}

std::vector<float> decode_mono(const std::string& path) {
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int n = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &pcm);
    std::vector<float> mono(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += pcm[static_cast<size_t>(i) * channels + c];
        mono[static_cast<size_t>(i)] = sum / (32768.0f * channels);
    }
    std::free(pcm);
    return mono;
}

TEST(ContentMusic, TheChartedPartIsHeardAtTheNotes) {
    // The songs rendered once more without the notes the charts stand on: at the pitched chart
    // notes the notes' own pitches must sound clearly louder in the real songs, so that the notes
    // are carried by the charted part and not by backing that plays on the same beats (a buried or
    // missing part fails).
    const std::filesystem::path gen = std::filesystem::path(data_dir).parent_path() / "assetgen";
    const std::filesystem::path tmp =
        std::filesystem::temp_directory_path() / ("tavlorin_muted_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(tmp);
    const std::string cmd = gen.string() + " --out " + tmp.string() + " --mute-charted --only song > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<music::Song> all = music::songs();
    for (int k = 0; k < 5; ++k) {
        const music::Song& song = all[static_cast<size_t>(k)];
        ASSERT_EQ(std::string(song.sound), songs[k].sound);
        const chart::Chart c = chart::build(song.score, song.style);
        const std::vector<float> full = decode_mono(data_dir + "/sounds/" + song.sound + ".ogg");
        const std::vector<float> muted = decode_mono(tmp.string() + "/sounds/" + song.sound + ".ogg");
        ASSERT_FALSE(full.empty() || muted.empty()) << songs[k].label;
        std::vector<double> level_full, level_muted;
        for (const chart::Entry& e : c.entries) {
            if ((e.kind != chart::Kind::normal && e.kind != chart::Kind::head) || e.partner || e.midi == 0) continue;
            level_full.push_back(pitch_level(full, 32000, e.t, e.midi));
            level_muted.push_back(pitch_level(muted, 32000, e.t, e.midi));
        }
        ASSERT_GT(level_full.size(), 50u) << songs[k].label;
        std::sort(level_full.begin(), level_full.end());
        std::sort(level_muted.begin(), level_muted.end());
        const double f = level_full[level_full.size() / 2], m = level_muted[level_muted.size() / 2];
        std::printf("%s: the notes' pitches %.1f dB louder with the charted part than without\n", songs[k].label,
                    f - m);
        EXPECT_GE(f - m, 3.0) << songs[k].label;
    }
    std::filesystem::remove_all(tmp);
}

double db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

// RMS of a decoded sound over every channel; negative when it cannot be read.
double decoded_rms(const std::string& path) {
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int n = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &pcm);
    if (n <= 0 || !pcm) return -1;
    double energy = 0;
    for (size_t i = 0; i < static_cast<size_t>(n) * channels; ++i) energy += (pcm[i] / 32768.0) * (pcm[i] / 32768.0);
    std::free(pcm);
    return std::sqrt(energy / (static_cast<double>(n) * channels));
}

TEST(ContentMusic, TheChartedPartIsAtMostSixDecibelsUnderTheRest) {
    // Each song's charted part and everything else rendered apart at one gain: the part the player
    // follows is never buried under the backing, whatever the instruments' levels in the mix.
    const std::filesystem::path gen = std::filesystem::path(data_dir).parent_path() / "assetgen";
    const std::filesystem::path tmp =
        std::filesystem::temp_directory_path() / ("tavlorin_stems_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(tmp);
    const std::string cmd = gen.string() + " --out " + tmp.string() + " --stems --only song > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const Song& s : songs) {
        const std::string stem = tmp.string() + "/sounds/" + s.sound;
        const double part = decoded_rms(stem + "_charted.ogg"), rest = decoded_rms(stem + "_rest.ogg");
        ASSERT_GT(part, 0) << s.label << ": " << stem << "_charted.ogg";
        ASSERT_GT(rest, 0) << s.label << ": " << stem << "_rest.ogg";
        std::printf("%s: the charted part %+.1f dB against the rest\n", s.label, db(part) - db(rest));
        EXPECT_GE(db(part) - db(rest), -6.0) << s.label;
    }
    std::filesystem::remove_all(tmp);
}

TEST(ContentMusic, SongsAreMasteredLoudWithoutClippingAndLeaveRoomForTheChime) {
    // The combo chime plays over a song at full gain, so its peak and the song's together stay
    // below full scale.
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const std::string chime = data_dir + "/sounds/combo_combo.ogg";
    const int n = stb_vorbis_decode_filename(chime.c_str(), &channels, &rate, &pcm);
    ASSERT_GT(n, 0) << chime;
    double chime_peak = 0;
    for (size_t i = 0; i < static_cast<size_t>(n) * channels; ++i) chime_peak = std::max(chime_peak, std::fabs(pcm[i] / 32768.0));
    std::free(pcm);
    const std::vector<Result> results = check_all(data_dir);
    for (int k = 0; k < 5; ++k) {
        const Result& r = results[k];
        ASSERT_TRUE(r.error.empty()) << songs[k].label << ": " << r.error;
        EXPECT_NEAR(db(r.rms), -14.0, 1.0) << songs[k].label;
        EXPECT_LE(db(r.peak), -1.0) << songs[k].label;
        EXPECT_LT(r.peak + chime_peak, 1.0) << songs[k].label << ": peak " << db(r.peak) << " dBFS, chime "
                                            << db(chime_peak) << " dBFS";
    }
}

}  // namespace
