// notes.chart: text sections [Song] (Resolution, Offset), [SyncTrack] (tempo and time signature
// changes) and one section of notes per difficulty.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "game/library/charts.hpp"
#include "game/library/text.hpp"

namespace game::library {

namespace {

// The position in this list is the Difficulty value: the same index picks the raw notes gathered
// below, so the order must stay that of the enum.
constexpr std::array<const char*, 4> note_sections = {"EasySingle", "MediumSingle", "HardSingle", "ExpertSingle"};
constexpr int open_fret = 7;

// True only when the whole trimmed text is one number: "96x" fails, and so does a minus sign. A
// failure may still have written to v (96 for "96x"), so a caller must not use v after false.
bool parse_u64(std::string_view s, std::uint64_t& v) {
    s = trim(s);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parse_double(std::string_view s, double& v) {
    s = unquote(trim(s));
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also takes "inf" and "nan", which would spoil every time worked out from them, so
    // only finite values pass.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// "N 0 96" into its words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    // Words past the eighth are dropped; the events read below use three at most. The views point
    // into the caller's text and last only as long as it does.
    while (i < s.size() && out.size() < 8) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// One "Key = value" line of [Song].
void read_song_entry(std::string_view key, std::string_view value, double& resolution, ReadChart& out) {
    double v;
    if (iequals(key, "Resolution") && parse_double(value, v) && v > 0) resolution = v;
    // The value is in seconds: "Offset = 1.5" becomes 1500 ms. At 600 seconds or more either way
    // the offset stays as it was.
    if (iequals(key, "Offset") && parse_double(value, v) && std::fabs(v * 1000) < longest_shift_ms)
        out.offset_ms = v * 1000;
    // The song's names, for a folder whose song.ini lacks them (or that has none).
    const std::string text = shown_text(unquote(value));
    if (iequals(key, "Name")) out.names.name = text;
    if (iequals(key, "Artist")) out.names.artist = text;
    if (iequals(key, "Album")) out.names.album = text;
    if (iequals(key, "Genre")) out.names.genre = text;
    if (iequals(key, "Charter")) out.names.charter = text;
    if (iequals(key, "Year")) {
        // Written as ", 2007" by the editors that made the format.
        std::string_view year = text;
        while (!year.empty() && (year.front() == ',' || year.front() == ' ')) year.remove_prefix(1);
        out.names.year = std::string(year);
    }
}

}  // namespace

// Notes, tempos and sections are first gathered by tick and timed only after the last line, so
// [Song] and [SyncTrack] may also stand after the notes they govern. A line that fits no known
// form is skipped and costs only itself.
ReadChart read_text_chart(std::string_view text) {
    ReadChart out;
    text = strip_bom(text);
    double resolution = 192;
    std::vector<TempoChange> tempos;
    std::array<std::vector<RawNote>, 4> raw;
    std::vector<RawSection> marked;
    bool any_section = false;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // A last line without a line break ends at the end of the text; pos then passes the size
        // and the loop stops.
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line == "{" || line == "}") continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name, so "[Song" still opens
            // Song.
            section = std::string(trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            any_section = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (iequals(section, "Song")) {
            read_song_entry(key, value, resolution, out);
            continue;
        }
        std::uint64_t tick;
        if (!parse_u64(key, tick)) continue;
        const std::vector<std::string_view> w = words(value);
        if (w.empty()) continue;
        if (iequals(section, "Events")) {
            // 1536 = E "section Verse 1": the name may hold spaces, so it is the whole rest.
            if (w[0] == "E" && marked.size() < most_sections) {
                // The value is trimmed and its first word is E, so dropping one character leaves
                // just the quoted text.
                std::string name = section_name_of(unquote(trim(value.substr(1))));
                if (!name.empty()) marked.push_back({tick, std::move(name)});
            }
            continue;
        }
        if (iequals(section, "SyncTrack")) {
            std::uint64_t milli_bpm;
            if (w[0] == "B" && w.size() >= 2 && parse_u64(w[1], milli_bpm)) {
                if (milli_bpm == 0)
                    out.warnings.push_back("a tempo of 0 is ignored");
                else
                    tempos.push_back({tick, 60.0e9 / static_cast<double>(milli_bpm)});
            }
            // TS (time signature) and A (anchor) changes do not move notes.
            continue;
        }
        for (size_t d = 0; d < note_sections.size(); ++d) {
            if (!iequals(section, note_sections[d])) continue;
            std::uint64_t fret, length = 0;
            if (w[0] != "N" || w.size() < 2 || !parse_u64(w[1], fret)) break;
            // A missing or unreadable length makes a normal note. It is set back to 0 because the
            // failed parse may have left part of a number in it.
            if (w.size() >= 3 && !parse_u64(w[2], length)) length = 0;
            if (fret <= 4)
                raw[d].push_back({tick, static_cast<int>(fret), length});
            else if (fret == open_fret)
                raw[d].push_back({tick, open_lane, length});
            // 5 and 6 are flags on the notes of their tick: the game has no such notes.
            break;
        }
    }
    if (!any_section) {
        out.error = "not a chart file (no [section])";
        return out;
    }
    // Built only here, when the resolution and every tempo change are known; both calls below time
    // their ticks through it.
    const TempoMap map(resolution, tempos);
    finish_parts(out, raw, map);
    finish_sections(out, marked, map);
    // A chart without notes gets an error, but its names, offset and sections stay filled in.
    bool any = false;
    for (const auto& p : out.parts) any = any || !p.empty();
    if (!any) out.error = "the chart holds no guitar notes";
    return out;
}

}  // namespace game::library
