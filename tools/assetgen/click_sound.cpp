// The calibration screen's click: a short, dry wood-block tick with a sharp start, so that a
// player can tap on its onset and the tick's own length does not blur where that is.
#include <cmath>
#include <cstdint>
#include <vector>

#include "jobs.hpp"
#include "output.hpp"
#include "synth.hpp"

namespace assetgen {

std::vector<Job> click_jobs(const std::string& root) {
    return {{"sound calibration_click", 0.1, [root] {
                 const int rate = synth::sample_rate;
                 const int n = rate * 60 / 1000;  // 60 ms
                 std::vector<float> s(static_cast<size_t>(n));
                 uint32_t noise = 0x1234567u;
                 for (int i = 0; i < n; ++i) {
                     const double t = static_cast<double>(i) / rate;
                     noise = noise * 1664525u + 1013904223u;  // a fixed seed: the same bytes every build
                     const double white = static_cast<double>(noise >> 8) / (1u << 24) * 2 - 1;
                     const double body = 0.55 * std::sin(2 * M_PI * 1800 * t) + 0.3 * std::sin(2 * M_PI * 2900 * t);
                     s[static_cast<size_t>(i)] =
                         static_cast<float>(body * std::exp(-t / 0.012) + 0.35 * white * std::exp(-t / 0.0015));
                 }
                 out::write_sound(root + "/sounds/calibration_click", rate, s, {}, 0x7d10u);
             }}};
}

}  // namespace assetgen
