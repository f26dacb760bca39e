// Pausing a song and the pause menu: the watcher that pauses, the menu's controller, its pictures,
// the share links, the two share buttons and the object that shows an interstitial ad.
#include <cctype>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/ads/ads.hpp"
#include "game/core/depths.hpp"
#include "game/core/instance_values.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"

namespace game::songflow {

namespace {

using Change = rt::World::Change;

void destroy_all(rt::Frame& f, const rt::KindRef& kind) {
    f.each(kind, [&f](rt::Instance& i) { f.destroy(i); });
}

// The kinds the pause creates, destroys and turns into, looked up once.
struct PauseKinds {
    rt::KindRef menu, ground, watcher, paused_watcher, counting_in, lanes;
    explicit PauseKinds(rt::World& w)
        : menu(w.kind_ref("obj_pause")),
          ground(w.kind_ref("back_pause")),
          watcher(w.kind_ref("tombol_back")),
          paused_watcher(w.kind_ref("tombol_pause")),
          counting_in(w.kind_ref("timed_count_in")),
          lanes(w.kind_ref("control_tombol")) {}
};

// Timed play resumes after 3, 2, 1, a number every half second (at 30 frames a second), so that
// the player's hands are back on the lanes before the first note can be judged.
constexpr int count_in_frames = 45;
constexpr int count_in_steps = 3;
constexpr int count_in_timer = 0;
constexpr double count_x = 320, count_y = 84;  // overlay space: the number's top centre

// A menu key chooses on its release only when it went down on the menu: a finger that was playing
// when the game paused may lie over a menu region (they reach into the lanes), and lifting it
// must not leave, restart, resume or share.
constexpr int menu_keys[] = {rt::key::Z, rt::key::X, rt::key::C, rt::key::Y, rt::key::T};

unsigned menu_key_bit(int key) {
    for (unsigned i = 0; i < std::size(menu_keys); ++i)
        if (menu_keys[i] == key) return 1u << i;
    return 0;
}

unsigned menu_keys_down(const rt::Instance& self) { return static_cast<unsigned>(PauseValues(self).menu_keys_down); }

void set_menu_keys_down(rt::Instance& self, unsigned bits) { PauseValues(self).menu_keys_down = bits; }

void pause(rt::Frame& f, Game& g, const PauseKinds& k, rt::Instance& watcher, bool by_back_key) {
    pause_song_sounds(f, g);
    g.state.jalan = 1;
    f.create(k.menu, 0, 0);
    f.create(k.ground, 0, 0);
    f.change_kind(watcher, k.paused_watcher, Change::quiet);
    set_menu_keys_down(watcher, 0);
    destroy_all(f, k.lanes);
    // Only the back key shows an ad: a pause by the system happens when the player is away.
    if (by_back_key) script0(f);
}

// The song goes on where it stopped: the highway and the music were held together, so they
// start again together.
void resume_play(rt::Frame& f, Game& g, const PauseKinds& k, rt::Instance& watcher) {
    resume_song_sounds(f, g);
    g.state.jalan = 0;
    watcher.visible = false;
    f.change_kind(watcher, k.watcher, Change::quiet);
    f.create(k.lanes, 0, 0);
}

// Back to the pause menu from a count-in; the song is still paused, so nothing else changes.
void back_to_menu(rt::Frame& f, const PauseKinds& k, rt::Instance& watcher) {
    watcher.set_timer(count_in_timer, -1);
    watcher.visible = false;
    f.create(k.menu, 0, 0);
    f.create(k.ground, 0, 0);
    f.change_kind(watcher, k.paused_watcher, Change::quiet);
    set_menu_keys_down(watcher, 0);
}

void open_if_connected(rt::Frame& f, const std::string& url) {
    if (f.system().network_connected()) f.system().open_url(url);
}

// The share buttons say why nothing opens.
void share_or_tell(rt::Frame& f, const Names& n, const std::string& url) {
    if (f.system().network_connected()) {
        f.system().open_url(url);
        return;
    }
    play_sound(f, n.sounds.pemberitahuan);
    f.system().show_message(offline_message);
}

void pause_menu_action(rt::Frame& f, Game& g, const PauseKinds& k, rt::Instance& self, int key) {
    switch (key) {
        case rt::key::Z:  // home
            f.goto_room(g.names.rooms.list_lagu);
            f.gfx().end_3d();
            stop_song_sounds(f, g);
            g.state.jalan = 0;
            break;
        case rt::key::X:  // restart: the room starts afresh and sets jalan itself
            play_sound(f, g.names.sounds.button_sound);
            stop_song_sounds(f, g);
            if (const SongEntry* song = active_song(g.state)) f.goto_room(g.names.song(song->id).song_room);
            break;
        case rt::key::C:  // resume
            destroy_all(f, k.menu);
            destroy_all(f, k.ground);
            if (timed_play(g)) {
                f.change_kind(self, k.counting_in, Change::quiet);
                self.set_timer(count_in_timer, count_in_frames);
                self.visible = true;  // the watcher itself draws the count
                break;
            }
            resume_play(f, g, k, self);
            break;
        case rt::key::Y:
            open_if_connected(f, share_page_link(g.settings, shared_song_title(g)));
            break;
        case rt::key::T:
            open_if_connected(f, tweet_page_link(g.settings, shared_song_title(g)));
            break;
        default:
            break;
    }
}

// The pause menu's buttons stand over the touch regions that send their keys.
struct MenuButton {
    const char* sprite;
    double x, y;
};
struct DrawnButton {
    rt::SpriteRef sprite;
    double x, y;
};
constexpr MenuButton menu_buttons[] = {{"sprite27", 150, 240}, {"sprite29", 325, 240}, {"sprite28", 500, 240}};
constexpr MenuButton share_icons[] = {{"spr_facebook", 150, 370}, {"spr_twitter", 500, 370}};

}  // namespace

bool is_back_key(rt::World& w, int key) {
    return key == rt::key::backspace || (key == rt::key::escape && w.system().os() == rt::OsKind::desktop);
}

namespace {

// A text for a link's query: letters and digits as they are, spaces as '+', the rest %XX.
std::string query_text(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string playing(const std::string& song_title) { return "Playing+" + query_text(song_title) + "+on+Tavlorin.+"; }

}  // namespace

std::string share_page_link(const BuildSettings& s, const std::string& song_title) {
    std::string link = s.share_site + "/sharer.php?u=" + s.store_page;
    if (!song_title.empty()) link += "&quote=" + playing(song_title);
    return link;
}

std::string tweet_page_link(const BuildSettings& s, const std::string& song_title) {
    std::string page = s.store_page;
    const size_t scheme_end = page.find("://");
    if (scheme_end != std::string::npos) page.replace(scheme_end, 3, "%3A%2F%2F");
    const std::string title = song_title.empty() ? "" : playing(song_title);
    return s.tweet_site + "/intent/tweet?text=" + title + "Download+Tavlorin+on+Google+Play+Store+&url=" + page;
}

std::string shared_song_title(const Game& g) { return g.state.song(SongId::impor).active == 1 ? g.songs().chosen().title : ""; }

namespace {

// The count-in's number, counting down over the far end of the highway.
void draw_count_in(rt::Frame& f, const rt::Instance& self, rt::FontRef count_font) {
    const int left = self.timer[count_in_timer];
    if (left <= 0 || left > count_in_frames) return;
    const int counted = count_in_frames - left;
    const int per_step = count_in_frames / count_in_steps;
    const int number = count_in_steps - counted / per_step;
    // Each number fades a little as its half second runs out, and the next comes
    // in full.
    const double alpha = 1 - 0.4 * (counted % per_step) / per_step;
    const std::string text = std::to_string(number);
    rt::Renderer& d = f.gfx();
    begin_overlay(d);
    d.set_font(count_font);
    d.set_halign(rt::HAlign::center);
    d.set_alpha(alpha);
    // Over the dark sky above the far end of the highway, outlined in black so
    // that the lanes' glow never runs into it.
    d.set_colour(rt::colour_black);
    for (const auto& [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -2}, {0, 2}})
        d.draw_text(count_x + dx, count_y + dy, text);
    d.set_colour(rt::colour_rgb(0xff, 0xd2, 0x3c));
    d.draw_text(count_x, count_y, text);
    d.set_alpha(1);
    d.set_colour(rt::colour_white);
    d.set_halign(rt::HAlign::left);
    end_overlay(d);
}

// The keys that pause the song and act on the pause menu.
void register_pause_keys(rt::World& w, Game& g, const PauseKinds& k) {
    w.define({.name = "tombol_back",
              .visible = false,
              .on_step =
                  [&g, k](rt::Frame& f, rt::Instance& self) {
                      if (f.system().paused_by_system()) pause(f, g, k, self, false);
                  },
              .on_key_press =
                  [&g, k](rt::Frame& f, rt::Instance& self, int key) {
                      if (is_back_key(f, key)) pause(f, g, k, self, true);
                  }});

    w.define({.name = "tombol_pause",
              .visible = false,
              .on_key_press =
                  [](rt::Frame&, rt::Instance& self, int key) {
                      set_menu_keys_down(self, menu_keys_down(self) | menu_key_bit(key));
                  },
              .on_key_release =
                  [&g, k](rt::Frame& f, rt::Instance& self, int key) {
                      const unsigned bit = menu_key_bit(key);
                      if ((menu_keys_down(self) & bit) == 0) return;
                      set_menu_keys_down(self, menu_keys_down(self) & ~bit);
                      pause_menu_action(f, g, k, self, key);
                  }});
}

void register_count_in(rt::World& w, Game& g, const PauseKinds& k) {
    // The count-in holds the song paused while it counts; the back key, or the system taking the
    // game away, returns to the pause menu instead.
    const rt::FontRef count_font = w.font_ref("font_count_in");
    w.define({.name = "timed_count_in",
              .depth = depths::overlay_front,
              // At the start of the frame, as a resume by the menu's key comes before the frame's
              // movement: the highway moves on in the very frame the music does.
              .on_timer = [&g, k](rt::Frame& f, rt::Instance& self, int n) {
                  if (n == count_in_timer) resume_play(f, g, k, self);
              },
              .on_step =
                  [k](rt::Frame& f, rt::Instance& self) {
                      if (f.system().paused_by_system()) back_to_menu(f, k, self);
                  },
              .on_key_press =
                  [k](rt::Frame& f, rt::Instance& self, int key) {
                      if (is_back_key(f, key)) back_to_menu(f, k, self);
                  },
              .draw =
                  [count_font](rt::Frame& f, rt::Instance& self) { draw_count_in(f, self, count_font); }});
}

// The pause menu's dark backdrop and its panel of buttons.
void register_pause_panel(rt::World& w, Game& g) {
    w.define({.name = "back_pause",
              .depth = depths::overlay_front,
              .draw =
                  [&g](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      d.draw_background(g.names.backgrounds.pause_back, 0, 0);
                      end_overlay(d);
                  }});

    // Drawn over the panel. The share icons show only while there is a network to share on.
    std::vector<DrawnButton> buttons, icons;
    for (const MenuButton& b : menu_buttons) buttons.push_back({w.sprite_ref(b.sprite), b.x, b.y});
    for (const MenuButton& b : share_icons) icons.push_back({w.sprite_ref(b.sprite), b.x, b.y});
    w.define({.name = "obj_pause",
              .depth = depths::overlay_front - 1,
              .draw =
                  [buttons, icons](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      for (const DrawnButton& b : buttons) d.draw_sprite(b.sprite, 0, b.x, b.y);
                      end_overlay(d);
                      if (f.system().network_connected())
                          for (const DrawnButton& b : icons) d.draw_sprite(b.sprite, 0, b.x, b.y);
                  }});
}

void register_share_buttons(rt::World& w, Game& g) {
    // The share buttons of the results screen: their sprites are their tap areas.
    struct ShareButton {
        const char* kind;
        const char* sprite;
        std::string (*link)(const BuildSettings&, const std::string&);
    };
    for (const ShareButton& b : {ShareButton{"obj_facebook", "spr_facebook", share_page_link},
                                 ShareButton{"obj_twitter", "spr_twitter", tweet_page_link}}) {
        const rt::SpriteRef sprite = w.sprite_ref(b.sprite);
        w.define({.name = b.kind,
                  .depth = depths::overlay,
                  .sprite = b.sprite,
                  .image_speed = 0,
                  .on_tap = [&g, link = b.link](rt::Frame& f, rt::Instance&) { share_or_tell(f, g.names, link(g.settings, shared_song_title(g))); },
                  .draw =
                      [sprite](rt::Frame& f, rt::Instance& self) {
                          rt::Renderer& d = f.gfx();
                          begin_overlay(d);
                          d.draw_sprite(sprite, 0, self.x, self.y);
                          end_overlay(d);
                      }});
    }
}

}  // namespace

void register_pause(rt::World& w, Game& g) {
    const PauseKinds k(w);
    register_pause_keys(w, g, k);
    register_count_in(w, g, k);
    register_pause_panel(w, g);
    register_share_buttons(w, g);
    w.define({.name = "object171", .visible = false, .on_create = [](rt::Frame& f, rt::Instance&) { script0(f); }});
}

}  // namespace game::songflow
