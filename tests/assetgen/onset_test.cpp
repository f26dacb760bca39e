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
#include <string>
#include <thread>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "song_audio.hpp"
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
    // The song as it is heard: its charted part and the rest played together.
    const measure::SongAudio audio = measure::decode_song(dir, s.sound);
    if (!audio.error.empty()) {
        r.error = audio.error;
        return r;
    }
    double energy = 0;
    for (float v : audio.samples) {
        r.peak = std::max(r.peak, std::fabs(double(v)));
        energy += double(v) * v;
    }
    r.rms = std::sqrt(energy / static_cast<double>(audio.samples.size()));
    const int rate = audio.rate;
    const std::vector<float> mono = audio.mono();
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

TEST(ContentMusic, TheChartedPartIsHeardAtTheNotes) {
    // The song without its charted part is the song's own sound alone: at the pitched chart notes
    // the notes' own pitches must sound clearly louder with the charted part played beside it, so
    // that the notes are carried by that part and not by backing that plays on the same beats (a
    // buried or missing part fails).
    const std::vector<music::Song> all = music::songs();
    for (int k = 0; k < 5; ++k) {
        const music::Song& song = all[static_cast<size_t>(k)];
        ASSERT_EQ(std::string(song.sound), songs[k].sound);
        const chart::Chart c = chart::build(song.score, song.style);
        const measure::SongAudio full = measure::decode_song(data_dir, song.sound);
        const measure::SongAudio muted = measure::decode_sound(data_dir + "/sounds/" + song.sound + ".ogg");
        ASSERT_TRUE(full.error.empty() && muted.error.empty()) << songs[k].label << ": " << full.error << muted.error;
        const std::vector<float> full_mono = full.mono(), muted_mono = muted.mono();
        std::vector<double> level_full, level_muted;
        for (const chart::Entry& e : c.entries) {
            if ((e.kind != chart::Kind::normal && e.kind != chart::Kind::head) || e.partner || e.midi == 0) continue;
            level_full.push_back(pitch_level(full_mono, full.rate, e.t, e.midi));
            level_muted.push_back(pitch_level(muted_mono, muted.rate, e.t, e.midi));
        }
        ASSERT_GT(level_full.size(), 50u) << songs[k].label;
        std::sort(level_full.begin(), level_full.end());
        std::sort(level_muted.begin(), level_muted.end());
        const double f = level_full[level_full.size() / 2], m = level_muted[level_muted.size() / 2];
        std::printf("%s: the notes' pitches %.1f dB louder with the charted part than without\n", songs[k].label,
                    f - m);
        EXPECT_GE(f - m, 3.0) << songs[k].label;
    }
}

double db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

double rms_of(const measure::SongAudio& a) {
    double energy = 0;
    for (float v : a.samples) energy += double(v) * v;
    return a.samples.empty() ? -1 : std::sqrt(energy / static_cast<double>(a.samples.size()));
}

TEST(ContentMusic, EachSongsChartedPartIsItsOwnSoundAtMostSixDecibelsUnderTheRest) {
    // The game plays each song's charted part beside the rest, so that a miss can quieten it alone:
    // the two files are of one format and length (so that they stay in step), 2:30 to 3:30 long,
    // and the part the player follows is never buried under the backing, whatever the
    // instruments' levels.
    for (const Song& s : songs) {
        const measure::SongAudio part = measure::decode_sound(data_dir + "/sounds/" + s.sound + "_charted.ogg");
        const measure::SongAudio rest = measure::decode_sound(data_dir + "/sounds/" + s.sound + ".ogg");
        ASSERT_TRUE(part.error.empty()) << s.label << ": " << part.error;
        ASSERT_TRUE(rest.error.empty()) << s.label << ": " << rest.error;
        EXPECT_EQ(part.rate, rest.rate) << s.label;
        EXPECT_EQ(part.channels, rest.channels) << s.label;
        EXPECT_EQ(part.frames(), rest.frames()) << s.label;
        // Long enough for a whole form (intro, verses, choruses, a bridge or a solo, an ending).
        const double seconds = rest.rate ? double(rest.frames()) / rest.rate : 0;
        EXPECT_GE(seconds, 150.0) << s.label;
        EXPECT_LE(seconds, 210.0) << s.label;
        std::printf("%s: the charted part %+.1f dB against the rest\n", s.label, db(rms_of(part)) - db(rms_of(rest)));
        EXPECT_GE(db(rms_of(part)) - db(rms_of(rest)), -6.0) << s.label;
    }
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
