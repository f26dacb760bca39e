// The watch over the mixer's callbacks, on a made-up device clock: when a short buffer is given up.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/audio/underrun_watch.hpp"

namespace {

// A device that asks for its next period every period, `per_period` mixer buffers at a time,
// with a little scheduling jitter. A gap at a time makes that request, and every one after it,
// come later by its length: the device ran dry, played a gap and went on from there. A delay
// makes only that one callback late (the audio thread woke late), the device keeping its pace.
struct Device {
    int buffer_frames = 256;
    int rate = 44100;
    int per_period = 1;
    double clock_error = 0;   // the device's crystal against the steady clock (1e-4: 100 ppm slow)
    double jitter_seconds = 0.0004;
    double seconds = 30;
    std::vector<std::pair<double, double>> gaps;    // at, how long
    std::vector<std::pair<double, double>> delays;  // at, how long
};

struct Outcome {
    int late = 0;
    bool gave_up = false;
    double gave_up_at = -1;  // when, on the device's own time
};

Outcome run(const Device& d) {
    rt::UnderrunWatch watch(d.buffer_frames, d.rate);
    const double period = static_cast<double>(d.buffer_frames) * d.per_period / d.rate * (1 + d.clock_error);
    std::uint32_t noise = 12345;
    double shift = 0;
    size_t next_gap = 0, next_delay = 0;
    Outcome out;
    // The device fills its queue at the start: two buffers at once before the steady requests.
    watch.on_callback(0, d.buffer_frames);
    watch.on_callback(0.00002, d.buffer_frames);
    for (long k = 0;; ++k) {
        const double ideal = static_cast<double>(k) * period;
        if (ideal > d.seconds) break;
        while (next_gap < d.gaps.size() && d.gaps[next_gap].first <= ideal) shift += d.gaps[next_gap++].second;
        double delay = 0;
        if (next_delay < d.delays.size() && d.delays[next_delay].first <= ideal) delay = d.delays[next_delay++].second;
        noise = noise * 1664525u + 1013904223u;
        const double jitter = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * d.jitter_seconds;
        const double t = ideal + shift + delay + jitter + 0.001;
        for (int j = 0; j < d.per_period; ++j) watch.on_callback(t + j * 0.00002, d.buffer_frames);
        if (watch.gave_up() && out.gave_up_at < 0) out.gave_up_at = ideal;
    }
    out.late = watch.late_callbacks();
    out.gave_up = watch.gave_up();
    return out;
}

constexpr double buffer_256 = 256.0 / 44100;  // 5.8 ms

struct Case {
    const char* what;
    Device device;
    int late;
    bool gave_up;
};

const Case cases[] = {
    {"a device on time keeps the short buffer", {}, 0, false},
    {"a device whose period holds two of the mixer's buffers is judged per period",
     {.per_period = 2, .jitter_seconds = 0.001}, 0, false},
    {"a device whose clock runs 200 ppm slow, for ten minutes", {.clock_error = 2e-4, .seconds = 600}, 0, false},
    {"nor 200 ppm fast", {.clock_error = -2e-4, .seconds = 600}, 0, false},
    {"woken late by less than the buffer the device still holds: no gap",
     {.delays = {{3, 0.8 * buffer_256}, {3.1, 0.8 * buffer_256}, {3.2, 0.8 * buffer_256}, {3.3, 0.8 * buffer_256}}}, 0, false},
    {"woken late by more than that: a gap each time, and the device's pace is taken up again",
     {.delays = {{3, 1.5 * buffer_256}, {8, 1.5 * buffer_256}, {20, 1.5 * buffer_256}}}, 3, false},
    {"one late callback (a 200 ms stall of the machine) is one, and the clock goes on from it",
     {.gaps = {{5, 0.2}}}, 1, false},
    {"a stall during the device's start is not judged", {.gaps = {{0.3, 0.1}, {0.6, 0.1}, {0.8, 0.1}}}, 0, false},
    {"three late ones spread over half a minute are the machine's, not the device's",
     {.gaps = {{2, 2 * buffer_256}, {14, 2 * buffer_256}, {26, 2 * buffer_256}}}, 3, false},
    {"a paired device late by more than its period", {.per_period = 2, .gaps = {{2, 2.5 * buffer_256}, {3, 2.5 * buffer_256}, {4, 2.5 * buffer_256}}}, 3, true},
};

TEST(UnderrunWatch, GivesUpOnlyOnADeviceThatKeepsFallingBehind) {
    for (const Case& c : cases) {
        const Outcome o = run(c.device);
        EXPECT_EQ(o.late, c.late) << c.what;
        EXPECT_EQ(o.gave_up, c.gave_up) << c.what;
    }
}

TEST(UnderrunWatch, RepeatedUnderrunsGiveUpAtTheThirdAndNotBefore) {
    Device d;
    d.gaps = {{2, 1.5 * buffer_256}, {2.5, 1.5 * buffer_256}, {3, 1.5 * buffer_256}, {3.5, 1.5 * buffer_256}};
    const Outcome o = run(d);
    EXPECT_TRUE(o.gave_up);
    EXPECT_NEAR(o.gave_up_at, 3.0, 0.02) << "at the third late callback, within the 10 s window";
    EXPECT_EQ(o.late, 3) << "nothing more is counted once given up";

    // A device that only just falls behind each time: every underrun counts.
    Device slow;
    for (int i = 0; i < 10; ++i) slow.gaps.push_back({2 + i * 0.1, 1.05 * buffer_256});
    EXPECT_TRUE(run(slow).gave_up);
}

}  // namespace
