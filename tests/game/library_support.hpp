// Song folders written by the tests: Standard MIDI Files and .chart texts built in code, and short
// sine-wave audio.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace library_test {

// One MIDI track's events, with delta times; running status is used where asked.
class MidiTrack {
public:
    MidiTrack& name(const std::string& n) { return meta(0, 0x03, n); }
    MidiTrack& tempo(std::uint32_t at, std::uint32_t us_per_beat) {
        return meta(at, 0x51, std::string{static_cast<char>(us_per_beat >> 16), static_cast<char>(us_per_beat >> 8),
                                          static_cast<char>(us_per_beat)});
    }
    MidiTrack& meta(std::uint32_t at, int type, const std::string& data) {
        delta(at);
        bytes_ += '\xff';
        bytes_ += static_cast<char>(type);
        vlq(static_cast<std::uint32_t>(data.size()));
        bytes_ += data;
        running_ = 0;
        return *this;
    }
    // Absolute ticks, in order. velocity 0 with `on` is a note-off written as a note-on.
    MidiTrack& event(std::uint32_t at, int status, int a, int b, bool use_running = false) {
        delta(at);
        if (!(use_running && running_ == status)) bytes_ += static_cast<char>(status);
        bytes_ += static_cast<char>(a);
        bytes_ += static_cast<char>(b);
        running_ = status;
        return *this;
    }
    MidiTrack& on(std::uint32_t at, int note) { return event(at, 0x90, note, 100); }
    MidiTrack& off(std::uint32_t at, int note) { return event(at, 0x80, note, 0); }
    MidiTrack& raw(const std::string& b) {
        bytes_ += b;
        return *this;
    }
    std::string chunk(bool end_marker = true, long stated_change = 0) const {
        std::string body = bytes_;
        if (end_marker) body += std::string("\x00\xff\x2f\x00", 4);
        const std::uint32_t len = static_cast<std::uint32_t>(static_cast<long>(body.size()) + stated_change);
        std::string out = "MTrk";
        for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(len >> s);
        return out + body;
    }

private:
    void delta(std::uint32_t at) {
        vlq(at - now_);
        now_ = at;
    }
    void vlq(std::uint32_t v) {
        char buf[5];
        int n = 0;
        buf[n++] = static_cast<char>(v & 0x7f);
        while (v >>= 7) buf[n++] = static_cast<char>((v & 0x7f) | 0x80);
        while (n) bytes_ += buf[--n];
    }
    std::string bytes_;
    std::uint32_t now_ = 0;
    int running_ = 0;
};

inline std::string midi_file(int format, int ticks_per_beat, const std::vector<std::string>& chunks) {
    std::string out("MThd\0\0\0\x06", 8);
    out += static_cast<char>(0);
    out += static_cast<char>(format);
    out += static_cast<char>(0);
    out += static_cast<char>(chunks.size());
    out += static_cast<char>(ticks_per_beat >> 8);
    out += static_cast<char>(ticks_per_beat & 0xff);
    for (const std::string& c : chunks) out += c;
    return out;
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A mono 16-bit WAV of a quiet sine: audio the readers and the game can time.
inline std::string sine_wav(double seconds, int rate = 8000) {
    const std::uint32_t frames = static_cast<std::uint32_t>(seconds * rate);
    auto le = [](std::string& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    };
    std::string out = "RIFF";
    le(out, 36 + frames * 2, 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, static_cast<std::uint32_t>(rate), 4);
    le(out, static_cast<std::uint32_t>(rate * 2), 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(3000 * std::sin(i * 2 * M_PI * 440 / rate))), 2);
    return out;
}

// `count` song folders with a few notes each and no audio, enough for a song list that scrolls
// past its rows.
inline void write_song_folders(const std::filesystem::path& root, int count) {
    std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    for (int i = 0; i < 8; ++i) chart += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    chart += "}\n";
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path dir = root / ("song" + std::to_string(i));
        write_file(dir / "song.ini", "[song]\nname = Song " + std::to_string(i) + "\n");
        write_file(dir / "notes.chart", chart);
    }
}

}  // namespace library_test
