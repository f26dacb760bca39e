// The front door of the browser build: the page's address stands for the command line, the
// browser's animation frame drives the loop, and a few functions are called from the page's
// JavaScript (web/pre.js): the back button, the page being hidden, and what the tests observe.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/basic_renderer.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/json.hpp"
#include "runtime/keys.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/frame_pacer.hpp"
#include "runtime/platform/sdl_input.hpp"
#include "runtime/platform/sdl_platform.hpp"
#include "runtime/platform/web_frame_clock.hpp"
#include "runtime/platform/web_platform.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

// clang-format off
EM_JS(void, tavlorin_js_sync_storage, (), {
    if (Module.tavlorinSyncStorage) Module.tavlorinSyncStorage();
});
EM_JS(void, tavlorin_js_started, (), {
    if (Module.tavlorinStarted) Module.tavlorinStarted();
});
EM_JS(void, tavlorin_js_room_entered, (const char* room), {
    if (Module.tavlorinRoomEntered) Module.tavlorinRoomEntered(UTF8ToString(room));
});
EM_JS(void, tavlorin_js_ended, (), {
    if (Module.tavlorinEnded) Module.tavlorinEnded();
});
EM_JS(void, tavlorin_js_failed, (const char* text), {
    if (Module.tavlorinFailed) Module.tavlorinFailed(UTF8ToString(text));
});
EM_JS(void, tavlorin_js_user_agent, (char* out, int size), {
    stringToUTF8((typeof navigator !== "undefined" && navigator.userAgent) || "", out, size);
});
// clang-format on

namespace app {

namespace {

// The page preloads the game's data here and mounts the browser's database (IDBFS) here before
// main() runs (web/pre.js); the two folders are fixed names inside the page's file system.
constexpr const char* web_data_dir = "/data";
constexpr const char* web_storage_dir = "/storage";

// The window is the page's canvas, made at the game's own 640 x 960; the page scales it to fit the
// screen with CSS, letterboxes it and sets its pixels. Not resizable, so SDL leaves it alone.
class CanvasContext : public rt::gfx::GlContext {
public:
    CanvasContext(SDL_Window* w, SDL_GLContext gl) : window_(w), gl_(gl) {}
    ~CanvasContext() override {
        SDL_GL_DeleteContext(gl_);
        SDL_DestroyWindow(window_);
    }
    bool make_current() override { return SDL_GL_MakeCurrent(window_, gl_) == 0; }
    // The canvas's own pixels, which the page sets to follow the screen's (web/pre.js).
    void drawable_size(int& w, int& h) const override {
        if (emscripten_get_canvas_element_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS)
            SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    unsigned framebuffer() const override { return 0; }
    void present() override { SDL_GL_SwapWindow(window_); }  // the browser shows the frame itself
    SDL_Window* window() const override { return window_; }
    const std::string& description() const override { return desc_; }
    std::string desc_;

private:
    SDL_Window* window_;
    SDL_GLContext gl_;
};

std::unique_ptr<CanvasContext> make_canvas_context(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // OpenGL ES 3 is WebGL 2 here.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Tavlorin", 0, 0, rt::gfx::display_width_px, rt::gfx::display_height_px,
                                          SDL_WINDOW_OPENGL);
    if (!window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        error = std::string("WebGL 2 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    auto ctx = std::make_unique<CanvasContext>(window, gl);
    if (!ctx->make_current()) {
        error = std::string("WebGL 2 context cannot be made current: ") + SDL_GetError();
        return nullptr;
    }
    const unsigned char* version = glGetString(GL_VERSION);
    ctx->desc_ = std::string("canvas; ") + (version ? reinterpret_cast<const char*>(version) : "?");
    return ctx;
}

// The page's options, as its address gives them (web/pre.js turns ?autoplay=1&room=menu into
// --autoplay --room menu), read by the desktop's own command line reader. --speed is the page's
// own: that many logic frames in every animation frame, whatever the time (for tests).
struct WebOptions {
    CommandLine c;
    int speed = 0;
};

int read_options(int argc, char** argv, WebOptions& out) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--speed" && i + 1 < argc) {
            const std::string v = argv[++i];
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 1 || n > 64) {
                report("speed: '" + v + "' is not a whole number from 1 to 64");
                return exit_usage;
            }
            out.speed = static_cast<int>(n);
            continue;
        }
        args.push_back(a);
    }
    ParsedCommandLine parsed = parse_command_line(args);
    if (!parsed.ok()) {
        report(parsed.error);
        return exit_usage;
    }
    out.c = parsed.options;
    return exit_done;
}

