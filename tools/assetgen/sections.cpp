// The song's form written into its chart files as section lines.
#include "sections.hpp"

#include <cmath>

namespace chart {

std::string section_lines(const music::Score& score) {
    std::string out;
    for (size_t i = 0; i < score.parts.size(); ++i) {
        const music::Part& p = score.parts[i];
        const long start_ms = std::lround(score.seconds(p.beat) * 1000);
        const long end_ms = std::lround(score.seconds(p.beat + p.beats) * 1000);
        out += "[section_" + std::to_string(i) + "]\n";
        out += "name=" + p.name + "\n";
        out += "start_ms=" + std::to_string(start_ms) + "\n";
        out += "end_ms=" + std::to_string(end_ms) + "\n";
    }
    return out;
}

}  // namespace chart
