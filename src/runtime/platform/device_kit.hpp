// Every service of a game on a device, owned in one place as HeadlessKit owns the headless ones:
// the desktop's window, or the page's canvas in the browser; real sound (silence when there is
// none); the storage and the game's data; the platform's system services, haptics and ads; and
// its input. The front ends build one, build the world on services(), and run frames through
// step_frame (runtime/platform/frame_step.hpp).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/buffer_choice.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/platform/sdl_input.hpp"
#include "runtime/services.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace rt {

struct DeviceOptions {
    std::string title = "Tavlorin";
    std::string data_dir, storage_dir;
    std::optional<OsKind> os;  // overrides what the platform reports
    AdsProvider ads = AdsProvider::none;  // or the drawn stand-in, with these fonts
    LocalAds::Fonts ad_fonts;
    // Opened before the sound device, so that the trace's first line says which buffer it took.
    std::string trace_path;
    // The sound device's buffer, as it is (the page's) unless chosen from the settings: then the
    // command line's request, when given, over window.ini's [audio] (runtime/audio/buffer_choice).
    int audio_buffer_frames = default_audio_buffer_frames;
    bool audio_buffer_from_settings = false;
    std::optional<AudioBufferRequest> audio_buffer_request;
};

// SDL's events and timer, started for the kit's life. Touches arrive as fingers and the mouse as
// the mouse: neither is copied into the other; the phone's back key reaches the game as a key.
class SdlSession {
public:
    SdlSession();
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    bool ok = false;
};

// The window's full-screen setting: window.ini, [window] fullscreen=true (false when missing).
// The same file keeps the sound device's buffer ([audio], runtime/audio/buffer_choice.hpp).
constexpr const char* window_file = "window.ini";
bool fullscreen_setting(const Storage& storage);
void store_fullscreen_setting(Storage& storage, bool on);
// Remembers that the sound device needs buffers of `frames` ([audio] needs=N), for the next start.
bool store_audio_buffer_need(Storage& storage, int frames);

class DeviceKit {
public:
    ~DeviceKit();  // the renderer goes before its context

    SdlSession sdl;
    Trace trace;
    Assets assets;
    std::unique_ptr<gfx::GlContext> context;
    std::unique_ptr<gfx::GlRenderer> renderer;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<DataFiles> data;
    std::unique_ptr<System> system;
    std::unique_ptr<Haptics> haptics;
    std::unique_ptr<QueuedAds> ads;
    SdlInput input;
    std::string warning;  // what the device lacks and the game plays on without (sound)

    Services services();

    // What the platform's pending events mean for the next frame; their input waits in `input`.
    struct Events {
        bool quit = false;             // the window was closed or the app is ending
        bool left_foreground = false;  // focus lost, minimised, sent to the background
        bool redraw = false;           // the window's picture is lost: the next frame is drawn whatever it shows
    };
    // Also turns the window full screen and back on F11 or Alt+Enter, and keeps the choice in
    // the storage's window.ini for the next start.
    Events poll_events();
    void set_fullscreen(bool on);

    // The desktop's window, or the page's canvas in the browser build. Null with the reason in
    // `error` when SDL, the window or its context cannot be had.
    static std::unique_ptr<DeviceKit> open(const DeviceOptions& o, std::string& error);

private:
    DeviceKit() = default;
};

}  // namespace rt