class WebGame {
public:
    explicit WebGame(const WebOptions& o) : options_(o), clock_(o.speed) {}

    // Everything up to the first room; false (with a message) when the page cannot run the game.
    bool start(std::string& error) {
        assets_.data_dir = web_data_dir;
        context_ = make_canvas_context(error);
        if (!context_) return false;
        renderer_ = rt::gfx::make_gl_renderer(*context_, assets_, error);
        if (!renderer_) return false;
        std::string audio_error;
        audio_ = rt::make_sdl_audio(trace_, assets_, audio_error);
        if (!audio_) {
            emscripten_log(EM_LOG_WARN, "tavlorin: no sound (%s); playing on in silence", audio_error.c_str());
            audio_ = rt::make_recording_audio(trace_, assets_);
        }
        storage_ = std::make_unique<rt::Storage>(web_storage_dir, &trace_);
        // The folder lives in memory; every store is copied to the browser's database at once,
        // so that a reload (or a closed tab) keeps it.
        storage_->set_after_store([](const std::string&) { tavlorin_js_sync_storage(); });
        data_ = std::make_unique<rt::DataFiles>(web_data_dir);
        char ua[512] = "";
        tavlorin_js_user_agent(ua, sizeof ua);
        const rt::OsKind os = options_.c.os.value_or(rt::web_os_from_user_agent(ua));
        system_ = std::make_unique<rt::WebSystem>(trace_, os);
        haptics_ = std::make_unique<rt::WebHaptics>(trace_);
        ads_ = std::make_unique<rt::LocalAds>(trace_);
        rt::Services services{*renderer_, *audio_, *storage_, *data_, *system_, *haptics_, *ads_, trace_, assets_};
        world_ = std::make_unique<rt::World>(services, options_.c.seed);
        if (install_game(options_.c, *world_, game_) != exit_done) {
            error = "the page's options name no room of the game";
            return false;
        }
        pacer_ = std::make_unique<rt::FramePacer>(now_s());
        return true;
    }

    // One animation frame of the browser.
    void animation_frame() {
        if (world_->ended()) return;
        SDL_Event e;
        bool left_foreground = false, quit = false;
        while (SDL_PollEvent(&e)) {
            rt::SdlInput::Effect effect = input_.handle(e, rt::gfx::display_width_px, rt::gfx::display_height_px);
            left_foreground = left_foreground || effect.left_foreground;
            quit = quit || effect.quit;
        }
        if (quit) {
            world_->end_game();
            finish();
            return;
        }
        if (left_foreground) pause_pending_ = true;
        const int n = clock_.frames_due(now_s(), world_->target_fps());
        for (int i = 0; i < n && !world_->ended(); ++i) run_logic_frame(i == n - 1);
        if (n > 0 && !world_->ended()) context_->present();
        if (!started_ && world_->frame_number() > 0) {
            started_ = true;
            tavlorin_js_started();
        }
        if (n > 0 && world_->room().name != last_room_) {
            last_room_ = world_->room().name;
            tavlorin_js_room_entered(last_room_.c_str());
        }
        if (world_->ended()) finish();
    }

    // The page was hidden: the game sees the system's pause in a frame run at once (the browser
    // stops animation frames while the page is hidden).
    void page_hidden() {
        if (world_->ended()) return;
        pause_pending_ = true;
        run_logic_frame(false);
        clock_.restart();
    }
    void page_shown() { clock_.restart(); }

    // The tab is closing or the page is being left: the game ends here, as when the desktop's
    // window is closed, so that what its room stores on the way out (a new best score) is stored.
    void page_closing() {
        if (world_->ended()) return;
        world_->end_game();
        finish();
    }

    // The phone's back button: the back key, pressed in the next frame and let go in the one after.
    void back_pressed() {
        pending_.push_back({{.type = rt::InputEvent::Type::key_down, .key = rt::key::backspace}});
        pending_.push_back({{.type = rt::InputEvent::Type::key_up, .key = rt::key::backspace}});
    }

    const std::string& room() const {
        static const std::string none;
        return world_ ? world_->room().name : none;
    }
    std::string dump() const {
        std::string out;
        rt::JsonWriter w(out);
        w.begin_object();
        world_->write_dump(w);
        w.end_object();
        return out;
    }
    long frame() const { return world_ ? world_->frame_number() : 0; }

private:
    static double now_s() { return emscripten_get_now() / 1000.0; }

