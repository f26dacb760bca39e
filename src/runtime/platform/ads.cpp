// The ads services: traced calls, answers queued for a later frame, and the local stand-in's
// drawing and input.
#include "runtime/platform/ads.hpp"

#include "runtime/engine/world.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/trace.hpp"

namespace rt {

namespace {
const char* const ready_status = "Ready";
const char* const not_ready_status = "Not Ready";
}  // namespace

void QueuedAds::init(const std::string& unit_id) {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "init").field("value", unit_id); });
}

// Adding a banner again clears the loaded flag, so it counts as loaded only once a successful
// answer is taken.
void QueuedAds::banner_add(const std::string& unit_id, int /*size_kind*/) {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "banner-add").field("value", unit_id); });
    banner_added_ = true;
    banner_loaded_ = false;
    // The outcome is copied into the answer now, so a later set_loads_succeed changes only loads
    // asked for after it.
    pending_.push_back({trace_.frame(), false, succeed_});
}

void QueuedAds::banner_move(double x, double y) {
    // Both coordinates go into one trace value, joined by a comma with x first.
    std::string at;
    append_json_number(at, x);
    at += ',';
    append_json_number(at, y);
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "banner-move").field("value", at); });
    banner_x_ = x;
    banner_y_ = y;
}

// An answer still queued for the banner is not withdrawn: its notification goes out all the same.
void QueuedAds::banner_remove() {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "banner-remove"); });
    banner_added_ = false;
    banner_loaded_ = false;
}

void QueuedAds::interstitial_load() {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "interstitial-load"); });
    pending_.push_back({trace_.frame(), true, succeed_});
}

std::string QueuedAds::interstitial_status() { return interstitial_ready_ ? ready_status : not_ready_status; }

void QueuedAds::interstitial_show() {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "interstitial-show"); });
    // A show without a ready interstitial leaves its trace line and does nothing else.
    if (!interstitial_ready_) return;
    // One successful load allows one show; the status reads not ready again until another load
    // succeeds.
    interstitial_ready_ = false;
    on_interstitial_shown();
}

// Splits the queue by frame: older answers update the banner and interstitial state and become
// events, the rest wait in their order.
std::vector<AsyncEvent> QueuedAds::take_notifications() {
    std::vector<AsyncEvent> out;
    const long now = trace_.frame();
    std::vector<Answer> later;
    for (const Answer& a : pending_) {
        // A load asked for in frame 10 is kept when this runs in frame 10 (10 >= 10) and delivered
        // in frame 11.
        if (a.asked_in_frame >= now) {
            later.push_back(a);
            continue;
        }
        AsyncEvent ev;
        const char* type = a.interstitial ? "interstitial_load" : "banner_load";
        ev.fields["type"] = std::string(type);
        ev.fields["loaded"] = a.loaded;
        if (a.interstitial) {
            // A failed load leaves the flag alone, so an interstitial that was already ready stays
            // ready.
            if (a.loaded) interstitial_ready_ = true;
        } else if (a.loaded) {
            // The size fields are present only when a banner load succeeded.
            ev.fields["width"] = static_cast<double>(banner_width_px);
            ev.fields["height"] = static_cast<double>(banner_height_px);
            // A banner removed while it was loading stays off the screen.
            banner_loaded_ = banner_added_;
        }
        const std::string value = std::string(type) + (a.loaded ? " true" : " false");
        trace_.event("ads", [&](JsonWriter& w) { w.field("op", "notify").field("value", value); });
        out.push_back(std::move(ev));
    }
    pending_ = std::move(later);
    return out;
}

// Whether to filter is decided once for the whole list: events after the closing one in the same
// list are still held back from the game.
void LocalAds::take_input(std::vector<InputEvent>& events) {
    if (!showing_) return;
    std::vector<InputEvent> through;
    for (const InputEvent& e : events) {
        using T = InputEvent::Type;
        if (e.type == T::touch_up || e.type == T::key_up) through.push_back(e);
        // A tap closes on its release, which also reaches the game. The back key closes on its
        // press, which is dropped, so its release may reach the game later without one.
        if (e.type == T::touch_up || (e.type == T::key_down && (e.key == key::backspace || e.key == key::escape)))
            showing_ = false;
    }
    events = std::move(through);
}

void LocalAds::draw_over(Renderer& d) {
    // With nothing to show, the renderer's state is left untouched.
    if (!banner_visible() && !showing_) return;
    constexpr double display_w = 640, display_h = 960;
    d.set_projection_ortho(0, 0, display_w, display_h);
    d.set_depth_test(false);
    // Colour and alpha are saved here and put back at the end; alignment and depth test are
    // instead set to fixed values, left and on.
    const int colour = d.colour();
    const double alpha = d.alpha();
    d.set_alpha(1);
    d.set_halign(HAlign::center);
    if (banner_visible()) {
        const double x = banner_x_, y = banner_y_;
        const double bw = banner_width_px, bh = banner_height_px;
        d.set_colour(make_colour(250, 250, 240));
        d.draw_rectangle(x, y, x + bw, y + bh, false);
        d.set_colour(make_colour(120, 120, 120));
        d.draw_rectangle(x, y, x + bw, y + bh, true);
        d.set_font(fonts_.small);
        d.set_colour(make_colour(60, 60, 60));
        // Text is centred on the given x: a banner at x = 100 has its word centred on 100 + 320 /
        // 2 = 260.
        d.draw_text(x + bw / 2, y + 12, "Advertisement");
    }
    // Drawn after the banner, so the full-screen rectangle covers it.
    if (showing_) {
        d.set_colour(make_colour(24, 26, 34));
        d.draw_rectangle(0, 0, display_w, display_h, false);
        d.set_colour(make_colour(240, 240, 240));
        d.draw_rectangle(60, 300, display_w - 60, 620, true);
        d.set_font(fonts_.large);
        d.draw_text(display_w / 2, 420, "Advertisement");
        d.set_font(fonts_.small);
        d.set_colour(make_colour(180, 180, 190));
        d.draw_text(display_w / 2, 860, "Tap to close");
    }
    d.set_halign(HAlign::left);
    d.set_colour(colour);
    d.set_alpha(alpha);
    d.set_depth_test(true);
}

std::unique_ptr<QueuedAds> make_ads(AdsProvider provider, Trace& trace, const LocalAds::Fonts& fonts) {
    switch (provider) {
    case AdsProvider::none: return std::make_unique<NoAds>(trace);
    case AdsProvider::local: return std::make_unique<LocalAds>(trace, fonts);
    // The scripted case leaves the switch for the return below, which also gives every path a
    // result.
    case AdsProvider::scripted: break;
    }
    return std::make_unique<HeadlessAds>(trace);
}

}  // namespace rt
