// Advertising: the banner, the interstitial kept loaded and the call that shows it.
#include "game/ads/ads.hpp"

#include <string>
#include <variant>

#include "game/ads/ads_kinds.hpp"
#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/platform/platform.hpp"

namespace game {

namespace {

// Defines two invisible kinds that drive the ads service: one places the banner, the other
// requests interstitials. interLoading in the game state is the handshake between them and the
// service: a request sets it to 1, the "interstitial_load" event sets it back to 0, and the step
// handler asks again only at 0. script0 shows what has been loaded and leaves that flag alone.
constexpr const char* ready = "Ready";
constexpr int banner_size_kind = 1;

bool on_phone(rt::Frame& f) {
    const rt::OsKind os = f.system().os();
    return os == rt::OsKind::android || os == rt::OsKind::ios;
}

// Null means the event carries no such field; the pointer is into the event, so it is valid only
// as long as the event is.
const rt::AsyncValue* field(const rt::AsyncEvent& ev, const char* name) {
    auto it = ev.fields.find(name);
    return it == ev.fields.end() ? nullptr : &it->second;
}

// Accepts a bool or a number, since a field can hold either: true and 1.0 count as true, while
// 0.0, a missing field or a string counts as false.
bool is_true(const rt::AsyncValue* v) {
    if (!v) return false;
    if (const bool* b = std::get_if<bool>(v)) return *b;
    if (const double* d = std::get_if<double>(v)) return *d != 0;
    return false;
}

void define_banner(rt::World& w, Game& g) {
    w.define({.name = "ads_baner",
              .visible = false,
              .on_create = [&g](rt::Frame& f, rt::Instance&) {
                  g.state.banner_id2 = g.settings.banner_unit;
                  f.ads().init(g.state.banner_id2);
                  f.ads().banner_add(g.state.banner_id2, banner_size_kind);
                  f.ads().banner_move(0, 0);
              }});
}

void ask_for_interstitial(rt::Frame& f, GameState& s) {
    f.ads().interstitial_load();
    s.interLoading = 1;
}

void define_interstitial(rt::World& w, Game& g) {
    GameState& s = g.state;
    // The handlers keep references to the game and its state, so both must still exist whenever
    // the world runs them.
    w.define({.name = "ads_interestial",
              .visible = false,
              .on_create =
                  [&g, &s](rt::Frame& f, rt::Instance&) {
                      f.ads().init(g.settings.interstitial_unit);
                      ask_for_interstitial(f, s);
                  },
              // On phones a used or failed interstitial is replaced at once, one load at a time.
              .on_step =
                  [&s](rt::Frame& f, rt::Instance&) {
                      if (!on_phone(f)) return;
                      // Both tests matter: while a load is pending the status is not yet ready,
                      // and without the flag each step would send another request.
                      if (f.ads().interstitial_status() != ready && s.interLoading == 0) ask_for_interstitial(f, s);
                  },
              .on_async =
                  [&s](rt::Frame& f, rt::Instance&, const rt::AsyncEvent& ev) {
                      const rt::AsyncValue* type_field = field(ev, "type");
                      const std::string* type = type_field ? std::get_if<std::string>(type_field) : nullptr;
                      if (!type) return;
                      if (*type == "banner_load") {
                          if (is_true(field(ev, "loaded"))) f.ads().banner_move(0, 0);
                      } else if (*type == "interstitial_load") {
                          // Cleared whether or not the load succeeded. After a failure the status
                          // is still not ready, so the next step on a phone asks again.
                          s.interLoading = 0;
                      }
                  }});
}

}  // namespace

void script0(rt::World& w) {
    if (w.ads().interstitial_status() == ready) w.ads().interstitial_show();
}

namespace ads {
void register_banner_and_interstitial(rt::World& w, Game& g) {
    define_banner(w, g);
    define_interstitial(w, g);
}
}  // namespace ads

}  // namespace game
