// The services of the window and of the page, wired together.
#include "runtime/platform/device_kit.hpp"

#include <SDL.h>

#include <cstdio>

#include "runtime/gfx/basic_renderer.hpp"
#ifdef __EMSCRIPTEN__
#include "runtime/platform/web_platform.hpp"
#else
#include "runtime/platform/sdl_platform.hpp"
#endif

namespace rt {

SdlSession::SdlSession() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    ok = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
#ifndef __EMSCRIPTEN__
    if (ok) SDL_InitSubSystem(SDL_INIT_HAPTIC);  // without one, haptics do nothing
#endif
}

SdlSession::~SdlSession() {
    if (ok) SDL_Quit();
}

DeviceKit::~DeviceKit() { renderer.reset(); }

Services DeviceKit::services() {
    return Services{*renderer, *audio, *storage, *data, *system, *haptics, *ads, trace, assets};
}

DeviceKit::Events DeviceKit::poll_events() {
    // Pointer events come in the window's units; the page's canvas keeps the display's own size
    // (the page scales it with CSS and SDL reports points on the canvas).
    int w = gfx::display_width_px, h = gfx::display_height_px;
#ifndef __EMSCRIPTEN__
    if (SDL_Window* window = context->window()) SDL_GetWindowSize(window, &w, &h);
#endif
    Events out;
    SDL_Event e;
    bool toggle = false;
    while (SDL_PollEvent(&e)) {
        const SdlInput::Effect effect = input.handle(e, w, h);
        out.quit = out.quit || effect.quit;
        out.left_foreground = out.left_foreground || effect.left_foreground;
        out.redraw = out.redraw || effect.redraw;
        toggle = toggle != effect.toggle_fullscreen;
    }
#ifndef __EMSCRIPTEN__
    if (SDL_Window* window = context->window(); toggle && window) {
        const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0;
        set_fullscreen(on);
        store_fullscreen_setting(*storage, on);
        out.redraw = true;
    }
#endif
    return out;
}

// The window fills the screen at the desktop's own resolution; the game stays letterboxed in it,
// as in a window of any other shape. The page goes full screen through the browser instead.
void DeviceKit::set_fullscreen([[maybe_unused]] bool on) {
#ifndef __EMSCRIPTEN__
    if (SDL_Window* window = context->window()) SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
#endif
}

bool fullscreen_setting(const Storage& storage) {
    return storage.open(window_file).read_string("window", "fullscreen", "false") == "true";
}

void store_fullscreen_setting(Storage& storage, bool on) {
    IniFile ini = storage.open(window_file);
    ini.write_string("window", "fullscreen", on ? "true" : "false");
    storage.store(window_file, ini);
}

bool store_audio_buffer_need(Storage& storage, int frames) {
    IniFile ini = storage.open(window_file);
    ini.write_string(audio_section, audio_needs_key, std::to_string(frames));
    return storage.store(window_file, ini);
}

namespace {

// A device that fell behind at the short buffer is remembered, so that the next start opens at
// the longer one straight away.
AudioBufferPlan audio_buffer_plan(const DeviceOptions& o, Storage& storage) {
    AudioBufferPlan plan{.frames = o.audio_buffer_frames};
    if (!o.audio_buffer_from_settings) return plan;
    const AudioBufferChoice choice = choose_audio_buffer(o.audio_buffer_request, storage.open(window_file), window_file);
    for (const std::string& w : choice.warnings) std::fprintf(stderr, "tavlorin: %s\n", w.c_str());
    plan.frames = choice.frames;
    plan.watch = choice.watch;
    plan.on_too_slow = [&storage, from = choice.frames](int frames) {
        const bool kept = store_audio_buffer_need(storage, frames);
        std::fprintf(stderr, "tavlorin: the sound device fell behind at %d frames a buffer; it gets %d%s\n", from,
                     frames, kept ? " from now on (window.ini)" : " until the game ends");
    };
    return plan;
}

}  // namespace

std::unique_ptr<DeviceKit> DeviceKit::open(const DeviceOptions& o, std::string& error) {
    std::unique_ptr<DeviceKit> kit(new DeviceKit());
    if (!kit->sdl.ok) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return nullptr;
    }
    if (!o.trace_path.empty() && !kit->trace.open(o.trace_path)) {
        error = "--trace: cannot write '" + o.trace_path + "'";
        return nullptr;
    }
    kit->assets.data_dir = o.data_dir;
    kit->context = gfx::make_window_context(o.title, error);
    if (!kit->context) {
        error = "cannot open the window: " + error;
        return nullptr;
    }
    kit->renderer = gfx::make_gl_renderer(*kit->context, kit->assets, error);
    if (!kit->renderer) {
        error = "cannot draw into the window: " + error;
        return nullptr;
    }
    kit->storage = std::make_unique<Storage>(o.storage_dir, &kit->trace);
    std::string audio_error;
    kit->audio = make_sdl_audio(kit->trace, kit->assets, audio_error, audio_buffer_plan(o, *kit->storage));
    if (!kit->audio) {
        kit->warning = "no sound (" + audio_error + "); playing on in silence";
        kit->audio = make_recording_audio(kit->trace, kit->assets);
    }
    kit->data = std::make_unique<DataFiles>(o.data_dir);
    if (fullscreen_setting(*kit->storage)) kit->set_fullscreen(true);
#ifdef __EMSCRIPTEN__
    kit->system = std::make_unique<WebSystem>(kit->trace, o.os.value_or(OsKind::desktop));
    kit->haptics = std::make_unique<WebHaptics>(kit->trace);
#else
    kit->system = std::make_unique<SdlSystem>(kit->trace, o.os);
    kit->haptics = std::make_unique<SdlHaptics>(kit->trace);
#endif
    kit->ads = make_ads(o.ads, kit->trace, o.ad_fonts);
    return kit;
}

}  // namespace rt
