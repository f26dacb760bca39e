// The seven chart loaders, identical but for the chart file each reads.
#include "game/charts/loaders.hpp"

#include <algorithm>

#include "game/highway/lanes.hpp"
#include "runtime/storage/storage.hpp"

namespace game {

namespace {

// A chart may name any kind of the game, but not a loader: that would read charts without end.
std::array<rt::KindId, chart_loaders.size()> loader_kinds(rt::World& w) {
    std::array<rt::KindId, chart_loaders.size()> ids{};
    for (size_t i = 0; i < chart_loaders.size(); ++i) ids[i] = w.find_kind(chart_loaders[i].kind);
    return ids;
}

}  // namespace

rt::IniFile open_chart(rt::World& w, const Game& g, const std::string& own_file) {
    if (g.options.chart_override.empty()) return w.data().open(own_file);
    std::optional<std::string> text = rt::read_whole_file(g.options.chart_override, rt::max_ini_file_bytes);
    return text ? rt::IniFile::parse(*text) : rt::IniFile{};
}

int place_chart(rt::World& w, const rt::IniFile& chart) {
    int created = 0;
    const auto loaders = loader_kinds(w);
    std::string section;
    for (long n = 0;; ++n) {
        section = "instance_" + std::to_string(n);
        if (!chart.section_exists(section)) break;
        const std::string name = chart.read_string(section, "name", "");
        const double x = chart.read_real(section, "X", 0);
        const double y = chart.read_real(section, "Y", 0);
        const rt::KindId k = name.empty() ? rt::no_kind : w.find_kind(name);
        if (k == rt::no_kind || std::find(loaders.begin(), loaders.end(), k) != loaders.end()) continue;
        w.create(k, x, y);
        ++created;
    }
    return created;
}

void register_chart_loaders(rt::World& w, Game& g) {
    for (const ChartLoader& loader : chart_loaders) {
        const std::string file = loader.file;
        w.define({.name = loader.kind,
                  .visible = false,
                  .on_create =
                      [&g, file](rt::Frame& f, rt::Instance& self) {
                          place_chart(f, open_chart(f, g, file));
                          self.set_timer(0, 1);
                          if (g.options.autoplay) f.create("autoplay_player", 0, 0);
                      },
                  // One frame on, every note sleeps until the activation window reaches it.
                  .on_timer =
                      [](rt::Frame& f, rt::Instance&, int n) {
                          if (n != 0) return;
                          for (const char* kind : note_kinds) f.deactivate_kind(kind);
                      }});
    }
}

}  // namespace game
