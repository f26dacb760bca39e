// Measures a recording of a practised section (SDL's disk audio driver: raw 16-bit stereo at
// 44100 Hz) against the song's chart and the stems that were heard: how long the section's music
// lasts against its length in the song, the pitch of its notes against the stems' own, and how far
// each note's onset in the recording stands from the moment the highway brings it to the tabs.
// Usage: tavlorin_practice_check RECORDING.raw RUN.trace CHART.ini SECTION_NUMBER SPEED_PERCENT STEM.ogg...
//        tavlorin_practice_check --silence STEM.ogg OUT.wav   (a silent WAV as long as the stem)
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../assetgen/chart_measure.hpp"
#include "game/core/layout.hpp"
#include "game/practice/practice.hpp"
#include "game/practice/sections.hpp"

namespace {

constexpr int rate = 44100;
constexpr double frames_per_second = 30;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The frame of a trace line, and whether it holds every one of the given pieces.
struct Line {
    long frame;
    std::string text;
};
std::vector<Line> lines_with(const std::string& trace, const std::vector<std::string>& pieces) {
    std::vector<Line> out;
    std::istringstream in(trace);
    for (std::string l; std::getline(in, l);) {
        bool all = true;
        for (const std::string& p : pieces) all = all && l.find(p) != std::string::npos;
        if (all) out.push_back({std::stol(l.substr(l.find("\"f\":") + 4)), l});
    }
    return out;
}

// The strongest frequency from 60 Hz to 2 kHz over `len` samples from `at`: a Hann window, the
// spectrum read every quarter of a bin, the peak refined by a parabola through its neighbours.
double peak_hz(const std::vector<float>& s, size_t at, size_t len, int rate) {
    if (len < 16 || at + len > s.size()) return 0;
    constexpr int steps_per_bin = 4;
    const double n = double(len), step_hz = double(rate) / n / steps_per_bin;
    const size_t k0 = static_cast<size_t>(60.0 / step_hz), k1 = static_cast<size_t>(2000.0 / step_hz);
    std::vector<double> windowed(len);
    for (size_t i = 0; i < len; ++i) windowed[i] = (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n)) * double(s[at + i]);
    std::vector<double> mag(k1 + 2, 0);
    for (size_t k = k0 - 1; k <= k1 + 1; ++k) {
        const std::complex<double> turn = std::polar(1.0, -2 * M_PI * double(k) * step_hz / double(rate));
        std::complex<double> acc = 0, w = 1;
        for (size_t i = 0; i < len; ++i, w *= turn) acc += windowed[i] * w;
        mag[k] = std::abs(acc);
    }
    size_t best_k = k0;
    for (size_t k = k0; k <= k1; ++k)
        if (mag[k] > mag[best_k]) best_k = k;
    const double a = mag[best_k - 1], b = mag[best_k], c = mag[best_k + 1];
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return (double(best_k) + shift) * step_hz;
}

// The strength of one frequency over `len` samples from `at` (a Hann window).
double tone(const std::vector<float>& s, size_t at, size_t len, int rate, double hz) {
    if (len < 16 || at + len > s.size()) return 0;
    const std::complex<double> turn = std::polar(1.0, -2 * M_PI * hz / double(rate));
    std::complex<double> acc = 0, w = 1;
    for (size_t i = 0; i < len; ++i, w *= turn)
        acc += (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(len))) * double(s[at + i]) * w;
    return std::abs(acc);
}

struct Decoded {
    int channels = 0, rate = 0;
    std::vector<float> mono;
};
Decoded decode(const char* path) {
    Decoded d;
    short* samples = nullptr;
    const int frames = stb_vorbis_decode_filename(path, &d.channels, &d.rate, &samples);
    if (frames <= 0 || d.rate <= 0 || d.channels <= 0) {
        std::free(samples);
        return {};
    }
    d.mono.resize(static_cast<size_t>(frames));
    for (size_t i = 0; i < d.mono.size(); ++i) {
        float v = 0;
        for (int c = 0; c < d.channels; ++c) v += samples[i * size_t(d.channels) + size_t(c)];
        d.mono[i] = v / float(d.channels) / 32768.0f;
    }
    std::free(samples);
    return d;
}

