// tavlorin_audio_gaps: measures a recording of the game's sound output (raw 16-bit samples, as
// SDL's disk audio driver writes them) for dropouts: runs of silence between the first sound and
// the last that the song itself does not have, and sample-to-sample steps larger than any in the
// song itself (the click of a cut).
//
//   tavlorin_audio_gaps RECORDING.raw --song SONG.ogg [--trace TRACE --sounds DIR] [--rate HZ]
//                       [--channels N] [--max-gap-ms MS]
//   tavlorin_audio_gaps --length SONG.ogg      (prints the song's length in seconds)
//
// The recording is laid over the song by their first sounds. With the run's trace (and the data
// folder's sounds), the stretches where another sound of the game plays over the song (a combo's
// jingle, the results' fanfare) are left out of the step test: a mix may step further than the song.
//
// Exit 0 when the recording has no silence longer than --max-gap-ms (2 by default) beyond the
// song's own and no step larger than the song's own largest; 1 otherwise; 2 for a bad command line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace {

// A sample this close to zero is silence: the mixer writes exact zeros where nothing plays.
constexpr int silence_level = 1;

struct Samples {
    std::vector<int16_t> data;  // interleaved
    int channels = 2;
    int rate = 44100;
    size_t frames() const { return channels > 0 ? data.size() / static_cast<size_t>(channels) : 0; }
    bool silent(size_t frame) const {
        for (int c = 0; c < channels; ++c)
            if (std::abs(data[frame * static_cast<size_t>(channels) + static_cast<size_t>(c)]) > silence_level) return false;
        return true;
    }
};

struct Gap {
    size_t start, frames;
};
struct Step {
    size_t frame;
    int size;
};

std::vector<Gap> silent_runs(const Samples& s, size_t first, size_t last, size_t min_frames) {
    std::vector<Gap> out;
    size_t run_start = first;
    bool in_run = false;
    for (size_t f = first; f <= last; ++f) {
        if (s.silent(f)) {
            if (!in_run) run_start = f, in_run = true;
        } else if (in_run) {
            if (f - run_start > min_frames) out.push_back({run_start, f - run_start});
            in_run = false;
        }
    }
    return out;
}

// The largest step between neighbouring samples of one channel, and where it is.
Step largest_step(const Samples& s, size_t first, size_t last) {
    Step best{0, 0};
    const size_t ch = static_cast<size_t>(s.channels);
    for (size_t f = std::max<size_t>(first, 1); f <= last; ++f)
        for (size_t c = 0; c < ch; ++c) {
            int step = std::abs(static_cast<int>(s.data[f * ch + c]) - static_cast<int>(s.data[(f - 1) * ch + c]));
            if (step > best.size) best = {f, step};
        }
    return best;
}

// Steps larger than `limit`, at most one per 10 ms, the first `max_count` of them.
std::vector<Step> steps_over(const Samples& s, size_t first, size_t last, int limit, size_t max_count) {
    std::vector<Step> out;
    const size_t ch = static_cast<size_t>(s.channels);
    const size_t spacing = static_cast<size_t>(s.rate / 100);
    for (size_t f = std::max<size_t>(first, 1); f <= last && out.size() < max_count; ++f)
        for (size_t c = 0; c < ch; ++c) {
            int step = std::abs(static_cast<int>(s.data[f * ch + c]) - static_cast<int>(s.data[(f - 1) * ch + c]));
            if (step > limit && (out.empty() || f - out.back().frame > spacing)) {
                out.push_back({f, step});
                break;
            }
        }
    return out;
}

bool read_raw(const std::string& path, Samples& s) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    s.data.resize(bytes.size() / 2);
    for (size_t i = 0; i < s.data.size(); ++i)  // little-endian, as the disk driver writes on this machine
        s.data[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return true;
}

bool read_ogg(const std::string& path, Samples& s) {
    int channels = 0, rate = 0;
    short* out = nullptr;
    int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &out);
    if (frames <= 0 || !out) return false;
    s.channels = channels;
    s.rate = rate;
    s.data.assign(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    std::free(out);
    return true;
}

double ms(size_t frames, int rate) { return 1000.0 * static_cast<double>(frames) / rate; }

struct Stretch {
    double from, to;  // seconds of the recording
};

std::string field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    size_t at = line.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    if (at < line.size() && line[at] == '"') {
        size_t end = line.find('"', at + 1);
        return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
    }
    size_t end = line.find_first_of(",}", at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

double ogg_seconds(const std::string& path) {
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &error, nullptr);
    if (!v) return -1;
    double seconds = stb_vorbis_stream_length_in_seconds(v);
    stb_vorbis_close(v);
    return seconds;
}

