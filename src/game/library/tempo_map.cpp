// Ticks to milliseconds: the chart's tempo changes, each holding until the next.
#include <algorithm>
#include <cmath>

#include "game/library/charts.hpp"
#include "game/library/text.hpp"

namespace game::library {

// Turns tempo changes into segments, each with a start tick, a start time in ms and a rate, so
// that finding a tick's time takes one binary search and one multiplication. finish_parts and
// finish_sections sort the raw lists they are given in place, then read times from a finished map,
// dropping repeats and whatever lies past the longest song. section_name_of needs no map: it takes
// a section's name out of its event text.
TempoMap::TempoMap(double ticks_per_beat, std::vector<TempoChange> changes)
    : ticks_per_beat_(ticks_per_beat > 0 && std::isfinite(ticks_per_beat) ? ticks_per_beat : 192) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    double ms = 0;
    std::uint64_t tick = 0;
    double ms_per_tick = 500000.0 / 1000.0 / ticks_per_beat_;
    // This segment at tick 0, 500 ms a beat, gives ms_at an answer for ticks before the first
    // change.
    segments_.push_back({0, 0, ms_per_tick});
    for (const TempoChange& c : changes) {
        // A tempo of 0 (or not a number) would stop time; the reader has dropped it already, but
        // this map keeps the tempo before it either way.
        if (!(c.us_per_beat > 0) || !std::isfinite(c.us_per_beat)) continue;
        // The stretch up to this change runs at the old tempo, so it is added before ms_per_tick
        // is replaced. At 192 ticks a beat, a first change at tick 384 starts at 384 * 500 / 192 =
        // 1000 ms.
        ms += static_cast<double>(c.tick - tick) * ms_per_tick;
        tick = c.tick;
        ms_per_tick = c.us_per_beat / 1000.0 / ticks_per_beat_;
        // Of several changes on one tick the last given wins, and one at tick 0 replaces the
        // default tempo.
        if (segments_.back().tick == tick)
            segments_.back() = {tick, ms, ms_per_tick};
        else
            segments_.push_back({tick, ms, ms_per_tick});
    }
}

double TempoMap::ms_at(std::uint64_t tick) const {
    if (segments_.empty()) return static_cast<double>(tick) * 500.0 / ticks_per_beat_;
    // Finds the first segment that starts after the tick; the one before it holds the tick.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](std::uint64_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.ms + static_cast<double>(tick - s.tick) * s.ms_per_tick;
}

}  // namespace game::library

namespace game::library {

void finish_parts(ReadChart& out, std::array<std::vector<RawNote>, 4>& raw, const TempoMap& map) {
    out.tempo = map;
    const double shortest_sustain_ticks = map.ticks_per_beat() * shortest_sustain_beats;
    for (size_t d = 0; d < raw.size(); ++d) {
        std::vector<RawNote>& notes = raw[d];
        std::stable_sort(notes.begin(), notes.end(), [](const RawNote& a, const RawNote& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            if (a.lane != b.lane) return a.lane < b.lane;
            return a.length > b.length;  // of one note given twice, the longer comes first and stays
        });
        std::vector<ChartNote>& part = out.parts[d];
        part.clear();
        part.reserve(notes.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            const RawNote& n = notes[i];
            if (i > 0 && notes[i - 1].tick == n.tick && notes[i - 1].lane == n.lane) continue;
            const double ms = map.ms_at(n.tick);
            // Written as a negation so that a NaN time is dropped too. Notes beyond a full part
            // add to the same count.
            if (!(ms <= longest_song_ms) || part.size() >= most_notes_per_part) {
                ++out.far_notes_dropped;
                continue;
            }
            ChartNote c{ms, n.lane, 0};
            if (static_cast<double>(n.length) >= shortest_sustain_ticks) {
                // An end that would wrap round is held at the largest tick. Both ends go through
                // the map, so tempo changes inside the note count.
                const std::uint64_t end = n.length > UINT64_MAX - n.tick ? UINT64_MAX : n.tick + n.length;
                c.sustain_ms = std::min(map.ms_at(end), longest_song_ms) - ms;
            }
            part.push_back(c);
        }
    }
}

void finish_sections(ReadChart& out, std::vector<RawSection>& raw, const TempoMap& map) {
    std::stable_sort(raw.begin(), raw.end(), [](const RawSection& a, const RawSection& b) { return a.tick < b.tick; });
    out.sections.clear();
    for (size_t i = 0; i < raw.size() && out.sections.size() < most_sections; ++i) {
        // Here the first section given on a tick stays.
        if (i > 0 && raw[i - 1].tick == raw[i].tick) continue;
        const double ms = map.ms_at(raw[i].tick);
        if (!(ms <= longest_song_ms)) break;
        out.sections.push_back({raw[i].name, ms});
    }
}

std::string section_name_of(std::string_view text) {
    text = trim(text);
    // "[section Verse_1]" loses its brackets here, then its prefix, and ends as "Verse 1".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = trim(text.substr(1, text.size() - 2));
    std::string_view name;
    if (text.size() > 8 && text.substr(0, 8) == "section ") name = text.substr(8);
    else if (text.size() > 4 && text.substr(0, 4) == "prc_") name = text.substr(4);
    else return {};
    name = trim(name);
    if (name.size() > longest_section_name) {
        // Cut at a character's start, so that no half of one is left at the end.
        size_t n = longest_section_name;
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xc0) == 0x80) --n;
        name = name.substr(0, n);
    }
    std::string out(name);
    for (char& c : out)
        if (c == '_') c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

}  // namespace game::library
