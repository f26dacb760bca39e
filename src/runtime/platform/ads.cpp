// The shared half of the ads services: traced calls, answers queued for a later frame.
#include "runtime/platform/ads.hpp"

#include "runtime/trace.hpp"

namespace rt {

namespace {
const char* const ready_status = "Ready";
const char* const not_ready_status = "Not Ready";
}  // namespace

void QueuedAds::init(const std::string& unit_id) {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "init").field("value", unit_id); });
}

void QueuedAds::banner_add(const std::string& unit_id, int /*size_kind*/) {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "banner-add").field("value", unit_id); });
    banner_added_ = true;
    banner_loaded_ = false;
    pending_.push_back({trace_.frame(), false, loads_succeed()});
}

void QueuedAds::banner_move(double x, double y) {
    std::string at;
    append_json_number(at, x);
    at += ',';
    append_json_number(at, y);
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "banner-move").field("value", at); });
    banner_x_ = x;
    banner_y_ = y;
}

void QueuedAds::banner_remove() {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "banner-remove"); });
    banner_added_ = false;
    banner_loaded_ = false;
}

void QueuedAds::interstitial_load() {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "interstitial-load"); });
    pending_.push_back({trace_.frame(), true, loads_succeed()});
}

std::string QueuedAds::interstitial_status() { return interstitial_ready_ ? ready_status : not_ready_status; }

void QueuedAds::interstitial_show() {
    trace_.event("ads", [&](JsonWriter& w) { w.field("op", "interstitial-show"); });
    if (!interstitial_ready_) return;
    interstitial_ready_ = false;
    on_interstitial_shown();
}

std::vector<AsyncEvent> QueuedAds::take_notifications() {
    std::vector<AsyncEvent> out;
    const long now = trace_.frame();
    std::vector<Answer> later;
    for (const Answer& a : pending_) {
        if (a.asked_in_frame >= now) {
            later.push_back(a);
            continue;
        }
        AsyncEvent ev;
        const char* type = a.interstitial ? "interstitial_load" : "banner_load";
        ev.fields["type"] = std::string(type);
        ev.fields["loaded"] = a.loaded;
        if (a.interstitial) {
            if (a.loaded) interstitial_ready_ = true;
        } else if (a.loaded) {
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

}  // namespace rt
