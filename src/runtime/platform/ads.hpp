// The ads services. Every call is written to the trace; a load is answered by a notification on a
// later frame. The headless one answers as the input script says; on the desktop and in the
// browser there is no ad network, so the default one answers every load with a quiet failure;
// the local stand-in (--ads local, for demos and tests) answers every load and draws a plain
// banner and a full-screen interstitial itself, over the game.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/platform.hpp"

namespace rt {

class Trace;

// What every service shares: the trace of every call, the queue of answers and the
// interstitial's status. Answers become deliverable in the frame after the one that asked.
class QueuedAds : public Ads {
public:
    QueuedAds(Trace& trace, bool loads_succeed) : trace_(trace), succeed_(loads_succeed) {}
    void init(const std::string& unit_id) override;
    void banner_add(const std::string& unit_id, int size_kind) override;
    void banner_move(double x, double y) override;
    void banner_remove() override;
    void interstitial_load() override;
    std::string interstitial_status() override;
    void interstitial_show() override;
    std::vector<AsyncEvent> take_notifications() override;

    // How loads asked for from now on are answered (the script's `ads ok|fail`).
    void set_loads_succeed(bool ok) { succeed_ = ok; }

    // What a banner load reports when it succeeds.
    static constexpr int banner_width_px = 320;
    static constexpr int banner_height_px = 50;

protected:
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
    bool succeed_;
    std::vector<Answer> pending_;
    bool interstitial_ready_ = false;
};

// Headless runs: loads succeed unless the script says otherwise; nothing is shown.
class HeadlessAds : public QueuedAds {
public:
    explicit HeadlessAds(Trace& trace) : QueuedAds(trace, true) {}
};

// No ad provider: every load fails, quietly; nothing is shown, and the game plays on as it does
// when an advertisement is missing.
class NoAds : public QueuedAds {
public:
    explicit NoAds(Trace& trace) : QueuedAds(trace, false) {}
};

// The drawn stand-in: every load succeeds; a loaded banner is drawn where the game moved it, and
// a shown interstitial covers the display until a tap (or the back key) closes it.
class LocalAds : public QueuedAds {
public:
    // The fonts of the stand-in's words: the banner's, and the interstitial's title.
    struct Fonts {
        std::string small, large;
    };
    LocalAds(Trace& trace, Fonts fonts) : QueuedAds(trace, true), fonts_(std::move(fonts)) {}
    bool banner_visible() const { return banner_added_ && banner_loaded_; }
    double banner_x() const { return banner_x_; }
    double banner_y() const { return banner_y_; }
    bool interstitial_showing() const { return showing_; }
    void close_interstitial() { showing_ = false; }

    // While the interstitial shows, presses are held back and releases go through, so nothing the
    // game saw go down stays down; a release (or the back key) closes the advertisement.
    void take_input(std::vector<InputEvent>& events) override;
    void draw_over(Renderer& gfx) override;

protected:
    void on_interstitial_shown() override { showing_ = true; }

private:
    Fonts fonts_;
    bool showing_ = false;
};

// Which service a run gets: the headless scripted one, none (the desktop's and the browser's
// default), or the drawn stand-in with the given fonts.
enum class AdsProvider { scripted, none, local };
std::unique_ptr<QueuedAds> make_ads(AdsProvider provider, Trace& trace, const LocalAds::Fonts& fonts = {});

}  // namespace rt
