// notes.mid: a Standard MIDI File (format 0 or 1). The tempo map comes from the tempo events of
// the first track; the guitar notes from the track named PART GUITAR (or T1 GEMS), else from the
// track holding the most notes in the four difficulties' ranges. Open notes come two ways: green
// notes inside a sysex open-note phrase, or the note below each difficulty's green in a track
// that says [ENHANCED_OPENS].
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "game/library/charts.hpp"

namespace game::library {

namespace {

// The lowest note of each difficulty's five lanes (green .. orange), easy to expert.
constexpr std::array<int, 4> lowest_note = {60, 72, 84, 96};

int difficulty_of(int note) {
    for (size_t d = 0; d < lowest_note.size(); ++d)
        if (note >= lowest_note[d] && note < lowest_note[d] + 5) return static_cast<int>(d);
    return -1;
}

// Where a sysex phrase turns a difficulty's green notes into open notes on or off.
struct OpenSwitch {
    std::uint64_t tick;
    bool on;
};

struct Track {
    std::string name;
    std::vector<TempoChange> tempos;
    std::array<std::vector<RawNote>, 4> notes;
    std::vector<RawSection> sections;  // the `[section ...]` texts of the EVENTS track
    // The notes just below each difficulty's green: open notes where the track says
    // [ENHANCED_OPENS], else nothing.
    std::array<std::vector<RawNote>, 4> below_green;
    bool enhanced_opens = false;
    std::array<std::vector<OpenSwitch>, 4> open_switches;
    size_t note_count() const {
        size_t n = 0;
        for (const auto& p : notes) n += p.size();
        return n;
    }
};

class Bytes {
public:
    Bytes(std::string_view b, size_t pos, size_t end) : b_(b), pos_(pos), end_(end) {}
    bool done() const { return pos_ >= end_; }
    size_t pos() const { return pos_; }
    std::optional<unsigned> byte() {
        if (pos_ >= end_) return std::nullopt;
        return static_cast<unsigned char>(b_[pos_++]);
    }
    std::optional<unsigned> peek() const {
        if (pos_ >= end_) return std::nullopt;
        return static_cast<unsigned char>(b_[pos_]);
    }
    // A variable-length quantity: at most four bytes of seven bits.
    std::optional<std::uint32_t> vlq() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            auto c = byte();
            if (!c) return std::nullopt;
            v = (v << 7) | (*c & 0x7f);
            if (!(*c & 0x80)) return v;
        }
        return std::nullopt;
    }
    bool skip(std::uint64_t n) {
        if (n > end_ - pos_) {
            pos_ = end_;
            return false;
        }
        pos_ += static_cast<size_t>(n);
        return true;
    }
    std::string_view take(std::uint64_t n) {
        const size_t k = static_cast<size_t>(std::min<std::uint64_t>(n, end_ - pos_));
        std::string_view v = b_.substr(pos_, k);
        pos_ += k;
        return v;
    }

private:
    std::string_view b_;
    size_t pos_, end_;
};

std::uint32_t be32(std::string_view b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<unsigned char>(b[at + 3]);
}
unsigned be16(std::string_view b, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 8 | static_cast<unsigned char>(b[at + 1]);
}

std::string upper_trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The notes of one track that sound at the moment: the tick at which each note of each channel
// went on. A note that ends goes to its difficulty's part, if it lies in one's range.
class Sounding {
public:
    Sounding() {
        for (auto& ch : on_since_) ch.fill(-1);
    }
    void start(unsigned channel, unsigned note, std::uint64_t tick, Track& t) {
        // A second on before the off ends the first note there.
        end(channel, note, tick, t);
        on_since_[channel][note] = static_cast<std::int64_t>(std::min<std::uint64_t>(tick, INT64_MAX));
    }
    void end(unsigned channel, unsigned note, std::uint64_t tick, Track& t) {
        std::int64_t& since = on_since_[channel][note];
        if (since < 0) return;  // an off without an on
        const int d = difficulty_of(static_cast<int>(note));
        const auto start = static_cast<std::uint64_t>(since);
        if (d >= 0)
            t.notes[static_cast<size_t>(d)].push_back(
                {start, static_cast<int>(note) - lowest_note[static_cast<size_t>(d)], tick - start});
        for (size_t k = 0; k < lowest_note.size(); ++k)
            if (static_cast<int>(note) == lowest_note[k] - 1) t.below_green[k].push_back({start, open_lane, tick - start});
        since = -1;
    }
    void end_all(std::uint64_t tick, Track& t) {
        for (unsigned c = 0; c < 16; ++c)
            for (unsigned n = 0; n < 128; ++n) end(c, n, tick, t);
    }

private:
    std::array<std::array<std::int64_t, 128>, 16> on_since_;
};

enum class Event { read, broken, end_of_track };

