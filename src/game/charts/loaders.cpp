// The seven chart loaders, identical but for the chart file each reads.
#include "game/charts/loaders.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/storage/storage.hpp"

namespace game {

std::string open_chart(rt::World& w, const Game& g, const std::string& own_file) {
    const std::string path = g.options.chart_override.empty() ? w.data().path(own_file) : g.options.chart_override;
    rt::ReadResult r = rt::read_file(path, rt::max_chart_file_bytes);
    if (r.status == rt::ReadStatus::unreadable)
        std::fprintf(stderr, "tavlorin: cannot read the chart %s (%s); the highway stays empty\n", path.c_str(),
                     r.error.c_str());
    return std::move(r.text);
}

namespace {

// The three values a chart section gives its object, as the INI reader would read them: the first
// of duplicate keys wins and sections of the same name merge.
struct ChartSection {
    std::string_view name, x, y;
    bool exists = false, has_name = false, has_x = false, has_y = false;
};

// n when the name is exactly "instance_" followed by n as std::to_string writes it.
std::optional<size_t> instance_number(std::string_view name) {
    constexpr std::string_view prefix = "instance_";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n;
}

// One pass over the text with the INI reader's own line rules, keeping only what place_chart asks for: a chart of a few hundred thousand sections loads in about the time its
// lines take to read, where a general table of every section and key would cost several times that.
std::vector<ChartSection> read_chart_sections(std::string_view text) {
    std::vector<ChartSection> sections;
    // Sections 0 to n must all be there for n to be reached, so no reachable number is larger than
    // the count of headers; a larger one is never stored.
    size_t headers = 0;
    for (size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) ++headers;
    ChartSection* current = nullptr;
    rt::scan_ini(
        text, rt::IniFile::max_field_bytes,
        [&](std::optional<std::string_view> name) {
            current = nullptr;
            if (!name) return;
            std::optional<size_t> n = instance_number(*name);
            if (!n || *n >= headers) return;
            if (*n >= sections.size()) sections.resize(std::max(*n + 1, std::min(headers, sections.size() * 2)));
            current = &sections[*n];
            current->exists = true;  // an empty section still counts
        },
        [&](std::string_view key, std::string_view value) {
            if (!current) return;
            if (key == "name" && !current->has_name) {
                current->name = value;
                current->has_name = true;
            } else if (key == "X" && !current->has_x) {
                current->x = value;
                current->has_x = true;
            } else if (key == "Y" && !current->has_y) {
                current->y = value;
                current->has_y = true;
            }
        });
    return sections;
}

}  // namespace

rt::TimerHandler notes_to_sleep_on_timer(rt::World& w) {
    return [notes = note_kind_refs(w)](rt::Frame& f, rt::Instance&, int timer) {
        if (timer != notes_to_sleep_timer) return;
        for (const rt::KindRef& kind : notes) f.deactivate_kind(kind.id());
    };
}

namespace {

// A chart may name any kind of the game, but not a loader: that would read charts without end.
bool names_a_loader(std::string_view kind) {
    for (const ChartLoader& loader : chart_loaders)
        if (kind == loader.kind) return true;
    return false;
}

}  // namespace

int place_chart(rt::World& w, std::string_view text) {
    int created = 0;
    const std::vector<ChartSection> sections = read_chart_sections(text);
    w.reserve_instances(sections.size());
    // The chart's names are the file's own, so they are looked up as it is read; charts name a
    // handful of kinds many times over: look each name up once.
    std::string_view last_name;
    rt::KindId last_kind = rt::no_kind;
    for (const ChartSection& section : sections) {
        if (!section.exists) break;
        rt::KindId k = rt::no_kind;
        if (section.has_name && !section.name.empty()) {
            if (section.name != last_name || last_kind == rt::no_kind) {
                last_name = section.name;
                last_kind = names_a_loader(section.name) ? rt::no_kind : w.find_kind(section.name);
            }
            k = last_kind;
        }
        if (k == rt::no_kind) continue;
        const double x = section.has_x ? rt::IniFile::parse_real(section.x).value_or(0) : 0;
        const double y = section.has_y ? rt::IniFile::parse_real(section.y).value_or(0) : 0;
        w.create(k, x, y);
        ++created;
    }
    return created;
}

void register_chart_loaders(rt::World& w, Game& g) {
    const rt::KindRef autoplay_player = w.kind_ref("autoplay_player");
    for (const ChartLoader& loader : chart_loaders) {
        const std::string file = loader.file;
        // The loader of one of the five songs reads the chart of the level its song is played at.
        size_t song = level_songs;
        for (size_t i = 0; i < level_songs; ++i)
            if (std::string_view(song_table[i].chart_loader) == loader.kind) song = i;
        w.define({.name = loader.kind,
                  .visible = false,
                  .on_create =
                      [&g, file, song, autoplay_player](rt::Frame& f, rt::Instance& self) {
                          const std::string level_file =
                              song < level_songs ? level_chart_file(song, level_played(g, song)) : file;
                          place_chart(f, open_chart(f, g, level_file));
                          self.set_timer(notes_to_sleep_timer, 1);
                          if (g.options.autoplay) f.create(autoplay_player, 0, 0);
                      },
                  .on_timer = notes_to_sleep_on_timer(w)});
    }
}

}  // namespace game
