// The windowed run: a 640 x 960 portrait window, real sound, keyboard, mouse and touch, frames
// paced at the target rate by a monotonic clock.
#include <SDL.h>

#include <cstdio>
#include <memory>

#include "app/app.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/keys.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/frame_pacer.hpp"
#include "runtime/platform/sdl_input.hpp"
#include "runtime/platform/sdl_platform.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace app {

namespace {
struct SdlSession {
    bool ok = false;
    SdlSession() {
        // Touches arrive as fingers and the mouse as the mouse: neither is copied into the other.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // The phone's back key reaches the game as a key rather than closing it.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        ok = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
        if (ok) SDL_InitSubSystem(SDL_INIT_HAPTIC);  // without one, haptics do nothing
    }
    ~SdlSession() {
        if (ok) SDL_Quit();
    }
};
}  // namespace

// While a full-screen interstitial covers the game, the tap that closes it must not reach the
// pause menu's regions or the buttons beneath. Presses are held back; releases go through, so
// nothing the game saw go down stays down; a release (or the back key) closes the advertisement.
std::vector<rt::InputEvent> past_the_interstitial(rt::LocalAds& ads, std::vector<rt::InputEvent> events) {
    if (!ads.interstitial_showing()) return events;
    std::vector<rt::InputEvent> through;
    for (const rt::InputEvent& e : events) {
        using T = rt::InputEvent::Type;
        if (e.type == T::touch_up || e.type == T::key_up) through.push_back(e);
        if (e.type == T::touch_up || (e.type == T::key_down && (e.key == rt::key::backspace || e.key == rt::key::escape)))
            ads.close_interstitial();
    }
    return through;
}

int run_windowed(const CommandLine& c, const Folders& folders) {
    if (int rc = check_files(c); rc != exit_done) return rc;
    SdlSession sdl;
    if (!sdl.ok) {
        report(std::string("cannot start SDL: ") + SDL_GetError());
        return exit_failure;
    }

    rt::Trace trace;
    if (!c.trace.empty() && !trace.open(c.trace)) {
        report("--trace: cannot write '" + c.trace + "'");
        return exit_failure;
    }
    rt::Assets assets;
    assets.data_dir = folders.data;

    std::string error;
    std::unique_ptr<rt::gfx::GlContext> context = rt::gfx::make_window_context("Tavlorin", error);
    if (!context) {
        report("cannot open the window: " + error + " (--headless runs without one)");
        return exit_failure;
    }
    std::unique_ptr<rt::gfx::GlRenderer> renderer = rt::gfx::make_gl_renderer(*context, assets, error);
    if (!renderer) {
        report("cannot draw into the window: " + error);
        return exit_failure;
    }
    std::unique_ptr<rt::Audio> audio = rt::make_sdl_audio(trace, assets, error);
    if (!audio) {
        report("warning: no sound (" + error + "); playing on in silence");
        audio = rt::make_recording_audio(trace, assets);
    }
    rt::Storage storage(folders.storage, &trace);
    rt::DataFiles data(folders.data);
    rt::SdlSystem system(trace, c.os);
    rt::SdlHaptics haptics(trace);
    rt::LocalAds ads(trace);
    rt::Services services{*renderer, *audio, storage, data, system, haptics, ads, trace, assets};

    rt::World world(services, c.seed);
    game::Game g;
    if (int rc = install_game(c, world, g); rc != exit_done) return rc;

    SDL_Window* window = context->window();
    rt::SdlInput input;
    rt::FramePacer pacer(rt::monotonic_seconds());
    for (long f = 0; !world.ended() && (!c.frames || f < *c.frames); ++f) {
        pacer.frame_started(rt::monotonic_seconds());
        int ww = 640, wh = 960;
        if (window) SDL_GetWindowSize(window, &ww, &wh);
        bool quit = false, left_foreground = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            rt::SdlInput::Effect effect = input.handle(e, ww, wh);
            quit = quit || effect.quit;
            left_foreground = left_foreground || effect.left_foreground;
        }
        if (quit) {
            world.end_game();
            break;
        }
        // The game looks at the system's pause once per frame: the frame after the window lost
        // the foreground sees it.
        system.set_paused(left_foreground);
        world.set_measured_fps(pacer.measured_fps());
        world.set_drawing(true);
        world.run_frame(past_the_interstitial(ads, input.take_events()));
        const double fps = world.target_fps() > 0 ? world.target_fps() : 30.0;
        audio->advance(1.0 / fps);
        system.set_paused(false);
        if (c.dump_frames.count(f)) {
            trace.set_frame(f);
            trace.event("dump", [&](rt::JsonWriter& w) { world.write_dump(w); });
        }
        for (const Screenshot& s : c.screenshots) {
            if (s.frame != f) continue;
            if (!renderer->screenshot(s.path, error)) {
                report("--screenshot: cannot write frame " + std::to_string(f) + " to '" + s.path + "': " + error);
                return exit_failure;
            }
        }
        context->present();
        rt::wait_until(pacer.frame_finished(rt::monotonic_seconds(), world.target_fps()));
    }
    trace.flush();
    return exit_done;
}

}  // namespace app
