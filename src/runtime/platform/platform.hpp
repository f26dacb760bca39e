// System services, haptics and the ads service, each an interface with a real backend and a
// headless one that follows the input script and writes the trace.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rt {

class Trace;
class Renderer;
struct InputEvent;

enum class OsKind { desktop, android, ios };

class System {
public:
    virtual ~System() = default;
    // True in the frames in which the system has taken the game out of the foreground
    // (set by the platform before the frame's input stage, cleared after the frame).
    virtual bool paused_by_system() const = 0;
    virtual bool network_connected() const = 0;
    // Opens the address in the system's browser, passed as one argument, never through a shell.
    virtual void open_url(const std::string& url) = 0;
    // A modal message that the player dismisses.
    virtual void show_message(const std::string& text) = 0;
    virtual OsKind os() const = 0;

    // The platform saw the game leave the foreground (the window lost the focus, the page was
    // hidden): the next frame, and only that one, sees paused_by_system(). frame_over() ends it.
    // Headless systems follow the script's system-pause and system-resume instead.
    virtual void left_foreground() {}
    virtual void frame_over() {}
    // The player is about to type (a search field was chosen): a touch screen's own keyboard comes
    // up. Where a keyboard is always there (a desktop, a headless run) this does nothing.
    virtual void start_text_input() {}
};

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void play(int effect) = 0;
};

// A value of an asynchronous notification field.
using AsyncValue = std::variant<std::monostate, std::string, double, bool>;
struct AsyncEvent {
    std::map<std::string, AsyncValue> fields;
};

class Ads {
public:
    virtual ~Ads() = default;
    virtual void init(const std::string& unit_id) = 0;
    virtual void banner_add(const std::string& unit_id, int size_kind) = 0;
    virtual void banner_move(double x, double y) = 0;
    virtual void banner_remove() = 0;
    virtual void interstitial_load() = 0;
    virtual std::string interstitial_status() = 0;  // "Ready" when one can be shown
    virtual void interstitial_show() = 0;
    // Notifications that arrived since the last call, delivered on the game loop.
    virtual std::vector<AsyncEvent> take_notifications() = 0;

    // A service that shows something of its own over the game (a full-screen advertisement) sees
    // each frame's input before the game and keeps what falls on it, so that the tap closing it
    // presses nothing beneath. Every event reaches the game by default.
    virtual void take_input(std::vector<InputEvent>& events) { (void)events; }
    // Draws what the service shows, over the game's finished drawing; nothing by default.
    virtual void draw_over(Renderer& gfx) { (void)gfx; }
};

// The headless forms. Their state is changed by the input script through these setters.
class HeadlessSystem : public System {
public:
    HeadlessSystem(Trace& trace, OsKind os) : trace_(trace), os_(os) {}
    bool paused_by_system() const override { return paused_; }
    bool network_connected() const override { return network_; }
    void open_url(const std::string& url) override;
    void show_message(const std::string& text) override;
    OsKind os() const override { return os_; }
    void set_paused(bool p) { paused_ = p; }
    void set_network(bool on) { network_ = on; }

private:
    Trace& trace_;
    OsKind os_;
    bool paused_ = false;
    bool network_ = true;
};

class HeadlessHaptics : public Haptics {
public:
    explicit HeadlessHaptics(Trace& trace) : trace_(trace) {}
    void play(int effect) override;

private:
    Trace& trace_;
};

}  // namespace rt