// Where the other sounds of the game play over the song, in seconds of the recording: from the
// trace's frames, laid over the recording at the song's first play. The recording runs a little
// slower than the frames (the disk driver sleeps a buffer's length after writing each), so frames
// are stretched over it by the recording's length against the run's frames at 30 a second.
std::vector<Stretch> other_sounds(const std::string& trace_path, const std::string& sounds_dir,
                                  const std::string& song_name, double song_starts_at, double recorded_seconds) {
    std::vector<Stretch> out;
    std::ifstream in(trace_path);
    std::string line;
    long song_frame = -1, last_frame = 0;
    std::vector<std::pair<long, std::string>> plays;
    while (std::getline(in, line)) {
        last_frame = std::max(last_frame, std::atol(field(line, "f").c_str()));
        if (field(line, "ev") != "sound") continue;
        const std::string op = field(line, "op"), sound = field(line, "sound");
        if (op != "play" && op != "loop") continue;
        if (sound == song_name) {
            if (song_frame < 0) song_frame = std::atol(field(line, "f").c_str());
        } else if (sound != song_name + "_charted") {  // the song's charted part plays with it
            plays.push_back({std::atol(field(line, "f").c_str()), sound});
        }
    }
    if (song_frame < 0) return out;
    const double stretch = std::min(1.0, recorded_seconds / (static_cast<double>(last_frame + 1) / 30));
    for (const auto& [frame, sound] : plays) {
        double length = ogg_seconds(sounds_dir + "/" + sound + ".ogg");
        if (length < 0) length = 5;  // unknown: a generous stretch
        const double at = song_starts_at + static_cast<double>(frame - song_frame) / 30 * stretch;
        // The window's frames are not evenly spaced over the recording (a slow frame, a room
        // change), so where a frame falls is known to within a second or so.
        out.push_back({at - 1.0, at + length + 1.0});
    }
    return out;
}