// A WAV of 16-bit silence with the stem's rate, channels and length, through a temporary file.
int write_silence(const char* stem, const std::string& out) {
    const Decoded d = decode(stem);
    if (d.rate <= 0) {
        std::fprintf(stderr, "cannot decode %s\n", stem);
        return 1;
    }
    const std::uint32_t data = static_cast<std::uint32_t>(d.mono.size() * size_t(d.channels) * 2);
    auto u32 = [](std::string& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff); };
    auto u16 = [](std::string& b, std::uint16_t v) { b += char(v & 0xff), b += char(v >> 8); };
    std::string h = "RIFF";
    u32(h, 36 + data);
    h += "WAVEfmt ";
    u32(h, 16), u16(h, 1), u16(h, std::uint16_t(d.channels)), u32(h, std::uint32_t(d.rate));
    u32(h, std::uint32_t(d.rate * d.channels * 2)), u16(h, std::uint16_t(d.channels * 2)), u16(h, 16);
    h += "data";
    u32(h, data);
    const std::string tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << h << std::string(data, '\0');
        if (!f.flush()) {
            std::fprintf(stderr, "cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    return std::rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 1;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--silence") return write_silence(argv[2], argv[3]);
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s RECORDING.raw RUN.trace CHART.ini SECTION_NUMBER SPEED_PERCENT STEM.ogg...\n"
                             "       %s --silence STEM.ogg OUT.wav\n", argv[0], argv[0]);
        return 2;
    }
    const std::string raw = read_all(argv[1]), trace = read_all(argv[2]), chart = read_all(argv[3]);
    const size_t section_number = std::strtoul(argv[4], nullptr, 10);
    const double speed = std::strtod(argv[5], nullptr) / 100;
    if (!(speed >= 0.5 && speed <= 1)) {
        std::fprintf(stderr, "speed %s is not 50 to 100\n", argv[5]);
        return 2;
    }
    std::vector<float> rec(raw.size() / 4);
    for (size_t i = 0; i < rec.size(); ++i) {
        short l, r;
        std::memcpy(&l, raw.data() + 4 * i, 2);
        std::memcpy(&r, raw.data() + 4 * i + 2, 2);
        rec[i] = (float(l) + float(r)) / 65536.0f;
    }
    // The stems heard, mixed as the game mixes them (summed).
    std::vector<float> song;
    int song_rate = 0;
    for (int a = 6; a < argc; ++a) {
        const Decoded d = decode(argv[a]);
        if (d.rate <= 0 || (song_rate != 0 && d.rate != song_rate)) {
            std::fprintf(stderr, "cannot decode %s (or its rate differs from the other stems')\n", argv[a]);
            return 1;
        }
        song_rate = d.rate;
        if (song.size() < d.mono.size()) song.resize(d.mono.size(), 0.0f);
        for (size_t i = 0; i < d.mono.size(); ++i) song[i] += d.mono[i];
    }

    const std::vector<game::practice::Section> sections = game::practice::sections_of_song_chart(chart);
    if (section_number < 1 || section_number > sections.size()) {
        std::fprintf(stderr, "no section %zu\n", section_number);
        return 2;
    }
    const game::practice::Section& sec = sections[section_number - 1];
    const double round_start = std::max(0.0, sec.start_s - game::practice::count_in_seconds);
    std::vector<double> notes;  // the section's notes, song seconds
    for (const measure::ChartObject& o : measure::chart_objects(chart)) {
        const double t = layout::seconds_for_note_x(o.x);
        if (o.name == "obj_pindah_room" || o.name.rfind("garis_", 0) == 0 || t < sec.start_s || t >= sec.end_s) continue;
        notes.push_back(t);
    }
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }), notes.end());

    // Where the recording's frame clock stands: the music's first play (the first sound command
    // that is not a button's, a combo's or the count-in's) is the recording's first sound, which
    // is the stems' first sound from the round's start on, stretched.
    const std::vector<Line> plays = lines_with(trace, {"\"op\":\"play\""});
    const std::vector<Line> rounds = lines_with(trace, {"\"ev\":\"practice\"", "\"op\":\"round\""});
    long play_frame = -1;
    for (const Line& l : plays)
        if (l.text.find("\"sound\":\"combo") == std::string::npos && l.text.find("button") == std::string::npos &&
            l.text.find("start") == std::string::npos && l.text.find("click") == std::string::npos) {
            play_frame = l.frame;
            break;
        }
    constexpr float silent = 0.003f;
    size_t first_sound = 0, first_stem_sound = static_cast<size_t>(round_start * song_rate);
    while (first_sound < rec.size() && std::fabs(rec[first_sound]) < silent) ++first_sound;
    while (first_stem_sound < song.size() && std::fabs(song[first_stem_sound]) < silent) ++first_stem_sound;
    if (play_frame < 0 || first_sound >= rec.size() || first_stem_sound >= song.size()) {
        std::fprintf(stderr, "no music in the run or the recording\n");
        return 1;
    }
    const double t0 = double(first_sound) / rate - (double(first_stem_sound) / song_rate - round_start) / speed;
    auto rec_time = [&](long frame) { return t0 + double(frame - play_frame) / frames_per_second; };

    const std::vector<double> found = measure::onsets(rec, rate);
    const std::vector<double> stem_onsets = measure::onsets(song, song_rate);
    std::vector<long> starts = {play_frame};
    for (const Line& l : rounds) starts.push_back(l.frame);
    std::printf("section %zu \"%s\" %.3f-%.3f s, %zu notes, speed %.2f, %zu rounds recorded\n", section_number,
                sec.name.c_str(), sec.start_s, sec.end_s, notes.size(), speed, starts.size() - 1);
    std::vector<double> offsets_ms, pitch_err;
    bool length_ok = starts.size() > 1;
    // The onset nearest `want`, and how far it stands.
    auto nearest_onset = [&](double want) {
        auto it = std::lower_bound(found.begin(), found.end(), want);
        double best = 1e9, at = 0;
        for (auto j : {it, it == found.begin() ? it : std::prev(it)})
            if (j != found.end() && std::fabs(*j - want) < best) best = std::fabs(*j - want), at = *j;
        return std::pair{at, best};
    };
    // Each note's pitch in the stems, measured in its middle: from a quarter of the way to the next
    // note, over at most 93 ms of the recording (the same number of samples on both sides).
    struct Note {
        double t, into_s;
        size_t len;
        double hz;
    };
    std::vector<Note> measured;
    for (size_t i = 0; i < notes.size(); ++i) {
        const double gap_s = i + 1 < notes.size() ? std::min(0.3, notes[i + 1] - notes[i]) : 0.3;
        Note n{notes[i], 0.25 * gap_s, std::min<size_t>(4096, static_cast<size_t>(0.7 * gap_s / speed * rate)), 0};
        n.hz = peak_hz(song, static_cast<size_t>((n.t + n.into_s) * song_rate), n.len, song_rate);
        measured.push_back(n);
    }
    // The music is put in place by its play and every seek (each round's jump back, and the
    // resyncs that keep it with the frames); between two of them it plays on by the sound device's
    // clock. SDL's disk driver paces its writes by sleeping, so its samples drift from the frames'
    // clock: each such piece of a round is found in the recording where the most of its notes have
    // both an onset and their own pitch (within a second of where the frame clock puts them), and
    // that shift is reported; the onsets and pitches are then measured against it.
    std::vector<long> moves = {play_frame};
    for (const Line& l : lines_with(trace, {"\"op\":\"seek\""})) moves.push_back(l.frame);
    std::sort(moves.begin(), moves.end());
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    constexpr double match_s = 0.05;
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        // A note meets the tabs at its round's start plus its song time from the round's start, slowed.
        auto frame_of = [&](const Note& n) { return double(starts[k]) + (n.t - round_start) / speed * frames_per_second; };
        size_t matched = 0;
        std::vector<double> errs, shifts_ms;
        std::vector<std::pair<double, double>> spans;  // song seconds between a piece's halves, recording seconds per song second
        for (size_t m = 0; m < moves.size(); ++m) {
            std::vector<const Note*> piece;
            for (const Note& n : measured) {
                const double f = frame_of(n);
                if (f >= double(std::max(moves[m], starts[k])) && (m + 1 == moves.size() || f < double(moves[m + 1])) &&
                    f < double(starts[k + 1]))
                    piece.push_back(&n);
            }
            if (piece.empty()) continue;
            auto want_of = [&](const Note& n, double shift) { return rec_time(starts[k]) + shift + (n.t - round_start) / speed; };
            auto best_shift = [&](const std::vector<const Note*>& part) {
                double shift = 0;
                int most = -1;
                for (int d_ms = -1000; d_ms <= 1000; d_ms += 2) {
                    int score = 0;
                    for (const Note* n : part) {
                        const double want = want_of(*n, d_ms / 1000.0);
                        score += nearest_onset(want).second < 0.02;
                        const size_t at = static_cast<size_t>(std::max(0.0, want + n->into_s / speed) * rate);
                        const double here = tone(rec, at, n->len, rate, n->hz);
                        score += here > tone(rec, at, n->len, rate, n->hz * 1.03) && here > tone(rec, at, n->len, rate, n->hz / 1.03);
                    }
                    if (score > most || (score == most && std::abs(d_ms) < std::fabs(shift * 1000))) most = score, shift = d_ms / 1000.0;
                }
                return shift;
            };
            const double shift = best_shift(piece);
            shifts_ms.push_back(shift * 1000);
            for (const Note* n : piece) {
                const double want = want_of(*n, shift);
                const auto [at, off] = nearest_onset(want);
                offsets_ms.push_back((at - want) * 1000);
                if (off >= match_s) continue;
                ++matched;
                const double hz = peak_hz(rec, static_cast<size_t>((at + n->into_s / speed) * rate), n->len, rate);
                if (hz > 0 && n->hz > 0) errs.push_back(std::fabs(hz / n->hz - 1) * 100);
            }
            // How long the piece lasts in the recording, found without the speed asked for: the
            // stems' own onsets in it (away from its ends, where the seeks crossfade) laid over the
            // recording's at every stretch from 0.9 to 1.1 times 1/speed and every start that puts
            // one of its first onsets on a recorded one; the stretch that lays the most within 10 ms.
            const double from_t = round_start + (double(std::max(moves[m], starts[k]) - starts[k]) / frames_per_second) * speed + 0.3;
            const double to_t = round_start + (double(std::min(m + 1 < moves.size() ? moves[m + 1] : starts[k + 1], starts[k + 1]) - starts[k]) / frames_per_second) * speed - 0.3;
            std::vector<double> own;
            for (double u : stem_onsets)
                if (u >= from_t && u <= to_t) own.push_back(u);
            if (own.size() < 8) continue;
            double best_r = 0;
            size_t best_count = 0;
            for (double r = 0.9 / speed; r <= 1.1 / speed; r += 0.0002 / speed)
                for (size_t first = 0; first < 3; ++first) {
                    const double guess = want_of(Note{own[first], 0, 0, 0}, shift);
                    for (auto it = std::lower_bound(found.begin(), found.end(), guess - 1.0);
                         it != found.end() && *it <= guess + 1.0; ++it) {
                        size_t count = 0;
                        for (double u : own) count += nearest_onset(*it + (u - own[first]) * r).second < 0.01;
                        if (count > best_count) best_count = count, best_r = r;
                    }
                }
            spans.push_back({to_t - from_t, best_r});
        }
        double span_sum = 0, weighted = 0;
        if (spans.empty()) length_ok = false;
        for (auto [span, per] : spans) span_sum += span, weighted += span * per;
        const double slope = span_sum > 0 ? weighted / span_sum : 0;
        pitch_err.insert(pitch_err.end(), errs.begin(), errs.end());
        length_ok = length_ok && std::fabs(slope * speed - 1) <= 0.01;
        std::string shifts;
        for (double d : shifts_ms) shifts += (shifts.empty() ? "" : ", ") + std::to_string(std::lround(d));
        std::printf("round %zu (its pieces %s ms from the frame clock's place): %zu of %zu notes with an onset within "
                    "50 ms; recording seconds per song second %.4f (1/speed %.4f, %.2f %% off); pitch: median %.3f %%, "
                    "%zu of %zu within 1 %%\n",
                    k + 1, shifts.c_str(), matched, notes.size(), slope, 1 / speed, std::fabs(slope * speed - 1) * 100,
                    median(errs), static_cast<size_t>(std::count_if(errs.begin(), errs.end(), [](double e) { return e <= 1; })),
                    errs.size());
    }
    std::vector<double> abs_ms;
    for (double o : offsets_ms) abs_ms.push_back(std::fabs(o));
    std::printf("onsets against the stretched beat: median offset %.1f ms, |offset| median %.1f ms, 90th percentile %.1f ms\n",
                median(offsets_ms), median(abs_ms), quantile(abs_ms, 0.9));
    std::printf("pitch over every round: median %.3f %%, %.0f %% of notes within 1 %%\n", median(pitch_err),
                pitch_err.empty() ? 0.0
                                  : 100.0 * double(std::count_if(pitch_err.begin(), pitch_err.end(), [](double e) { return e <= 1; })) /
                                        double(pitch_err.size()));
    // The section lasts 1/speed as long in every round, its notes keep their pitch (the median
    // within 1 %), and they sound on the stretched beat (half of them within 20 ms of it).
    const bool pitch_ok = !pitch_err.empty() && median(pitch_err) <= 1;
    const bool onsets_ok = !abs_ms.empty() && median(abs_ms) <= 20;
    std::printf("%s: length %s, pitch %s, onsets %s\n", length_ok && pitch_ok && onsets_ok ? "PASS" : "FAIL",
                length_ok ? "ok" : "off", pitch_ok ? "ok" : "off", onsets_ok ? "ok" : "off");
    return length_ok && pitch_ok && onsets_ok ? 0 : 1;
}
