// The front door of the browser build: the page's address stands for the command line, the
// browser's animation frame drives the loop, and a few functions are called from the page's
// JavaScript (web/pre.js): the back button, the page being hidden, and what the tests observe.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "game/ads/ads.hpp"
#include "game/charts/recording.hpp"
#include "game/core/song_table.hpp"
#include "game/menus/menus.hpp"
#include "game/settings/settings.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/json.hpp"
#include "runtime/keys.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/device_loop.hpp"
#include "runtime/platform/web_platform.hpp"

// clang-format off
// 0: kept; 1: the browser's storage is full; 2: it cannot be written (no database, or it failed).
// *why gets the page's words for a refusal.
EM_JS(int, tavlorin_js_store_file, (const char* name, char* why, int why_size), {
    if (!Module.tavlorinStoreFile) return 0;
    var answer = Module.tavlorinStoreFile(UTF8ToString(name));
    if (!answer || !answer.failure) return 0;
    stringToUTF8(answer.why || "", why, why_size);
    return answer.failure === "full" ? 1 : 2;
});
EM_JS(void, tavlorin_js_refresh_file, (const char* name), {
    if (Module.tavlorinRefreshFile) Module.tavlorinRefreshFile(UTF8ToString(name));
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
EM_JS(void, tavlorin_js_song_playing, (int playing), {
    if (Module.tavlorinSongPlaying) Module.tavlorinSongPlaying(!!playing);
});
EM_JS(void, tavlorin_js_touch_taken, (double age_ms), {
    if (Module.tavlorinTouchTaken) Module.tavlorinTouchTaken(age_ms);
});
// True while the page holds the game still: a song's music is still on its way when the loading
// screen would end.
EM_JS(int, tavlorin_js_holding, (), {
    return Module.tavlorinHolding && Module.tavlorinHolding() ? 1 : 0;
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
    explicit WebGame(const WebOptions& o) : options_(o) {}

    // Everything up to the first room; false (with a message) when the page cannot run the game.
    bool start(std::string& error) {
        char ua[512] = "";
        tavlorin_js_user_agent(ua, sizeof ua);
        const CommandLine& c = options_.c;
        rt::DeviceOptions o{.data_dir = web_data_dir,
                            .storage_dir = web_storage_dir,
                            .os = c.os.value_or(rt::web_os_from_user_agent(ua))};
        o.ads = c.ads.value_or(rt::AdsProvider::none);
        o.ad_fonts = game::stand_in_ad_fonts();
        kit_ = rt::DeviceKit::open(o, error);
        if (!kit_) return false;
        if (!kit_->warning.empty()) emscripten_log(EM_LOG_WARN, "tavlorin: %s", kit_->warning.c_str());
        // The folder lives in memory; every store goes to the browser's database at once, as that
        // one file, so that a reload (or a closed tab) keeps it and other tabs' files stay. A best
        // is compared with the copy another tab of the game may have stored meanwhile.
        kit_->storage->set_after_store([](const std::string& name) {
            char why[256] = "";
            const int refused = tavlorin_js_store_file(name.c_str(), why, sizeof why);
            if (refused == 0) return rt::Storage::DurableStore{};
            return rt::Storage::DurableStore{refused == 1 ? rt::StoreFailure::full : rt::StoreFailure::other, why};
        });
        kit_->storage->set_before_best_read([](const std::string& name) { tavlorin_js_refresh_file(name.c_str()); });
        // The page reads touches itself (web/pre.js), with each one's own timestamp and the band
        // below the canvas too: SDL's own touch listeners on the canvas are taken away.
        emscripten_set_touchstart_callback("#canvas", nullptr, 0, nullptr);
        emscripten_set_touchend_callback("#canvas", nullptr, 0, nullptr);
        emscripten_set_touchmove_callback("#canvas", nullptr, 0, nullptr);
        emscripten_set_touchcancel_callback("#canvas", nullptr, 0, nullptr);
        kit_->input.set_on_taken([](const rt::InputEvent& e) {
            if (e.type == rt::InputEvent::Type::touch_down && e.finger > 0) tavlorin_js_touch_taken(e.age_seconds * 1000);
        });
        world_ = std::make_unique<rt::World>(kit_->services(), c.seed);
        if (install_game(c, *world_, game_) != exit_done) {
            error = "the page's options name no room of the game";
            return false;
        }
        game_.options.on_page = true;
        loop_ = std::make_unique<rt::PageLoop>(*kit_, *world_, now_s, game::songflow::governor_bounds_fps(),
                                               options_.speed);
        return true;
    }

    // One animation frame of the browser.
    void animation_frame() {
        if (world_->ended()) return;
        if (tavlorin_js_holding()) {
            loop_->shown();  // the clock starts afresh when the hold ends: no frames to catch up
            return;
        }
        const int n = loop_->animation_frame(game::smooth_motion(game_));
        if (n < 0) return finish();
        if (!started_ && world_->frame_number() > 0) {
            started_ = true;
            tavlorin_js_started();
        }
        if (n > 0 && world_->room().name != last_room_) {
            last_room_ = world_->room().name;
            tavlorin_js_room_entered(last_room_.c_str());
        }
        if (world_->ended()) return finish();
        // The page's pause button shows while a song plays, not while its pause menu is up.
        const bool playing = game::song_by_room(world_->room().name) != nullptr && game_.state.jalan == 0;
        if (playing != song_playing_) {
            song_playing_ = playing;
            tavlorin_js_song_playing(playing);
        }
    }

    // A touch the page read, at display point (x, y), `age_ms` after it happened.
    void touch(int phase, double id, double x, double y, double age_ms) {
        using T = rt::InputEvent::Type;
        const T type = phase == 0 ? T::touch_down : phase == 1 ? T::touch_move : T::touch_up;
        kit_->input.page_finger(type, static_cast<int64_t>(id), {x, y}, age_ms);
    }

    // The saved bests (and settings) read again from the folder, which the page has just brought
    // up to date with what other tabs stored.
    void reload_saved() {
        game::menus::read_saved_scores(*world_, game_.state);
        game::settings::read_saved_settings(*world_, game_);
        game_.songs().load_saved_state(*world_);
    }

    void page_hidden() {
        if (!world_->ended()) loop_->hidden();
    }
    void page_shown() { loop_->shown(); }

    // The tab is closing or the page is being left: the game ends here, as when the desktop's
    // window is closed, so that what its room stores on the way out is stored.
    void page_closing() {
        if (world_->ended()) return;
        world_->end_game();
        finish();
    }

    // The phone's back button: the back key, pressed in the next frame and let go in the one after.
    void back_pressed() {
        loop_->inject({{{.type = rt::InputEvent::Type::key_down, .key = rt::key::backspace}},
                       {{.type = rt::InputEvent::Type::key_up, .key = rt::key::backspace}}});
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
    // What the results screen says of the last new best: "" when it was stored (or none was
    // made), else its line of why ("Could not save your best score: ...") under BEST NOT SAVED.
    const std::string& best_notice() const { return game_.notices.best; }

    // Song folders were added to (or removed from) the storage's songs folder: the list, entered
    // again, looks through its folders again and shows what is there now (elsewhere its next
    // entry does).
    void songs_changed() {
        if (world_->room().name == "list_lagu") world_->goto_room("list_lagu");
    }
    // What a tap presses here (the active instances with a tap handler), as their kinds and
    // display boxes [{"kind", "box": [left, top, right, bottom]}, ...]; none in the rooms that
    // play, whose lanes take every touch.
    std::string tap_targets() const {
        std::string out;
        rt::JsonWriter w(out);
        w.begin_array();
        if (!world_->room().drawn_between_frames) {
            const rt::View& v = world_->view();
            const double sx = 640 / v.width, sy = 960 / v.height;
            world_->each_active([&](rt::Instance& i) {
                if (!i.has_mask || !world_->kind_def(i.kind).on_tap) return;
                const rt::Box b = i.bbox();
                w.begin_object();
                w.field("kind", std::string_view(world_->kind_name(i.kind)));
                w.key("box");
                w.begin_array();
                w.value((b.left - v.x) * sx).value((b.top - v.y) * sy).value((b.right - v.x) * sx).value((b.bottom - v.y) * sy);
                w.end_array();
                w.end_object();
            });
        }
        w.end_array();
        return out;
    }
    // The songs found, as [{"dir", "title"}, ...].
    std::string found_songs() const {
        std::string out;
        rt::JsonWriter w(out);
        w.begin_array();
        for (const auto& [dir, title] : game_.songs().found_songs()) {
            w.begin_object();
            w.field("dir", std::string_view(dir)).field("title", std::string_view(title));
            w.end_object();
        }
        w.end_array();
        return out;
    }
    // The texts the last frame drew, as [{"text", "looks"}, ...]: each character's look as the
    // renderer tells it (own atlas, the other characters' atlas, a box, '?').
    std::string drawn_texts() const {
        std::string out;
        rt::JsonWriter w(out);
        w.begin_array();
        if (kit_ && kit_->renderer)
            for (const rt::gfx::DrawnText& t : kit_->renderer->last_frame_texts()) {
                w.begin_object();
                w.field("text", std::string_view(t.text)).field("looks", std::string_view(t.looks));
                w.end_object();
            }
        w.end_array();
        return out;
    }

private:
    static double now_s() { return emscripten_get_now() / 1000.0; }

    void finish() {
        emscripten_cancel_main_loop();
        kit_->trace.flush();
        tavlorin_js_ended();
    }

    WebOptions options_;
    std::unique_ptr<rt::DeviceKit> kit_;
    std::unique_ptr<rt::World> world_;
    game::Game game_;
    std::unique_ptr<rt::PageLoop> loop_;
    bool started_ = false;
    bool song_playing_ = false;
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

// The music of the song whose room (or chart recording room) runs ("indonesia_pusaka"), or ""
// outside a song's rooms: the page fetches the song's sounds when it is first chosen.
EMSCRIPTEN_KEEPALIVE const char* tavlorin_song_sound() {
    if (!app::the_game) return "";
    const std::string& room = app::the_game->room();
    const game::SongEntry* song = game::song_by_room(room);
    if (song && song->playable()) return song->sound;
    for (size_t i = 0; i < game::playable_songs; ++i)
        if (game::recording_room_name(game::song_table[i]) == room) return game::song_table[i].sound;
    return "";
}

EMSCRIPTEN_KEEPALIVE const char* tavlorin_best_notice() {
    return app::the_game ? app::the_game->best_notice().c_str() : "";
}

// phase: 0 down, 1 move, 2 up (or cancelled).
EMSCRIPTEN_KEEPALIVE void tavlorin_touch(int phase, double id, double x, double y, double age_ms) {
    if (app::the_game) app::the_game->touch(phase, id, x, y, age_ms);
}

EMSCRIPTEN_KEEPALIVE void tavlorin_reload_saved() {
    if (!app::the_game) return;
    try {
        app::the_game->reload_saved();
    } catch (const std::exception& e) {
        app::fail(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE void tavlorin_songs_changed() {
    if (!app::the_game) return;
    try {
        app::the_game->songs_changed();
    } catch (const std::exception& e) {
        app::fail(e.what());
    }
}

EMSCRIPTEN_KEEPALIVE const char* tavlorin_tap_targets() {
    static std::string text;
    text = app::the_game ? app::the_game->tap_targets() : std::string("[]");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tavlorin_found_songs() {
    static std::string text;
    text = app::the_game ? app::the_game->found_songs() : std::string("[]");
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tavlorin_drawn_texts() {
    static std::string text;
    text = app::the_game ? app::the_game->drawn_texts() : std::string("[]");
    return text.c_str();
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
