// The ads services: a headless one whose loads succeed or fail as the input script says, and a
// local one for windowed runs that answers every load and keeps what it shows for the game to draw.
// Every call is written to the trace; a load is answered by a notification on a later frame.
#pragma once
#include <string>
#include <vector>

#include "runtime/platform/platform.hpp"

namespace rt {

class Trace;

// What both services share: the trace of every call, the queue of answers and the
// interstitial's status. Answers become deliverable in the frame after the one that asked.
class QueuedAds : public Ads {
public:
    explicit QueuedAds(Trace& trace) : trace_(trace) {}
    void init(const std::string& unit_id) override;
    void banner_add(const std::string& unit_id, int size_kind) override;
    void banner_move(double x, double y) override;
    void banner_remove() override;
    void interstitial_load() override;
    std::string interstitial_status() override;
    void interstitial_show() override;
    std::vector<AsyncEvent> take_notifications() override;

    // What a banner load reports when it succeeds.
    static constexpr int banner_width_px = 320;
    static constexpr int banner_height_px = 50;

protected:
    // Whether a load asked for now will succeed.
    virtual bool loads_succeed() const = 0;
    // A ready interstitial was shown.
    virtual void on_interstitial_shown() {}

    bool banner_added_ = false;   // added and not removed
    bool banner_loaded_ = false;  // its load answered with success
    double banner_x_ = 0, banner_y_ = 0;

private:
    struct Answer {
        long asked_in_frame;
        bool interstitial;  // otherwise a banner
        bool loaded;
    };
    Trace& trace_;
    std::vector<Answer> pending_;
    bool interstitial_ready_ = false;
};

class HeadlessAds : public QueuedAds {
public:
    explicit HeadlessAds(Trace& trace) : QueuedAds(trace) {}
    // The script's `ads ok|fail`: how loads asked for from now on are answered.
    void set_loads_succeed(bool ok) { succeed_ = ok; }

protected:
    bool loads_succeed() const override { return succeed_; }

private:
    bool succeed_ = true;
};

// The windowed runs' service: every load succeeds. Drawing the banner and the full-screen
// interstitial (closed with a tap) is left to whoever draws the ads; they read this state.
class LocalAds : public QueuedAds {
public:
    explicit LocalAds(Trace& trace) : QueuedAds(trace) {}
    bool banner_visible() const { return banner_added_ && banner_loaded_; }
    double banner_x() const { return banner_x_; }
    double banner_y() const { return banner_y_; }
    bool interstitial_showing() const { return showing_; }
    void close_interstitial() { showing_ = false; }

protected:
    bool loads_succeed() const override { return true; }
    void on_interstitial_shown() override { showing_ = true; }

private:
    bool showing_ = false;
};

}  // namespace rt
