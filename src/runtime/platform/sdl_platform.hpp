// The system services and haptics of windowed runs, on SDL2.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/platform/platform.hpp"

typedef struct _SDL_Haptic SDL_Haptic;

namespace rt {

class Trace;

// The kind of system SDL reports: "Android", "iOS", anything else is a desktop.
OsKind os_from_platform_name(const std::string& name);
// "android", "ios", "desktop" as the command line spells them.
std::optional<OsKind> os_from_option(const std::string& name);

class SdlSystem : public System {
public:
    // `os` overrides what SDL reports (the --os option).
    SdlSystem(Trace& trace, std::optional<OsKind> os);
    bool paused_by_system() const override { return paused_; }
    bool network_connected() const override;
    void open_url(const std::string& url) override;
    void show_message(const std::string& text) override;
    OsKind os() const override { return os_; }
    void left_foreground() override { paused_ = true; }
    void frame_over() override { paused_ = false; }
    void start_text_input() override;

private:
    Trace& trace_;
    OsKind os_;
    bool paused_ = false;
    mutable uint64_t network_checked_ms_ = 0;
    mutable bool network_ = true;
};

class SdlHaptics : public Haptics {
public:
    // Opens the first haptic device when there is one (SDL_INIT_HAPTIC must be initialised).
    explicit SdlHaptics(Trace& trace);
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;
    void play(int effect) override;
    bool has_device() const { return device_ != nullptr; }

private:
    Trace& trace_;
    SDL_Haptic* device_ = nullptr;
};

}  // namespace rt