bool inside(const std::vector<Stretch>& stretches, double t) {
    for (const Stretch& s : stretches)
        if (t >= s.from && t <= s.to) return true;
    return false;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "tavlorin_audio_gaps: %s\nusage: tavlorin_audio_gaps RECORDING.raw --song SONG.ogg [--trace TRACE "
                 "--sounds DIR] [--rate HZ] [--channels N] [--max-gap-ms MS]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--length") == 0) {
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_filename(argv[2], &error, nullptr);
        if (!v) return usage((std::string("cannot read '") + argv[2] + "'").c_str());
        std::printf("%.3f\n", stb_vorbis_stream_length_in_seconds(v));
        stb_vorbis_close(v);
        return 0;
    }
    std::string recording, song, trace, sounds_dir;
    Samples rec;
    double max_gap_ms = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--song" || a == "--trace" || a == "--sounds") {
            const char* v = next();
            if (!v) return usage((a + " needs a path").c_str());
            (a == "--song" ? song : a == "--trace" ? trace : sounds_dir) = v;
        } else if (a == "--rate" || a == "--channels" || a == "--max-gap-ms") {
            const char* v = next();
            char* end = nullptr;
            double x = v ? std::strtod(v, &end) : 0;
            if (!v || *end != '\0' || !(x > 0) || x > 1e6) return usage((a + " needs a positive number").c_str());
            if (a == "--rate") rec.rate = static_cast<int>(x);
            else if (a == "--channels") rec.channels = static_cast<int>(x);
            else max_gap_ms = x;
        } else if (recording.empty() && !a.empty() && a[0] != '-') {
            recording = a;
        } else {
            return usage(("unknown argument '" + a + "'").c_str());
        }
    }
    if (recording.empty()) return usage("no recording given");
    if (song.empty()) return usage("no --song given");
    if (!trace.empty() && sounds_dir.empty()) return usage("--trace needs --sounds, the data folder's sounds");
    if (!read_raw(recording, rec)) return usage(("cannot read '" + recording + "'").c_str());
    Samples own;
    if (!read_ogg(song, own)) return usage(("cannot decode '" + song + "'").c_str());
    // One of the five songs plays as two sounds, SONG.ogg and its charted part SONG_charted.ogg:
    // the song the recording is held against is the two added.
    if (song.size() > 4 && song.compare(song.size() - 4, 4, ".ogg") == 0) {
        Samples part;
        if (read_ogg(song.substr(0, song.size() - 4) + "_charted.ogg", part) && part.channels == own.channels &&
            part.rate == own.rate)
            for (size_t i = 0; i < own.data.size() && i < part.data.size(); ++i)
                own.data[i] = static_cast<int16_t>(std::clamp(own.data[i] + part.data[i], -32768, 32767));
    }

    size_t first = 0, last = rec.frames();
    while (first < last && rec.silent(first)) ++first;
    while (last > first && rec.silent(last - 1)) --last;
    if (first >= last) {
        std::printf("%s: silent throughout\n", recording.c_str());
        return 1;
    }
    --last;
    size_t own_first = 0;
    while (own_first < own.frames() && own.silent(own_first)) ++own_first;
    const double rec_start = static_cast<double>(first) / rec.rate;
    const double own_start = static_cast<double>(own_first) / own.rate;
    std::printf("%s: %.2f s recorded, sound from %.3f s to %.3f s\n", recording.c_str(), ms(rec.frames(), rec.rate) / 1000,
                rec_start, ms(last, rec.rate) / 1000);

    // The song's own silences, in seconds of the song.
    const size_t min_frames = static_cast<size_t>(std::floor(max_gap_ms / 1000.0 * rec.rate));
    std::vector<Stretch> own_silences;
    for (const Gap& g : silent_runs(own, own_first, own.frames() - 1, static_cast<size_t>(std::floor(max_gap_ms / 2000.0 * own.rate))))
        own_silences.push_back({static_cast<double>(g.start) / own.rate, static_cast<double>(g.start + g.frames) / own.rate});
    // The song is laid over the recording from first sound to last: the two drift apart between
    // resyncs (the disk driver plays a little slower than the clock, so each resync moves the song
    // forward), so a silence of the song counts within 0.25 s of its place.
    size_t own_last = own.frames() - 1;
    while (own_last > own_first && own.silent(own_last)) --own_last;
    const double stretch = (static_cast<double>(last) / rec.rate - rec_start) /
                           (static_cast<double>(own_last) / own.rate - own_start);
    for (Stretch& s : own_silences)
        s = {rec_start + (s.from - own_start) * stretch - 0.25, rec_start + (s.to - own_start) * stretch + 0.25};

    size_t own_count = 0;
    std::vector<Gap> gaps;
    for (const Gap& g : silent_runs(rec, first, last, min_frames)) {
        const double t = static_cast<double>(g.start) / rec.rate, t_end = static_cast<double>(g.start + g.frames) / rec.rate;
        if (inside(own_silences, t) && inside(own_silences, t_end)) ++own_count;
        else gaps.push_back(g);
    }
    std::printf("silences longer than %g ms that the song does not have: %zu (and %zu of the song's own)\n", max_gap_ms,
                gaps.size(), own_count);
    // A cut is heard as a click where the wave drops to nothing and where it comes back.
    auto edge = [&](size_t f) {
        int step = 0;
        const size_t ch = static_cast<size_t>(rec.channels);
        for (size_t c = 0; f > 0 && c < ch; ++c)
            step = std::max(step, std::abs(static_cast<int>(rec.data[f * ch + c]) - static_cast<int>(rec.data[(f - 1) * ch + c])));
        return step;
    };
    for (const Gap& g : gaps)
        std::printf("  at %.3f s: %.1f ms (steps of %d into it, %d out of it)\n", ms(g.start, rec.rate) / 1000,
                    ms(g.frames, rec.rate), edge(g.start), edge(g.start + g.frames));
    bool ok = gaps.empty();

    std::vector<Stretch> mixed;
    if (!trace.empty()) {
        const std::string name = song.substr(song.find_last_of('/') + 1, song.size() - song.find_last_of('/') - 5);
        mixed = other_sounds(trace, sounds_dir, name, rec_start, static_cast<double>(rec.frames()) / rec.rate);
        std::printf("other sounds over the song: %zu stretches, left out of the step test:", mixed.size());
        for (const Stretch& m : mixed) std::printf(" %.2f-%.2f", m.from, m.to);
        std::printf("\n");
    }
    const Step own_step = largest_step(own, 0, own.frames() - 1);
    std::printf("largest step in the song itself: %d\n", own_step.size);
    std::vector<Step> over;
    for (const Step& st : steps_over(rec, first, last, own_step.size, 1000000))
        if (!inside(mixed, static_cast<double>(st.frame) / rec.rate)) over.push_back(st);
    std::printf("steps larger than the song's own: %zu\n", over.size());
    for (size_t i = 0; i < over.size() && i < 20; ++i)
        std::printf("  at %.3f s: %d\n", ms(over[i].frame, rec.rate) / 1000, over[i].size);
    ok = ok && over.empty();
    std::printf("%s\n", ok ? "no dropouts" : "DROPOUTS");
    return ok ? 0 : 1;
}
