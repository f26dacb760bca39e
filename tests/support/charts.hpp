// Charts written by tests: objects in the loaders' format, sections numbered from 0.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/layout.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/storage/ini.hpp"

namespace testing_support {

struct Placed {
    std::string kind;
    double x, y;
};

inline std::string chart_of(const std::vector<Placed>& objects) {
    std::string text;
    for (size_t i = 0; i < objects.size(); ++i) {
        text += "[instance_" + std::to_string(i) + "]\n";
        text += "name=" + objects[i].kind + "\n";
        text += "X=" + std::to_string(objects[i].x) + "\n";
        text += "Y=" + std::to_string(objects[i].y) + "\n";
    }
    return text;
}

inline double lane_y(int lane) { return layout::lane_y[static_cast<size_t>(lane)]; }

// What a chart file holds that scores: notes to hit (normal notes and long-note heads) and the
// sustain segments of the long notes, read from the file as the loader's format lays them out.
struct ChartContents {
    int notes = 0;
    int segments = 0;
};

inline ChartContents chart_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const rt::IniFile chart = rt::IniFile::parse(text.str());
    ChartContents c;
    for (int n = 0; chart.section_exists("instance_" + std::to_string(n)); ++n) {
        const std::string name = chart.read_string("instance_" + std::to_string(n), "name", "");
        for (const game::Lane& l : game::lane_table) {
            if (name == l.normal_note || name == l.long_head) ++c.notes;
            if (name == l.sustain) ++c.segments;
        }
    }
    return c;
}

// The score of a run that hits every note and collects every segment of the chart, 70 points
// each, with `milestones` combo milestones reached one after another in the one unbroken combo
// (the first is worth 1000, the second 2000, ...).
inline double full_run_score(const ChartContents& c, int milestones) {
    return 70.0 * (c.notes + c.segments) + 1000.0 * milestones * (milestones + 1) / 2;
}

}  // namespace testing_support
