// The flat purple button with a light edge that leads from the settings screen to the screens
// added beside it (controls, audio delay) and that the controls screen's rows are made of: one look
// for all of them, so that they read as one set.
#pragma once

#include <string>

#include "game/core/names.hpp"
#include "runtime/gfx/renderer.hpp"

namespace menu_look {

constexpr int button_fill = 0x6e1e3c, button_edge = 0xffa0c8;  // purple, its lavender edge (blue, green, red)

inline void draw_plate(rt::Renderer& d, double l, double t, double r, double b) {
    d.set_colour(button_fill);
    d.set_alpha(0.92);
    d.draw_rectangle(l, t, r, b, false);
    d.set_alpha(1);
    d.set_colour(button_edge);
    for (int i = 0; i < 3; ++i) d.draw_rectangle(l + i, t + i, r - i, b - i, true);
}

// A button centred on (cx, cy): its caption in white, and under it, where there is one, a smaller
// line (a value the button shows); the colour, font and alignment are left as they were.
inline void draw_button(rt::Renderer& d, const game::Names::Fonts& fonts, double cx, double cy, double w, double h, const std::string& caption,
                        const std::string& detail = "") {
    const int colour = d.colour();
    draw_plate(d, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
    d.set_colour(rt::colour_white);
    d.set_halign(rt::HAlign::center);
    d.set_font(fonts.font2);
    d.draw_text(cx, detail.empty() ? cy - 16 : cy - 27, caption);
    if (!detail.empty()) {
        d.set_font(fonts.font4);
        d.draw_text(cx, cy + 2, detail);
    }
    d.set_halign(rt::HAlign::left);
    d.set_colour(colour);
}

}  // namespace menu_look
