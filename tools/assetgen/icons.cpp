// The page's icons (the home screen's, the tab's and the install prompt's): the game's highway in
// its night sky, five neon tabs at its foot and a gold star above, full bleed so that a phone may
// cut any shape out of it (a circle keeps the highway and the star whole).
#include <cmath>
#include <string>

#include "image.hpp"
#include "output.hpp"

namespace assetgen {

namespace {

using namespace img;

const Col night = rgb(0x0a0820), night2 = rgb(0x1b1042), violet = rgb(0x3a1c6e);
const Col cyan = rgb(0x2fe6ff), magenta = rgb(0xff3fb4), gold = rgb(0xffc53a);
const Col lane_col[5] = {rgb(0x2ee86a), rgb(0xff3b4f), rgb(0xffd92e), rgb(0x2f8dff), rgb(0xff8a1f)};

Image icon(int size) {
    Image im(size, size);
    const float s = static_cast<float>(size);
    // The sky: the menu's violet at the horizon, its night above and below.
    fill(im, [](float, float) { return -1.0f; }, [&](float, float y) {
        const float t = y / s;
        return t < 0.45f ? mix(night, violet, t / 0.45f) : mix(violet, night2, (t - 0.45f) / 0.55f);
    });
    // The highway: a trapezoid from a vanishing point near the middle to the bottom corners, in
    // the safe circle's width at its foot.
    const float top_y = s * 0.34f, foot_y = s * 0.80f;
    const float top_hw = s * 0.04f, foot_hw = s * 0.36f;
    auto road = [&](float x, float y) {
        if (y < top_y || y > foot_y) return 1.0f;
        const float t = (y - top_y) / (foot_y - top_y);
        return std::fabs(x - s / 2) - (top_hw + (foot_hw - top_hw) * t);
    };
    fill(im, road, [&](float, float y) { return mix(rgb(0x120c2c), rgb(0x2a1a4a), (y - top_y) / (foot_y - top_y)); });
    // Its edges in cyan and magenta, and the four lines between the lanes.
    for (int k = 0; k <= 5; ++k) {
        const float f = -1.0f + 2.0f * k / 5.0f;
        const Col c = k == 0 ? cyan : k == 5 ? magenta : with_alpha(rgb(0xffffff), 0.35f);
        const float w = (k == 0 || k == 5) ? s * 0.008f : s * 0.004f;
        fill_col(im, [&](float x, float y) {
            return sd_segment(x, y, s / 2 + f * top_hw, top_y, s / 2 + f * foot_hw, foot_y, w);
        }, c);
    }
    // Frets crossing the highway, closer together towards the horizon.
    for (float t : {0.18f, 0.4f, 0.66f}) {
        const float y = top_y + (foot_y - top_y) * t * t;
        const float hw = top_hw + (foot_hw - top_hw) * t * t;
        fill_col(im, [&](float x, float yy) { return sd_segment(x, yy, s / 2 - hw, y, s / 2 + hw, y, s * 0.003f); },
                 with_alpha(rgb(0xffffff), 0.3f));
    }
    // The five tabs at the foot, glossy gems in the lanes' colours.
    const float tab_y = s * 0.74f, lane_w = 2 * foot_hw * 0.93f / 5;
    for (int lane = 0; lane < 5; ++lane) {
        const float cx = s / 2 - foot_hw * 0.93f + lane_w * (lane + 0.5f);
        auto tab = [&](float x, float y) { return sd_round_rect(x, y, cx, tab_y, lane_w * 0.42f, s * 0.03f, s * 0.012f); };
        fill(im, tab, [&](float, float y) {
            return mix(lighten(lane_col[lane], 0.45f), darken(lane_col[lane], 0.25f), (y - (tab_y - s * 0.03f)) / (s * 0.06f));
        });
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float d = tab(x + 0.5f, y + 0.5f);
                if (d > 0 && d < s * 0.05f) im.add(x, y, lane_col[lane], 0.35f * (1 - d / (s * 0.05f)));
            }
    }
    // A gold star where the highway meets the sky.
    const std::vector<Pt> star = star_points(s / 2, s * 0.24f, s * 0.12f, s * 0.05f, 5);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = sd_polygon(x + 0.5f, y + 0.5f, star);
            if (d > 0 && d < s * 0.06f) im.add(x, y, gold, 0.4f * (1 - d / (s * 0.06f)));
        }
    fill(im, [&](float x, float y) { return sd_polygon(x, y, star); },
         [&](float, float y) { return mix(lighten(gold, 0.5f), gold, (y - s * 0.12f) / (s * 0.24f)); });
    return im;
}

}  // namespace

// icon-192.png and icon-512.png in `dir`, the sizes the page's manifest names.
void write_icons(const std::string& dir) {
    out::make_dirs(dir);
    for (int size : {192, 512}) {
        const Image im = icon(size);
        out::write_png(dir + "/icon-" + std::to_string(size) + ".png", im.w, im.h, im.rgba8());
    }
}

}  // namespace assetgen
