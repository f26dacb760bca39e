// The results screen's figures under the score, hits and misses: hit rate, longest combo, how early
// or late the hits came on average with a histogram of their timing, and the FULL COMBO and NEW
// BEST badges. Drawing only: the figures come from the run, nothing here changes the game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/songflow/songflow.hpp"
#include "game/timed/judge.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::songflow {

namespace {

constexpr auto bgr = rt::colour_rgb;

constexpr int caption_colour = bgr(0xc9, 0xf6, 0xff);
constexpr int value_colour = rt::colour_white;
constexpr int panel_colour = bgr(0x2c, 0x1e, 0x5e);
constexpr int rim_colour = bgr(0x8d, 0x7b, 0xd0);
constexpr int bar_colour = bgr(0x5f, 0xe0, 0xff);
constexpr int centre_bar_colour = bgr(0xff, 0xff, 0xff);
constexpr int gold = bgr(0xff, 0xd2, 0x3c);
constexpr int badge_shadow = bgr(0x12, 0x08, 0x24);
constexpr int strict_colour = bgr(0xff, 0x6e, 0xc8);

// Overlay space (640 x 480): the panel fills the room between the number plates and the buttons;
// its columns stand under the score, hits and misses columns.
constexpr double panel_left = 24, panel_top = 214, panel_right = 616, panel_bottom = 330;
constexpr double columns[3] = {118, 330, 540};
constexpr double caption_y = 220, value_y = 231;
constexpr double second_caption_y = 251, second_value_y = 262;  // under the hit rate
constexpr double strict_bars_shift = 36;                         // so the bars stand clear of it
constexpr double histogram_left = 150, histogram_right = 490, bars_base = 312, bars_height = 42;
constexpr double badge_y = 78;

void text(rt::Renderer& d, const rt::FontRef& font, int colour, rt::HAlign align, double x, double y,
          const std::string& t) {
    d.set_font(font);
    d.set_colour(colour);
    d.set_halign(align);
    d.draw_text(x, y, t);
}

std::string percent_text(double p) {
    char out[32];
    if (p >= 100 || p <= 0)
        std::snprintf(out, sizeof out, "%.0f%%", p);
    else
        std::snprintf(out, sizeof out, "%.1f%%", std::floor(p * 10) / 10);  // never rounds up to 100
    return out;
}

long mean_ms(const RunFigures& r) { return std::lround(r.mean_offset_ms()); }

const char* timing_caption(const RunFigures& r) {
    if (r.offsets_ms.empty() || mean_ms(r) == 0) return "AVERAGE TIMING";
    return mean_ms(r) < 0 ? "AVERAGE EARLY" : "AVERAGE LATE";
}

std::string timing_text(const RunFigures& r) {
    if (r.offsets_ms.empty()) return "-";
    return std::to_string(std::labs(mean_ms(r))) + " ms";
}

// `shift` moves the bars right, clear of a second figure under the hit rate.
void draw_histogram(rt::Renderer& d, const Names& n, const RunFigures& r, double shift) {
    const double bars_left = histogram_left + shift, bars_right = histogram_right + shift;
    const std::array<int, timing_bins> bins = timing_histogram(r);
    int most = 1;
    for (int n : bins) most = std::max(most, n);
    const double slot = (bars_right - bars_left) / timing_bins;
    d.set_colour(rim_colour);
    d.draw_rectangle(bars_left - 6, bars_base, bars_right + 6, bars_base + 1, false);
    for (int i = 0; i < timing_bins; ++i) {
        const double x = bars_left + slot * i;
        const double h = bins[static_cast<size_t>(i)] == 0 ? 0 : std::max(1.5, bars_height * bins[static_cast<size_t>(i)] / most);
        d.set_colour(i == timing_bins / 2 ? centre_bar_colour : bar_colour);
        if (h > 0) d.draw_rectangle(x + 4, bars_base - h, x + slot - 4, bars_base, false);
    }
    text(d, n.fonts.font_figures, caption_colour, rt::HAlign::right, bars_left - 14, bars_base - 11, "EARLY");
    text(d, n.fonts.font_figures, caption_colour, rt::HAlign::left, bars_right + 14, bars_base - 11, "LATE");
}

// Gold on a dark shadow, as the screen's captions stand out of the night sky.
void badge(rt::Renderer& d, const Names& n, double x, const char* t, int colour = gold) {
    text(d, n.fonts.font7, badge_shadow, rt::HAlign::center, x + 2, badge_y + 1, t);
    text(d, n.fonts.font7, colour, rt::HAlign::center, x, badge_y, t);
}

// A new best that could not be stored is no success: it says so, in the red of the line that
// tells why.
void best_badge(rt::Renderer& d, const Names& n, double x, const RunFigures& r) {
    if (r.best_not_saved)
        badge(d, n, x, "BEST NOT SAVED", rt::colour_red);
    else
        badge(d, n, x, "NEW BEST");
}

// The judgements of a timed run in a row under the figures, and its stars beside the badges.
void draw_timed_counts(rt::Renderer& d, const Names& n, const RunFigures& r, double score) {
    const RunFigures::TimedCounts& c = r.timed_counts;
    const struct {
        const char* caption;
        double count;
        int colour;
    } counts[] = {{"PERFECT", c.perfect, gold},
                  {"GREAT", c.great, bgr(0x38, 0xbd, 0xf8)},
                  {"GOOD", c.good, bgr(0x4a, 0xde, 0x80)},
                  {"MISS", c.miss + c.early_miss, bgr(0xff, 0x6b, 0x6b)}};
    for (int k = 0; k < 4; ++k) {
        const double x = 70 + 100 * k + (k >= 2 ? 140 : 0);  // either side of the histogram's middle
        text(d, n.fonts.font_figures, counts[k].colour, rt::HAlign::center, x, second_caption_y,
             counts[k].caption);
        text(d, n.fonts.font_figures, value_colour, rt::HAlign::center, x, second_caption_y + 10,
             std::to_string(static_cast<long>(counts[k].count)));
    }
    const int stars = timed::stars_for(score, r.flawless_score);
    for (int k = 0; k < 5; ++k)
        d.draw_sprite_ext(k < stars ? n.sprites.spr_star_full : n.sprites.spr_star_empty, 0, 256 + 32 * k, 114, 0.8,
                          0.4, 0, rt::colour_white, 1);
}

}  // namespace

