// Measuring a chart against its song's decoded audio: where the mix has onsets, how far each chart
// note stands from the nearest one, and how long the chart rests while the music plays on. Shared
// by the content tests and the table tool, so that both measure the same way.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/layout.hpp"

namespace measure {

// Onset times in seconds: where the energy of the signal's changes (a first difference, which
// weighs attacks and highs) jumps well above its level just before, picked at local peaks.
inline std::vector<double> onsets(const std::vector<float>& mono, int rate) {
    const int hop = rate / 1000;  // 1 ms
    const int win = 4 * hop;
    const size_t frames = mono.size() / hop;
    std::vector<double> energy(frames, 0.0);
    for (size_t k = 0; k < frames; ++k) {
        double e = 0;
        for (int i = 0; i < win; ++i) {
            const size_t n = k * hop + i;
            if (n == 0 || n >= mono.size()) continue;
            const double d = mono[n] - mono[n - 1];
            e += d * d;
        }
        energy[k] = e;
    }
    std::vector<double> rise(frames, 0.0);
    for (size_t k = 12; k < frames; ++k) {
        double past = 0;
        for (size_t j = k - 12; j < k - 6; ++j) past += energy[j];
        past /= 6;
        rise[k] = std::log((energy[k] + 1e-9) / (past + 1e-9));
    }
    std::vector<double> out;
    for (size_t k = 8; k + 8 < frames; ++k) {
        if (rise[k] < 0.5) continue;  // energy up by at least 1.65 times
        bool peak = true;
        for (size_t j = k - 8; j <= k + 8 && peak; ++j)
            if (j != k && (rise[j] > rise[k] || (rise[j] == rise[k] && j < k))) peak = false;
        if (peak) out.push_back((k * hop) / double(rate));
    }
    return out;
}


// A chart file's objects in section order (instance_0 up to the first gap), as name and X.
struct ChartObject {
    std::string name;
    double x = 0;
};
inline std::vector<ChartObject> chart_objects(std::string_view text) {
    std::vector<std::pair<std::string, ChartObject>> sections;  // header, object
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[' && line.back() == ']')
            sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        else if (!sections.empty() && line.rfind("name=", 0) == 0)
            sections.back().second.name = std::string(line.substr(5));
        else if (!sections.empty() && line.rfind("X=", 0) == 0)
            sections.back().second.x = std::stod(std::string(line.substr(2)));
        at = end + 1;
    }
    std::vector<ChartObject> out;
    for (size_t n = 0;; ++n) {
        const std::string want = "instance_" + std::to_string(n);
        auto it = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.first == want; });
        if (it == sections.end()) break;
        out.push_back(it->second);
    }
    return out;
}

struct OnsetFit {
    size_t notes = 0;
    double median_ms = 0, p90_ms = 0;
    double loud_rest_s = 0, loud_rest_at = 0;  // the longest rest of the chart while the music plays
};

// Each chart note (normal note or long-note head) against the nearest onset of the mono mix; the
// rests between notes (from a long note's tail) against the music's level (-40 dBFS over 100 ms).
inline OnsetFit fit_onsets(const std::vector<float>& mono, int rate, const std::vector<double>& found,
                           const std::vector<ChartObject>& objects) {
    OnsetFit r;
    std::vector<double> offs;
    std::vector<std::pair<double, double>> played;
    for (const ChartObject& o : objects) {
        const double t = layout::seconds_for_note_x(o.x);
        if (o.name == "obj_pindah_room") continue;
        if (o.name.rfind("garis_", 0) == 0) {  // a sustain segment: the note is held until here
            if (!played.empty()) played.back().second = std::max(played.back().second, t);
            continue;
        }
        played.push_back({t, t});
        auto it = std::lower_bound(found.begin(), found.end(), t);
        double best = 1e9;
        if (it != found.end()) best = std::min(best, std::fabs(*it - t));
        if (it != found.begin()) best = std::min(best, std::fabs(*std::prev(it) - t));
        offs.push_back(best * 1000);
    }
    r.notes = offs.size();
    if (offs.empty()) return r;
    std::sort(offs.begin(), offs.end());
    r.median_ms = offs[offs.size() / 2];
    r.p90_ms = offs[offs.size() * 9 / 10];
    std::sort(played.begin(), played.end());
    auto loud = [&](double t) {
        const size_t a = static_cast<size_t>(std::max(0.0, t - 0.05) * rate), b = static_cast<size_t>((t + 0.05) * rate);
        double e = 0;
        size_t n = 0;
        for (size_t i = a; i < b && i < mono.size(); ++i, ++n) e += mono[i] * mono[i];
        return n > 0 && std::sqrt(e / n) > 0.01;
    };
    double busy_until = played.front().second;
    for (size_t i = 1; i < played.size(); ++i) {
        double run = 0, best = 0;
        for (double t = busy_until; t < played[i].first; t += 0.05) {
            run = loud(t) ? run + 0.05 : 0;
            best = std::max(best, run);
        }
        if (best > r.loud_rest_s) {
            r.loud_rest_s = best;
            r.loud_rest_at = busy_until;
        }
        busy_until = std::max(busy_until, played[i].second);
    }
    return r;
}

}  // namespace measure
