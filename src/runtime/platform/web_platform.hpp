// The system services and haptics of the browser build: the page's visibility, the browser's
// network state, links in a new tab, the browser's alert and the vibration call.
#pragma once
#include <string>

#include "runtime/platform/platform.hpp"

namespace rt {

class Trace;

class WebSystem : public System {
public:
    WebSystem(Trace& trace, OsKind os) : trace_(trace), os_(os) {}
    bool paused_by_system() const override { return paused_; }
    bool network_connected() const override;      // navigator.onLine
    void open_url(const std::string& url) override;  // a new tab, without a handle back to this page
    void show_message(const std::string& text) override;  // window.alert
    OsKind os() const override { return os_; }
    void left_foreground() override { paused_ = true; }
    void frame_over() override { paused_ = false; }

private:
    Trace& trace_;
    OsKind os_;
    bool paused_ = false;
};

class WebHaptics : public Haptics {
public:
    explicit WebHaptics(Trace& trace) : trace_(trace) {}
    void play(int effect) override;  // navigator.vibrate, where the browser has it

private:
    Trace& trace_;
};

// The kind of phone the browser runs on, from its user agent: the game shows the same
// platform-specific screens it shows in the phone's app.
OsKind web_os_from_user_agent(const std::string& user_agent);
// Only web addresses leave the page; anything else (javascript:, data:, file:) is refused.
bool is_web_address(const std::string& url);

}  // namespace rt