// A sysex message's bytes after its F0: the open-note phrase is 'P' 'S' 0 0, the difficulty (0 easy
// to 3 expert, 0xff every one), 1, and 1 for its start or 0 for its end.
void read_sysex(std::string_view data, std::uint64_t tick, Track& t) {
    if (data.size() < 7 || data.substr(0, 4) != std::string_view("PS\0\0", 4) || data[5] != 1) return;
    const unsigned difficulty = static_cast<unsigned char>(data[4]);
    const bool on = data[6] != 0;
    for (size_t d = 0; d < t.open_switches.size(); ++d)
        if (difficulty == 0xff || difficulty == d) t.open_switches[d].push_back({tick, on});
}

// The track's open notes in among its notes: green notes that start inside an open-note phrase
// become open notes, and so do the notes below green where the track says it holds them.
void take_in_opens(Track& t) {
    for (size_t d = 0; d < t.notes.size(); ++d) {
        std::vector<OpenSwitch>& sw = t.open_switches[d];
        // Of switches at one tick, the last in the file holds.
        std::stable_sort(sw.begin(), sw.end(), [](const OpenSwitch& a, const OpenSwitch& b) { return a.tick < b.tick; });
        if (!sw.empty())
            for (RawNote& n : t.notes[d]) {
                if (n.lane != 0) continue;
                auto after = std::upper_bound(sw.begin(), sw.end(), n.tick,
                                              [](std::uint64_t tick, const OpenSwitch& s) { return tick < s.tick; });
                if (after != sw.begin() && std::prev(after)->on) n.lane = open_lane;
            }
        if (t.enhanced_opens) t.notes[d].insert(t.notes[d].end(), t.below_green[d].begin(), t.below_green[d].end());
    }
}

// A meta event, after its 0xff: the track's name, a tempo, or the end of the track.
Event read_meta(Bytes& in, std::uint64_t tick, Track& t, ReadChart& out) {
    auto type = in.byte();
    auto len = in.vlq();
    if (!type || !len) return Event::broken;
    std::string_view data = in.take(*len);
    if (*type == 0x2f) return Event::end_of_track;
    if (*type == 0x03) t.name = std::string(data);
    if (*type == 0x01) {
        const std::string text = upper_trimmed(data);
        if (text == "[ENHANCED_OPENS]" || text == "ENHANCED_OPENS") t.enhanced_opens = true;
    }
    if (*type == 0x01 && t.sections.size() < most_sections) {
        std::string name = section_name_of(data);
        if (!name.empty()) t.sections.push_back({tick, std::move(name)});
    }
    if (*type == 0x51 && data.size() == 3) {
        const std::uint32_t us = static_cast<std::uint32_t>(static_cast<unsigned char>(data[0])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(data[1])) << 8 |
                                 static_cast<unsigned char>(data[2]);
        if (us == 0)
            out.warnings.push_back("a tempo of 0 is ignored");
        else
            t.tempos.push_back({tick, static_cast<double>(us)});
    }
    return Event::read;
}

// A channel message with the given status: notes going on and off; the others are stepped over.
Event read_channel_message(Bytes& in, unsigned status, std::uint64_t tick, Sounding& sounding, Track& t) {
    const unsigned kind = status & 0xf0, channel = status & 0x0f;
    const int data_bytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
    auto a = in.byte();
    if (!a) return Event::broken;
    std::optional<unsigned> v = 0u;
    if (data_bytes == 2) v = in.byte();
    if (!v) return Event::broken;
    const unsigned note = *a & 0x7f;
    if (kind == 0x90 && (*v & 0x7f) > 0)
        sounding.start(channel, note, tick, t);
    else if (kind == 0x80 || kind == 0x90)
        sounding.end(channel, note, tick, t);
    return Event::read;
}

// Reads one track's events from `start` until its end-of-track event or the end of the file
// (a track's stated length may be wrong either way). Returns where the events ended, and whether
// an end-of-track event ended them.
struct TrackEnd {
    size_t pos;
    bool marked;
};
TrackEnd read_track(std::string_view b, size_t start, size_t end, Track& t, ReadChart& out) {
    Bytes in(b, start, end);
    std::uint64_t tick = 0;
    unsigned running = 0;
    Sounding sounding;
    while (!in.done()) {
        auto delta = in.vlq();
        if (!delta) break;
        tick += *delta;
        auto first = in.peek();
        if (!first) break;
        unsigned status;
        if (*first & 0x80) {
            status = *in.byte();
        } else if (running) {
            status = running;  // running status: the data byte belongs to the last channel message
        } else {
            out.warnings.push_back("a data byte without a status in a track; the rest of the track is skipped");
            break;
        }
        Event e = Event::read;
        if (status == 0xff) {
            e = read_meta(in, tick, t, out);
        } else if (status == 0xf0 || status == 0xf7) {
            auto len = in.vlq();
            if (!len || *len > end - in.pos()) {
                e = Event::broken;
            } else {
                const std::string_view data = in.take(*len);
                if (status == 0xf0) read_sysex(data, tick, t);
            }
        } else if (status >= 0xf1) {
            // System messages other than sysex carry 0 to 2 data bytes and have no business in a
            // file; step over them.
            const int n = status == 0xf2 ? 2 : (status == 0xf1 || status == 0xf3) ? 1 : 0;
            if (!in.skip(static_cast<std::uint64_t>(n))) e = Event::broken;
        } else {
            running = status;
            e = read_channel_message(in, status, tick, sounding, t);
        }
        if (e == Event::broken) break;
        if (e == Event::end_of_track) {
            sounding.end_all(tick, t);
            take_in_opens(t);
            return {in.pos(), true};
        }
    }
    // Notes still sounding when the track stops end there.
    sounding.end_all(tick, t);
    take_in_opens(t);
    return {in.pos(), false};
}

