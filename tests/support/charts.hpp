// Charts written by tests: objects in the loaders' format, sections numbered from 0.
#pragma once
#include <string>
#include <vector>

#include "game/core/layout.hpp"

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

}  // namespace testing_support
