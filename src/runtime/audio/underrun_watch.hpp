// Watches the mixer's callbacks against the sound stream's own clock, to tell whether the device
// keeps up with a short buffer. No SDL here: the backend feeds it the time each buffer was mixed.
#pragma once
#include <array>

namespace rt {

struct UnderrunWatchRules {
    // The device's start (filling its queue in a burst) is not judged.
    double warm_up_seconds = 1.0;
    // The most punctual callback of about this long ago is the stream's clock; a short window
    // lets the clock follow a device whose crystal runs a little slow or fast.
    double clock_window_seconds = 2.0;
    // Giving up takes this many late callbacks within `give_up_window_seconds`: one stall of the
    // whole machine is not the device's need.
    int late_callbacks_to_give_up = 3;
    double give_up_window_seconds = 10.0;
};

// One mixing callback of F frames at a rate R stands for F / R seconds of sound. On a device that
// keeps up, each buffer is mixed no later than its place on the stream's clock; the device still
// holds the buffers mixed before it, its slack. A callback later than that slack means the device
// had run dry (or was about to) and played a gap: a late callback. The stream's clock restarts
// from there, since the device does too.
//
// Callbacks that come in bursts (a device whose own period holds several of the mixer's buffers)
// are judged once per burst, at its first callback, with the burst's frames as the slack.
class UnderrunWatch {
public:
    UnderrunWatch(int buffer_frames, int rate, UnderrunWatchRules rules = {});

    // A buffer of `frames` frames mixed, seen at `now_seconds` on a steady clock. True when it was
    // a late one.
    bool on_callback(double now_seconds, int frames);

    // The device has fallen behind too often: it needs a longer buffer. Stays true once set.
    bool gave_up() const { return gave_up_; }
    int late_callbacks() const { return late_total_; }

private:
    void restart_clock(double now_seconds, double behind_seconds);
    void take_into_clock(double now_seconds, double behind_seconds);
    double clock() const;

    double period_seconds_;
    int rate_;
    UnderrunWatchRules rules_;

    bool started_ = false;
    double first_seconds_ = 0;
    double last_seconds_ = 0;
    long long frames_mixed_ = 0;
    int burst_frames_ = 0;       // frames of the burst the last callback belongs to
    int last_burst_frames_ = 0;  // frames of the burst before it

    // "Behind" is a callback's time less the stream time of the frames mixed before it: constant
    // on a steady device. The clock is its least value over the window, kept in two halves so
    // that following it needs no memory that grows.
    bool clock_set_ = false;
    double half_started_seconds_ = 0;
    double older_half_min_ = 0;
    double newer_half_min_ = 0;

    std::array<double, 16> late_times_{};  // the last late callbacks' times, a ring
    int late_total_ = 0;
    bool gave_up_ = false;
};

}  // namespace rt