std::array<int, timing_bins> timing_histogram(const RunFigures& r) {
    std::array<int, timing_bins> bins{};
    for (double ms : r.offsets_ms) {
        long b = std::lround(ms / timing_bin_ms) + timing_bins / 2;
        b = std::clamp(b, 0L, static_cast<long>(timing_bins - 1));
        bins[static_cast<size_t>(b)] += 1;
    }
    return bins;
}

bool full_combo(const GameState& s, const RunFigures& r) {
    return s.dapat > 0 && s.tinggal == 0 && r.empty_presses == 0;
}

bool new_best(double score, const RunFigures& r) { return score > 0 && score > r.best_before; }

void draw_run_figures(rt::Frame& f, const Game& g, double score, bool badges) {
    const GameState& s = g.state;
    const RunFigures& r = g.figures;
    const Names& n = g.names;
    rt::Renderer& d = f.gfx();
    begin_overlay(d);
    const double alpha = d.alpha();

    d.set_alpha(0.72);
    d.set_colour(panel_colour);
    d.draw_rectangle(panel_left, panel_top, panel_right, panel_bottom, false);
    d.set_alpha(1);
    d.set_colour(rim_colour);
    d.draw_rectangle(panel_left, panel_top, panel_right, panel_bottom, true);

    // Timed play: the score against a flawless one, and the judgements counted under it.
    const char* captions[3] = {r.timed ? "ACCURACY" : "HIT RATE", "LONGEST COMBO", timing_caption(r)};
    const std::string values[3] = {
        percent_text(r.timed ? (r.flawless_score > 0 ? 100 * score / r.flawless_score : 0) : r.hit_percent(s.dapat, s.tinggal)),
        std::to_string(static_cast<long>(r.longest_combo)), timing_text(r)};
    for (int k = 0; k < 3; ++k) {
        text(d, n.fonts.font_figures, caption_colour, rt::HAlign::center, columns[k], caption_y,
             captions[k]);
        text(d, n.fonts.font6, value_colour, rt::HAlign::center, columns[k], value_y, values[k]);
    }
    if (r.strict) {
        // The MISSES plate above counts only the notes that reached the end line; the rate beside
        // it counts the empty presses too, so say how many misses it was taken over.
        text(d, n.fonts.font_figures, strict_colour, rt::HAlign::center, columns[0], second_caption_y, "STRICT MISSES");
        text(d, n.fonts.font6, value_colour, rt::HAlign::center, columns[0], second_value_y,
             std::to_string(static_cast<long>(r.strict_misses(s.tinggal))));
    }
    if (r.timed) draw_timed_counts(d, n, r, score);
    draw_histogram(d, n, r, r.strict ? strict_bars_shift : 0);
    if (r.strict)
        text(d, n.fonts.font_figures, strict_colour, rt::HAlign::right, panel_right - 10, panel_bottom - 14,
             "STRICT MODE");

    if (badges) {
        const bool fc = full_combo(s, r), best = r.may_be_best && new_best(score, r);
        if (fc && best) {
            badge(d, n, 180, "FULL COMBO");
            best_badge(d, n, 460, r);
        } else if (fc) {
            badge(d, n, 320, "FULL COMBO");
        } else if (best) {
            best_badge(d, n, 320, r);
        }
    }
    d.set_alpha(alpha);
    end_overlay(d);
}

}  // namespace game::songflow
