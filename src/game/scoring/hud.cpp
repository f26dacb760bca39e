// The play HUD: each song's score display, the miss and hit counters, and the pictures of the
// frame around the highway. They only draw what the game state holds.
#include "game/scoring/hud.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/core/depths.hpp"
#include "game/core/song_table.hpp"
#include "game/replays/replays.hpp"
#include "game/scoring/scoring.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::scoring {

namespace {

constexpr int olive = 32896;
constexpr int green = 32768;
constexpr int white = 16777215;
constexpr int replay_label_colour = 0x00c8ff;  // gold (the renderer takes BGR)
constexpr ScreenPoint song_room_score_at{245, 10};
constexpr ScreenPoint roomless_score_at{50, 95};
constexpr ScreenPoint misses_at{20, 200};
constexpr ScreenPoint hits_at{20, 300};
constexpr double meters_speed = 0.3;
constexpr ScreenPoint meters_at[] = {{5, 5}, {490, 5}};

// The first song's score stands in olive, the others' in green.
int score_colour(const SongEntry& song) { return std::strcmp(song.key, "pusaka") == 0 ? olive : green; }

// `counter` is a value of the game state, which lives as long as the game.
rt::KindDef number_display(const std::string& name, const double& counter, int width, const rt::FontRef& font,
                           int colour, ScreenPoint at) {
    return {.name = name,
            .depth = depths::overlay,
            .draw = [&counter, width, font, colour, at](rt::Frame& f, rt::Instance&) {
                rt::Renderer& d = f.gfx();
                begin_overlay(d);
                d.set_halign(rt::HAlign::left);
                d.set_colour(colour);
                d.set_font(font);
                d.draw_text(at.x, at.y, zero_padded(counter, width));
                end_overlay(d);
            }};
}

}  // namespace

// The width is a minimum, not a limit: 42.9 at width 6 gives "000042", while 1234567 keeps its
// seven digits.
std::string zero_padded(double value, int width) {
    // Counters only grow from 0; whatever else turns up is shown by its whole digits, unsigned.
    const double whole = std::isfinite(value) ? std::trunc(std::fabs(value)) : 0;
    // The largest finite double has 309 digits before the point, so the buffer holds any value.
    char digits[400];
    // "%.0f" rounds, so without the truncation above 42.9 would show as 43.
    std::snprintf(digits, sizeof digits, "%.0f", whole);
    std::string out = digits;
    // The length is tested first because the unsigned subtraction would wrap for a number longer
    // than the width.
    if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), '0');
    return out;
}

void register_hud(rt::World& w, Game& g) {
    for (const SongEntry& song : song_table) {
        const ScreenPoint at = song.playable() ? song_room_score_at : roomless_score_at;
        w.define(number_display(song.hud_score, g.state.row(song).score, score_digits, g.names.fonts.font9,
                                score_colour(song), at));
    }
    w.define(number_display("draw_tinggal", g.state.tinggal, counter_digits, g.names.fonts.debug, white, misses_at));
    w.define(number_display("draw_dapat", g.state.dapat, counter_digits, g.names.fonts.debug, white, hits_at));

    w.define({.name = "obj_hud",
              .depth = depths::overlay_back,
              .draw = [&g](rt::Frame& f, rt::Instance&) {
                  rt::Renderer& d = f.gfx();
                  begin_overlay(d);
                  d.draw_background(g.names.backgrounds.tesyu, 0, 0);
                  // A run played again says so over the highway, where PRACTICE would stand.
                  if (replays::watching(g)) {
                      d.set_halign(rt::HAlign::center);
                      d.set_font(g.names.fonts.font_figures);
                      d.set_colour(replay_label_colour);
                      d.draw_text(320, 62, "REPLAY");
                      d.set_halign(rt::HAlign::left);
                      d.set_colour(rt::colour_white);
                  }
                  end_overlay(d);
              }});
    w.define({.name = "object167",
              .depth = depths::overlay_back,
              .draw = [frame = w.sprite_ref("sprite26")](rt::Frame& f, rt::Instance&) {
                  rt::Renderer& d = f.gfx();
                  begin_overlay(d);
                  d.draw_sprite(frame, 0, 0, 0);
                  end_overlay(d);
              }});
    w.define({.name = "object254",
              .depth = depths::overlay_back,
              .sprite = "sprite64",
              .image_speed = meters_speed,
              .draw = [meter = w.sprite_ref("sprite64")](rt::Frame& f, rt::Instance& self) {
                  rt::Renderer& d = f.gfx();
                  begin_overlay(d);
                  for (const ScreenPoint& at : meters_at) d.draw_sprite(meter, self.image_index, at.x, at.y);
                  end_overlay(d);
              }});
}

}  // namespace game::scoring