// The header's time division as ticks a beat (0 when it has none), and whether it is in fixed
// time (SMPTE), where tempo events do not apply.
double ticks_per_beat_of(unsigned division, bool& fixed_time) {
    fixed_time = false;
    if (!(division & 0x8000)) return division;
    // SMPTE time: frames a second times ticks a frame.
    const int fps = -static_cast<int>(static_cast<signed char>(division >> 8));
    const int per_frame = static_cast<int>(division & 0xff);
    fixed_time = true;
    return fps > 0 && per_frame > 0 ? fps * per_frame / 2.0 : 0;  // 120 bpm: a beat is half a second
}

// Every track chunk after the header, in order; chunks of other kinds are stepped over.
std::vector<Track> read_tracks(std::string_view b, std::uint32_t header_len, ReadChart& out) {
    std::vector<Track> tracks;
    size_t pos = 8 + std::min<std::uint64_t>(header_len, b.size() - 8);
    while (pos + 8 <= b.size()) {
        const std::string_view id = b.substr(pos, 4);
        const std::uint64_t len = be32(b, pos + 4);
        const size_t data = pos + 8;
        const size_t stated_end = static_cast<size_t>(std::min<std::uint64_t>(data + len, b.size()));
        if (id != "MTrk") {
            pos = stated_end;  // a chunk of another kind
            continue;
        }
        if (data + len > b.size()) out.warnings.push_back("a track's length runs past the end of the file");
        tracks.emplace_back();
        TrackEnd e = read_track(b, data, stated_end, tracks.back(), out);
        const bool chunk_follows = stated_end + 4 <= b.size() && b.substr(stated_end, 4) == "MTrk";
        if (e.marked || chunk_follows || stated_end >= b.size()) {
            pos = stated_end;
        } else {
            // The stated length is too short: the track's events run on past it.
            out.warnings.push_back("a track's stated length is shorter than its events");
            tracks.back() = Track{};
            e = read_track(b, data, b.size(), tracks.back(), out);
            const size_t next = b.find("MTrk", e.pos);
            if (next == std::string_view::npos) break;
            pos = next;
        }
        if (tracks.size() > 4096) break;
    }
    return tracks;
}

// The guitar's track: by its name, else the one with the most notes.
const Track* guitar_track(const std::vector<Track>& tracks) {
    for (const Track& t : tracks) {
        const std::string name = upper_trimmed(t.name);
        if (name == "PART GUITAR" || name == "T1 GEMS") return &t;
    }
    const Track* guitar = nullptr;
    size_t most = 0;
    for (const Track& t : tracks)
        if (t.note_count() > most) {
            most = t.note_count();
            guitar = &t;
        }
    return guitar;
}

}  // namespace

ReadChart read_midi_chart(std::string_view b) {
    ReadChart out;
    if (b.size() < 14 || b.substr(0, 4) != "MThd") {
        out.error = "not a MIDI file (no MThd header)";
        return out;
    }
    const std::uint32_t header_len = be32(b, 4);
    if (header_len < 6) {
        out.error = "the MIDI header is too short";
        return out;
    }
    const unsigned format = be16(b, 8);
    if (format > 2) out.warnings.push_back("MIDI format " + std::to_string(format) + " read as format 1");
    bool fixed_time = false;
    const double ticks_per_beat = ticks_per_beat_of(be16(b, 12), fixed_time);
    if (!(ticks_per_beat > 0)) {
        out.error = "the MIDI file's time division is 0";
        return out;
    }

    const std::vector<Track> tracks = read_tracks(b, header_len, out);
    if (tracks.empty()) {
        out.error = "the MIDI file holds no track";
        return out;
    }

    std::vector<TempoChange> tempos;
    if (!fixed_time) {
        tempos = tracks.front().tempos;
        if (tempos.empty())
            for (const Track& t : tracks) tempos.insert(tempos.end(), t.tempos.begin(), t.tempos.end());
    }
    const TempoMap map(ticks_per_beat, tempos);

    const Track* guitar = guitar_track(tracks);
    if (!guitar || guitar->note_count() == 0) {
        out.error = "the MIDI file holds no guitar notes";
        return out;
    }
    std::array<std::vector<RawNote>, 4> raw = guitar->notes;
    finish_parts(out, raw, map);
    for (const Track& t : tracks)
        if (upper_trimmed(t.name) == "EVENTS") {
            std::vector<RawSection> marked = t.sections;
            finish_sections(out, marked, map);
            break;
        }
    return out;
}

}  // namespace game::library
