// What timed play shows over the highway: the judgement word (with EARLY or LATE), the combo and
// the multiplier beside the tabs, and the accuracy so far.
#include <cmath>
#include <cstdio>
#include <string>

#include "game/core/depths.hpp"
#include "game/scoring/scoring.hpp"
#include "game/timed/run.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::timed {

namespace {

// Overlay space (640 x 480 over the display). The tabs' row stands at about y 361; the words go
// under it, where no note is coming, and the combo and multiplier beside its ends.
constexpr double word_y = 388;
constexpr double side_y = 346;
constexpr double combo_x = 50, multiplier_x = 590;
// The accuracy heads the left column of counters, clear of the meters at the top.
constexpr double accuracy_x = 20, accuracy_y = 104;
constexpr int word_frames = 18;  // how long a judgement stays up (0.6 s)

constexpr int gold = rt::colour_rgb(0xff, 0xd2, 0x3c);
constexpr int multiplier_colours[] = {rt::colour_white, rt::colour_rgb(0x7c, 0xff, 0x8a),
                                      rt::colour_rgb(0x6e, 0xc8, 0xff), gold};

// The three words' pictures, by their left edge at the game's usual place, moved down together.
struct WordPicture {
    const char* sprite;
    double x;
};
constexpr WordPicture perfect_picture{"sprite62", 216}, great_picture{"sprite61", 255}, good_picture{"sprite60", 260};
constexpr double picture_width = 208;  // "perfect", the widest

// The words' pictures and the figures' fonts, as the drawing holds them.
struct HudArt {
    rt::SpriteRef perfect, great, good, miss, early, late;
    rt::FontRef captions, figures;
};

void draw_word(rt::Renderer& d, const HudArt& art, const Run& r, long frame) {
    const long age = frame - r.last_frame;
    if (age < 0 || age >= word_frames) return;
    if (r.last_word == Word::miss) {
        d.draw_sprite(art.miss, 0, 320, word_y);
    } else {
        const bool perfect = r.last_word == Word::perfect, great = r.last_word == Word::great;
        const WordPicture& p = perfect ? perfect_picture : great ? great_picture : good_picture;
        d.draw_sprite(perfect ? art.perfect : great ? art.great : art.good, 0, p.x, word_y - 16);
    }
    if (r.last_side != 0) {
        // EARLY to the left of the word, LATE to its right, so that the side says it too.
        const bool early = r.last_side < 0;
        const double x = early ? 320 - picture_width / 2 - 52 : 320 + picture_width / 2 + 52;
        d.draw_sprite(early ? art.early : art.late, 0, x, word_y + 4);
    }
}

void draw_side_numbers(rt::Renderer& d, const HudArt& art, const Run& r) {
    const int combo = r.judge.combo();
    const int mult = r.judge.multiplier();
    d.set_halign(rt::HAlign::center);
    d.set_font(art.captions);
    d.set_colour(rt::colour_white);
    d.draw_text(combo_x, side_y - 18, "COMBO");
    d.draw_text(multiplier_x, side_y - 18, "MULTI");
    d.set_font(art.figures);
    d.set_colour(combo >= notes_per_step ? gold : rt::colour_white);
    d.draw_text(combo_x, side_y, std::to_string(combo));
    d.set_colour(multiplier_colours[std::clamp(mult, 1, max_multiplier) - 1]);
    d.draw_text(multiplier_x, side_y, "x" + std::to_string(mult));
}

void draw_accuracy(rt::Renderer& d, const HudArt& art, const Run& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", accuracy_percent(r));
    d.set_halign(rt::HAlign::left);
    d.set_font(art.captions);
    d.set_colour(rt::colour_white);
    d.draw_text(accuracy_x, accuracy_y - 14, "ACCURACY");
    d.set_font(art.figures);
    d.draw_text(accuracy_x, accuracy_y, text);
}

}  // namespace

void register_timed_hud(rt::World& w, Game& g) {
    const HudArt art{w.sprite_ref(perfect_picture.sprite), w.sprite_ref(great_picture.sprite),
                     w.sprite_ref(good_picture.sprite),    w.sprite_ref("spr_word_miss"),
                     w.sprite_ref("spr_word_early"),       w.sprite_ref("spr_word_late"),
                     g.names.fonts.font_figures,           g.names.fonts.font8};
    w.define({.name = "timed_hud",
              .depth = depths::overlay,
              .draw = [&g, art](rt::Frame& f, rt::Instance&) {
                  if (!g.timed_run) return;
                  rt::Renderer& d = f.gfx();
                  scoring::begin_overlay(d);
                  draw_word(d, art, *g.timed_run, f.frame_number());
                  draw_side_numbers(d, art, *g.timed_run);
                  draw_accuracy(d, art, *g.timed_run);
                  d.set_halign(rt::HAlign::left);
                  d.set_colour(rt::colour_white);
                  scoring::end_overlay(d);
              }});
}

}  // namespace game::timed