    void run_logic_frame(bool draw) {
        std::vector<rt::InputEvent> events = input_.take_events();
        if (!pending_.empty()) {
            events.insert(events.end(), pending_.front().begin(), pending_.front().end());
            pending_.pop_front();
        }
        system_->set_paused(pause_pending_);
        pause_pending_ = false;
        pacer_->frame_started(now_s());
        world_->set_measured_fps(pacer_->measured_fps());
        world_->set_drawing(draw);
        world_->run_frame(events);
        const double fps = world_->target_fps() > 0 ? world_->target_fps() : 30.0;
        audio_->advance(1.0 / fps);
        system_->set_paused(false);
        pacer_->frame_finished(now_s(), fps);
    }

    void finish() {
        emscripten_cancel_main_loop();
        trace_.flush();
        tavlorin_js_ended();
    }

    WebOptions options_;
    rt::Trace trace_;
    rt::Assets assets_;
    std::unique_ptr<CanvasContext> context_;
    std::unique_ptr<rt::gfx::GlRenderer> renderer_;
    std::unique_ptr<rt::Audio> audio_;
    std::unique_ptr<rt::Storage> storage_;
    std::unique_ptr<rt::DataFiles> data_;
    std::unique_ptr<rt::WebSystem> system_;
    std::unique_ptr<rt::WebHaptics> haptics_;
    std::unique_ptr<rt::LocalAds> ads_;
    std::unique_ptr<rt::World> world_;
    game::Game game_;
    rt::SdlInput input_;
    rt::WebFrameClock clock_;
    std::unique_ptr<rt::FramePacer> pacer_;
    std::deque<std::vector<rt::InputEvent>> pending_;  // injected events, one list per coming frame
    bool pause_pending_ = false;
    bool started_ = false;
    std::string last_room_;  // the room the page was last told of
};

// The one game of the page: the browser's callbacks reach it here. Never freed: the page's end
// frees everything.
WebGame* the_game = nullptr;

void fail(const std::string& what) {
    report(what);
    tavlorin_js_failed(what.c_str());
}

void animation_frame() {
    try {
        the_game->animation_frame();
    } catch (const std::exception& e) {
        emscripten_cancel_main_loop();
        fail(e.what());
    }
}

}  // namespace

}  // namespace app

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tavlorin_room() { return app::the_game ? app::the_game->room().c_str() : ""; }

// {"room", "view", "globals", "instances"}, as a dump line of the headless trace carries them.
EMSCRIPTEN_KEEPALIVE const char* tavlorin_dump() {
    static std::string text;
    text = app::the_game ? app::the_game->dump() : std::string("{}");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE double tavlorin_frame() { return app::the_game ? static_cast<double>(app::the_game->frame()) : 0; }

// Returns 1 when the page should put its history entry back, so that the next back press reaches
// the game too; 0 in the main menu, where the back key has nothing to close and the next press
// leaves the page.
EMSCRIPTEN_KEEPALIVE int tavlorin_back() {
    if (!app::the_game) return 0;
    app::the_game->back_pressed();
    return app::the_game->room() == "menu" ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void tavlorin_page_hidden() {
    if (!app::the_game) return;
    try {
        app::the_game->page_hidden();
    } catch (const std::exception& e) {
        app::fail(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE void tavlorin_page_closing() {
    if (!app::the_game) return;
    try {
        app::the_game->page_closing();
    } catch (const std::exception& e) {
        app::fail(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE void tavlorin_page_shown() {
    if (app::the_game) app::the_game->page_shown();
}

}  // extern "C"

int main(int argc, char** argv) {
    app::WebOptions options;
    if (int rc = app::read_options(argc, argv, options); rc != app::exit_done) {
        app::fail("the page's address has options the game does not know (see the browser's console)");
        return rc;
    }
    // A touch reaches the game once, as a finger: SDL copies neither touches into mouse events
    // nor the mouse into touches, and the input reader drops any copy that still comes.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        app::fail(std::string("cannot start SDL: ") + SDL_GetError());
        return app::exit_failure;
    }
    try {
        static app::WebGame game(options);
        std::string error;
        if (!game.start(error)) {
            app::fail(error);
            return app::exit_failure;
        }
        app::the_game = &game;
    } catch (const std::exception& e) {
        app::fail(e.what());
        return app::exit_failure;
    }
    // 0 frames per second: the browser's animation frame sets the pace; the loop never returns.
    emscripten_set_main_loop(app::animation_frame, 0, 1);
    return app::exit_done;
}

#endif  // __EMSCRIPTEN__
