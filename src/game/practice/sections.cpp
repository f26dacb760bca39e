// Sections of a song: read from its chart, or cut into blocks of bars.
#include "game/practice/sections.hpp"

#include <charconv>
#include <cmath>

#include "game/library/text.hpp"
#include "runtime/storage/ini.hpp"

namespace game::practice {

namespace {

// The longest a song's section list grows, whatever a chart says: a song of half an hour cut
// into blocks of a second would otherwise make a list no player can choose from.
constexpr size_t most_sections = library::most_sections;

// The number must take up the whole trimmed value: "1500" gives 1500.0, while "12.5" leaves ".5"
// unread and gives nothing, as do an empty value, a negative one and one above longest_song_ms.
std::optional<double> whole_ms(std::string_view s) {
    s = library::trim(s);
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 0 || v > library::longest_song_ms) return std::nullopt;
    return static_cast<double>(v);
}

// At least one digit must follow the prefix. The digits are only checked, never used as a number,
// so sections keep the order of the file.
bool is_section_header(std::string_view name) {
    constexpr std::string_view prefix = "section_";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::vector<Section> sections_of_song_chart(std::string_view text) {
    struct Lines {
        std::string name;
        std::optional<double> start_ms, end_ms;
    };
    std::vector<Lines> found;
    // Points into `found`, whose growth may move its elements; this holds because each header sets
    // it afresh before any key is stored through it.
    Lines* current = nullptr;
    rt::scan_ini(
        text, rt::IniFile::max_field_bytes,
        [&](std::optional<std::string_view> name) {
            // Cleared first, so that keys under another header, or past the cap, are not added to
            // the section before.
            current = nullptr;
            if (!name || !is_section_header(*name) || found.size() >= most_sections) return;
            current = &found.emplace_back();
        },
        [&](std::string_view key, std::string_view value) {
            if (!current) return;
            // The first usable value of each key stands; an empty name or an unreadable time
            // leaves room for a later line.
            if (key == "name" && current->name.empty()) current->name = std::string(library::trim(value));
            else if (key == "start_ms" && !current->start_ms) current->start_ms = whole_ms(value);
            else if (key == "end_ms" && !current->end_ms) current->end_ms = whole_ms(value);
        });
    std::vector<Section> out;
    for (const Lines& l : found) {
        if (!l.start_ms || !l.end_ms || *l.end_ms <= *l.start_ms) continue;
        // An unnamed section is numbered by its place among those kept: if section_1 is dropped,
        // an unnamed section_2 becomes "section 1", the number find_section takes.
        out.push_back({l.name.empty() ? "section " + std::to_string(out.size() + 1) : l.name, *l.start_ms / 1000,
                       *l.end_ms / 1000});
    }
    return out;
}

std::vector<Section> sections_from_marks(const std::vector<library::ChartSection>& marks, double shift_s,
                                         double end_s) {
    std::vector<Section> out;
    for (const library::ChartSection& m : marks) {
        const double start = std::max(0.0, m.ms / 1000 + shift_s);
        // Stopping here, not skipping, relies on the marks being in time order.
        if (!(start < end_s) || out.size() >= most_sections) break;
        if (!out.empty()) {
            if (start <= out.back().start_s) continue;  // two marks at one moment: the first stands
            out.back().end_s = start;
        }
        // Each section runs to the song's end until the next mark shortens it: marks at 0 and
        // 10000 ms, shifted by 0.5 in a song of 30 s, give 0.5-10.5 and 10.5-30.
        out.push_back({m.name.empty() ? "section " + std::to_string(out.size() + 1) : m.name, start, end_s});
    }
    return out;
}

std::vector<Section> eight_bar_blocks(const library::TempoMap& tempo, double shift_s, double end_s) {
    std::vector<Section> out;
    const double block_ticks = tempo.ticks_per_beat() * 4 * bars_per_block;
    // Both edges are worked out from the block's number, so rounding to whole ticks doesn't add up
    // and each block ends exactly where the next starts.
    for (std::uint64_t n = 0; out.size() < most_sections; ++n) {
        const double start = tempo.ms_at(static_cast<std::uint64_t>(block_ticks * static_cast<double>(n))) / 1000 + shift_s;
        const double end = tempo.ms_at(static_cast<std::uint64_t>(block_ticks * static_cast<double>(n + 1))) / 1000 + shift_s;
        // A block of no length also ends the loop, which might otherwise skip blocks before 0 for
        // ever.
        if (!(start < end_s) || !(end > start)) break;
        // Skipped blocks still count in the names: with 16 s blocks shifted by -20 s, the first
        // runs from -20 to -4 and is left out, and the list opens with "bars 9-16", cut to 0-12.
        if (end <= 0) continue;
        const int first_bar = static_cast<int>(n) * bars_per_block + 1;
        out.push_back({"bars " + std::to_string(first_bar) + "-" + std::to_string(first_bar + bars_per_block - 1),
                       std::max(0.0, start), std::min(end, end_s)});
    }
    return out;
}

std::vector<Section> fixed_blocks(double block_s, double end_s) {
    std::vector<Section> out;
    if (!(block_s > 0)) return out;
    // Blocks of 16 s in a song of 40 s give 0-16, 16-32 and 32-40; the short last one is still
    // named "bars 17-24".
    for (int n = 0; n * block_s < end_s && out.size() < most_sections; ++n) {
        const int first_bar = n * bars_per_block + 1;
        out.push_back({"bars " + std::to_string(first_bar) + "-" + std::to_string(first_bar + bars_per_block - 1),
                       n * block_s, std::min((n + 1) * block_s, end_s)});
    }
    return out;
}

std::vector<Section> sections_of_folder(const library::SongFolder& song) {
    const double shift_s = song.shift_ms() / 1000, end_s = song.length_ms() / 1000;
    return song.chart.sections.empty() ? eight_bar_blocks(song.chart.tempo, shift_s, end_s)
                                       : sections_from_marks(song.chart.sections, shift_s, end_s);
}

std::optional<size_t> find_section(const std::vector<Section>& sections, std::string_view what) {
    what = library::trim(what);
    if (what.empty()) return std::nullopt;
    size_t number = 0;
    auto r = std::from_chars(what.data(), what.data() + what.size(), number);
    // Text that is wholly a number is only ever a position, so one out of range finds nothing,
    // even if a section has that name; "2nd verse" goes on to the names.
    if (r.ec == std::errc() && r.ptr == what.data() + what.size())
        return number >= 1 && number <= sections.size() ? std::optional<size_t>(number - 1) : std::nullopt;
    // Where names repeat, the first is found; the others can be reached by number.
    for (size_t i = 0; i < sections.size(); ++i)
        if (library::iequals(sections[i].name, what)) return i;
    return std::nullopt;
}

}  // namespace game::practice
