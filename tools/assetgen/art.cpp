// The game's art, drawn by code in one style: a deep night-blue backdrop, neon lane colours, glossy
// gems, chrome and soft glows. Sizes and frame counts come from the catalogue in art.hpp.
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "game/core/art.hpp"
#include "game/core/layout.hpp"
#include "image.hpp"
#include "jobs.hpp"
#include "output.hpp"

namespace assetgen {

namespace {

using namespace img;

// The palette.
const Col night = rgb(0x0a0820), night2 = rgb(0x1b1042), violet = rgb(0x3a1c6e);
const Col cyan = rgb(0x2fe6ff), magenta = rgb(0xff3fb4), gold = rgb(0xffc53a), white = {1, 1, 1, 1};
// Indexed by lane, 0 to 4. The sparks, bursts and textures all pick their colour through this
// index, so a new order here would recolour files whose numbers are set further down.
const Col lane_col[5] = {rgb(0x2ee86a), rgb(0xff3b4f), rgb(0xffd92e), rgb(0x2f8dff), rgb(0xff8a1f)};  // green..orange
const char* bold = "DejaVuSans-Bold.ttf";

// Returns a reference into the catalogue's table. An unknown name throws, so a misspelling stops
// the run instead of drawing with a wrong frame count.
const art::ArtSprite& sprite_info(const std::string& name) {
    for (const art::ArtSprite& s : art::sprites)
        if (name == s.name) return s;
    throw std::runtime_error("no sprite " + name + " in art.hpp");
}

void save(const std::string& path, const Image& im) { out::write_png(path, im.w, im.h, im.rgba8()); }

// ---- shared pieces ------------------------------------------------------------------------------

// Text centred on (cx, cy) (the middle of its capitals), with a shadow and an outline.
void label(Image& im, const std::string& text, float cx, float cy, float px, Col top, Col bottom, Col outline,
           int outline_r = 2, float shadow_opacity = 0.6f, const char* ttf = bold) {
    // The margin leaves room around the letters for the widened outline and the blurred shadow,
    // which would otherwise be cut off at the mask's border. With the default outline it is 8
    // pixels.
    TextMask t = text_mask(ttf, text, px, 1.0f, outline_r + 6);
    const float cap = t.ascent * 0.72f;  // the capitals' height, about
    // The mask starts a margin before the text, so the margin is taken off as well: text 100 wide
    // centred on 320 with a margin of 8 puts the mask at 262 and the letters at 270.
    const int ox = static_cast<int>(std::lround(cx - t.width / 2)) - t.margin;
    // The baseline lies one ascent below the text's top, so the capitals' middle is at ascent -
    // cap / 2, which is 0.64 of the ascent: 32 pixels down for an ascent of 50. judgement and
    // title use that 0.64 directly.
    const int oy = static_cast<int>(std::lround(cy - (t.ascent - cap / 2))) - t.margin;
    if (shadow_opacity > 0) {
        // The shadow is as wide as the outline, then blurred and moved one pixel right and three
        // down. It is painted first, so that the outline and the letters cover all but its offset
        // edge.
        Mask s = dilate(t.mask, outline_r);
        blur(s, 4);
        paint_mask(im, s, ox + 1, oy + 3, [](float, float) { return Col{0, 0, 0, 1}; }, shadow_opacity);
    }
    if (outline_r > 0) {
        Mask o = dilate(t.mask, outline_r);
        paint_mask(im, o, ox, oy, [&](float, float) { return outline; });
    }
    // The colour runs from the top of the text to its baseline; parts of letters below the
    // baseline keep the bottom colour through the clamp.
    const float y0 = static_cast<float>(oy + t.margin), y1 = y0 + t.ascent;
    paint_mask(im, t.mask, ox, oy, [&](float, float y) { return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f)); });
}

// A glossy rounded button face filling most of the image.
void button_face(Image& im, float cx, float cy, float hw, float hh, float r, Col base, float glow_amount = 0.5f) {
    auto sd = [=](float x, float y) { return sd_round_rect(x, y, cx, cy, hw, hh, r); };
    // The layers go from back to front: shadow, glow, a light plate, the face, the gloss and the
    // rim. Each covers part of the one before, so changing the order changes the look.
    shadow(im, sd, 0, 4, 8, 0.55f);
    glow(im, sd, base, 10, glow_amount);
    // This plate is 2 pixels larger on all sides than the face painted next, so what stays visible
    // of it is a thin light border.
    fill_col(im, [=](float x, float y) { return sd_round_rect(x, y, cx, cy, hw + 2, hh + 2, r + 2); }, lighten(base, 0.35f));
    fill(im, sd, [=](float, float y) {
        // t is 0 at the face's top edge and 1 at its bottom edge.
        const float t = std::clamp((y - (cy - hh)) / (2 * hh), 0.0f, 1.0f);
        return mix(mix(darken(base, 0.15f), night2, 0.35f), mix(darken(base, 0.6f), night, 0.5f), t);
    });
    // the gloss: a lighter band over the upper half
    fill(im, [=](float x, float y) { return std::max(sd(x, y) + 3, y - cy); },
         [=](float, float y) {
             // The shape is the face drawn in by 3 pixels and cut at its middle, since max of two
             // distances keeps what lies inside both. Its white goes from 0.26 opaque at the top
             // to 0.04 at the cut, so the cut hardly shows.
             const float t = std::clamp((y - (cy - hh)) / hh, 0.0f, 1.0f);
             return with_alpha(white, 0.22f * (1 - t) + 0.04f);
         });
    // neon rim
    fill_col(im, [=](float x, float y) { return std::fabs(sd(x, y) + 1.5f) - 1.2f; }, lighten(base, 0.45f));
}

// ---- textures -----------------------------------------------------------------------------------

// A note: a rounded, faceted gem of the lane's colour with a light rim and a dark shadow around
// it, clear beyond. Every face of the note's block shows it (the top face turned a quarter), so it
// is shaded about its middle, not from above: the front face gives the gem's body, the top its
// crown, and the two read as one stone.
Image note_gem(Col c) {
    const int n = 128;
    Image im(n, n);
    const float m = n / 2.0f;
    auto outline = [=](float x, float y) { return sd_round_rect(x, y, m, m, 54, 52, 30); };
    // glow with a nearly black colour darkens instead of lighting. The body ends 10 pixels from
    // the sides of the image and 12 from its top and bottom, which is the room this halo has.
    glow(im, outline, darken(c, 0.85f), 7, 0.9f);  // the shadow it casts about itself
    fill(im, outline, [=](float x, float y) {
        // The square root below makes the edge brighten fast: 10 pixels in, r is 0.25 and the
        // blend is already half way to the light colour.
        const float r = std::clamp(-outline(x, y) / 40.0f, 0.0f, 1.0f);  // 0 at the edge, 1 inside
        return mix(darken(c, 0.45f), lighten(c, 0.4f), std::sqrt(r));
    });
    // the table facet and the lines to its corners
    auto table = [=](float x, float y) { return sd_round_rect(x, y, m, m, 28, 24, 10); };
    fill(im, table, [=](float x, float y) {
        // The facet's corners lie less than 37 pixels from the middle, so r stays below 1 and the
        // darker end of this blend is approached but not reached.
        const float r = std::hypot(x - m, y - m) / 40.0f;
        return with_alpha(mix(lighten(c, 0.7f), lighten(c, 0.25f), std::clamp(r, 0.0f, 1.0f)), 0.9f);
    });
    fill_col(im, [=](float x, float y) { return std::fabs(table(x, y)) - 1.1f; }, with_alpha(lighten(c, 0.85f), 0.85f));
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            fill_col(im, [=](float x, float y) { return sd_segment(x, y, m + sx * 24, m + sy * 20, m + sx * 44, m + sy * 40, 0.9f); },
                     with_alpha(lighten(c, 0.6f), 0.55f));
    // the light rim
    fill_col(im, [=](float x, float y) { return std::fabs(outline(x, y) + 2.5f) - 2.2f; }, with_alpha(lighten(c, 0.8f), 0.95f));
    // a specular glint
    glow(im, [=](float x, float y) { return sd_ellipse(x, y, m - 14, m - 12, 9, 5); }, white, 6, 1.0f);
    return im;
}

// A released tab: a ring fret, a dark socket inside a ring of the lane's colour and a chrome rim,
// so that it never reads as a note.
Image ring_fret(Col c) {
    const int n = 128;
    Image im(n, n);
    const float m = n / 2.0f;
    // A distance of -1 everywhere counts each pixel as inside, so this fill covers the whole
    // square, corners included. The rest is painted over it.
    fill(im, [](float, float) { return -1.0f; }, [=](float x, float y) {
        // d is 0 at the middle, 1 at the middle of a side and about 1.41 in a corner, hence the
        // clamp below.
        const float d = std::hypot((x - m) / m, (y - m) / m);
        return mix(mix(c, rgb(0x05040c), 0.72f), rgb(0x05040c), std::clamp(d, 0.0f, 1.0f));
    });
    // The band reaches 9 pixels to both sides of an edge 50 from the middle, so along the axes the
    // ring lies between 41 and 59.
    auto ring = [=](float x, float y) { return std::fabs(sd_round_rect(x, y, m, m, 50, 50, 30)) - 9.0f; };
    glow(im, ring, c, 8, 0.8f);
    fill(im, ring, [=](float, float y) { return mix(lighten(c, 0.3f), darken(c, 0.25f), y / n); });
    fill_col(im, [=](float x, float y) { return std::fabs(sd_round_rect(x, y, m, m, 50, 50, 30) + 6.0f) - 1.2f; },
             with_alpha(lighten(c, 0.7f), 0.9f));
    // chrome outer rim
    fill_col(im, [=](float x, float y) {
        // e is the distance to the nearest border of the image, so e - 4 is negative in a square
        // frame about 4 pixels wide.
        const float e = std::min(std::min(x + 0.5f, n - x - 0.5f), std::min(y + 0.5f, n - y - 0.5f));
        return e - 4.0f;
    }, rgb(0x9aa2bc));
    return im;
}

// A pressed tab's fret: the ring lit, its socket glowing white-hot in the lane's colour.
Image lit_fret(Col c) {
    const int n = 128;
    Image im(n, n);
    const float m = n / 2.0f;
    fill(im, [](float, float) { return -1.0f; }, [=](float x, float y) {
        const float d = std::hypot((x - m) / m, (y - m) / m);
        // Two blends follow each other. White gives way to the light tint by d near 0.71, and from
        // d = 0.4 on the full lane colour comes in, reaching 0.6 at the middle of a side and 1 in
        // the corners.
        return mix(mix(white, lighten(c, 0.3f), std::clamp(d * 1.4f, 0.0f, 1.0f)), c, std::clamp(d - 0.4f, 0.0f, 1.0f));
    });
    // The same ring geometry as in ring_fret, so that swapping the two textures on a press changes
    // the light and not the shape.
    auto ring = [=](float x, float y) { return std::fabs(sd_round_rect(x, y, m, m, 50, 50, 30)) - 9.0f; };
    fill(im, ring, [=](float, float) { return lighten(c, 0.55f); });
    fill_col(im, [=](float x, float y) {
        const float e = std::min(std::min(x + 0.5f, n - x - 0.5f), std::min(y + 0.5f, n - y - 0.5f));
        return e - 4.0f;
    }, lighten(c, 0.7f));
    return im;
}

// The long notes' ribbon: white, tinted with the lane's colour when drawn; bright along its middle
// and fading to nothing at its edges across (the image's y). Along its length (the image's x) it
// rises to the middle and falls again: a long note's segments are laid half a ribbon apart, so
// their ribbons add up to one even band with soft ends, not a ladder of overlaps.
Image ribbon() {
    const int n = 64;
    Image im(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // d is 0 on the middle row and close to 1 on the outermost rows.
            const float d = std::fabs((y + 0.5f) / n - 0.5f) * 2;
            // The sum is 1.65 at the middle, so the clamp gives a solid core out to d near 0.3
            // before the fall begins.
            const float a = std::clamp(1.25f * std::exp(-d * d * 1.8f) + 0.5f * std::exp(-d * d * 30.0f) - 0.1f, 0.0f, 1.0f);
            // A triangle from 0 at both ends to 1 in the middle. Two ribbons half a length apart
            // add up to 1 wherever they overlap: at a quarter of one it is 0.5, and the other
            // stands there at three quarters, also 0.5.
            const float along = 1.0f - std::fabs((x + 0.5f) / n * 2 - 1);
            im.blend(x, y, mix(white, rgb(0xfff8e8), d), a * along);
        }
    return im;
}

// The lanes' lines, each in its colour with a soft glow, laid additively over the far board; even
// along the highway so that it never shimmers however small it is drawn. Rows as the fret board's.
Image far_lanes() {
    const int n = 128;
    Image im(n, n);
    // The same top and width as in floor_tile. The two must change together, or these lines would
    // no longer lie over the lanes painted on the board. Here 41 units take 128 rows, about 3.1
    // rows a unit.
    const double y_top = layout::floor_y - 22.5, width = 41.0;
    for (int k = 0; k < 5; ++k) {
        const float r = static_cast<float>((layout::lane_y[k] - y_top) / width * n);
        for (int y = 0; y < n; ++y) {
            const float d = std::fabs(y + 0.5f - r);
            // A narrow core and a wider, weaker halo. On the line itself they add up to 1.35,
            // which the clamp brings back to 1.
            const float a = std::clamp(std::exp(-d * d / 10.0f) + 0.35f * std::exp(-d * d / 90.0f), 0.0f, 1.0f);
            // Every column gets the same value, which is what keeps the texture even along the
            // highway.
            for (int x = 0; x < n; ++x) im.blend(x, y, lighten(lane_col[k], 0.25f), a);
        }
    }
    return im;
}

// The open note's colour: none of the lanes', since no lane is its own.
const Col open_col = rgb(0xc35cff);

// An open note: a long bar of glass across the five lanes, bright along its middle, with a light
// rim and a darker edge. Symmetric both ways, so that whichever way a face is laid it reads the same.
Image open_bar() {
    const int w = 512, h = 64;
    Image im(w, h);
    const float mx = w / 2.0f, my = h / 2.0f;
    auto outline = [=](float x, float y) { return sd_round_rect(x, y, mx, my, mx - 3, my - 3, 18); };
    fill(im, outline, [=](float x, float y) {
        // The shading reaches its lightest 22 pixels in from the edge. The bar is 29 deep from
        // edge to middle, so its inner part is one even tone.
        const float r = std::clamp(-outline(x, y) / 22.0f, 0.0f, 1.0f);
        return mix(darken(open_col, 0.5f), lighten(open_col, 0.45f), std::sqrt(r));
    });
    // a bright core along the bar, and a mark over each lane so that it reads as spanning them
    fill_col(im, [=](float x, float y) { return sd_round_rect(x, y, mx, my, mx - 24, 4, 4); },
             with_alpha(lighten(open_col, 0.8f), 0.9f));
    // The marks sit in the middle of five equal parts of the bar, at 51.2, 153.6, 256, 358.4 and
    // 460.8. They stand over the lanes only if the bar is laid across all five evenly.
    for (int k = 0; k < 5; ++k) {
        const float cx = w * (k + 0.5f) / 5;
        glow(im, [=](float x, float y) { return sd_ellipse(x, y, cx, my, 10, 6); }, white, 5, 0.8f);
    }
    fill_col(im, [=](float x, float y) { return std::fabs(outline(x, y) + 2.5f) - 2.0f; },
             with_alpha(lighten(open_col, 0.85f), 0.95f));
    return im;
}

// The open note's sustain strip: the lanes' strips in one band of its colour, soft at both edges.
Image open_sustain() {
    const int n = 64;
    Image im(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = std::fabs((x + 0.5f) / n - 0.5f) * 2, dy = std::fabs((y + 0.5f) / n - 0.5f) * 2;
            // A product of two falls, so the strip is brightest at its centre and dims both ways,
            // equally in x and y.
            const float core = std::exp(-dx * dx * 2.0f) * std::exp(-dy * dy * 2.0f);
            Col col = mix(lighten(open_col, 0.35f), white, std::clamp(core * 0.6f, 0.0f, 1.0f));
            // The opacity runs from about 0.36 in the corners to 0.9 at the centre.
            col.a = std::clamp(0.35f + 0.55f * core, 0.0f, 1.0f);
            im.blend(x, y, col, 1.0f);
        }
    return im;
}

// A long note's strip in its lane's colour. Unlike open_sustain it falls off strongly across x and
// little across y, so consecutive strips laid along y join without dark gaps between them.
Image sustain(Col c) {
    const int n = 64;
    Image im(n, n);
    const Col light = lighten(c, 0.45f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // brightest along the middle of both directions, so the strip glows whichever way it is laid
            const float dx = std::fabs((x + 0.5f) / n - 0.5f) * 2, dy = std::fabs((y + 0.5f) / n - 0.5f) * 2;
            // At the ends in y the second factor is still about 0.78, while at the sides in x the
            // first drops to about 0.05.
            const float core = std::exp(-dx * dx * 3.0f) * (0.75f + 0.25f * std::exp(-dy * dy * 2.0f));
            // Diagonal stripes, one about every 16 pixels of x + y. The term can be negative,
            // which is why the blend below clamps the sum.
            const float ripple = 0.08f * std::sin((x + y) * 0.4f);
            Col col = mix(light, white, std::clamp(core * core * 0.7f + ripple, 0.0f, 1.0f));
            col.a = std::clamp(0.55f + 0.45f * core, 0.0f, 1.0f);
            im.blend(x, y, col, 1.0f);
        }
    return im;
}

Image tab_base() {
    const int n = 128;
    Image im(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float v = (y + 0.5f) / n;
            // chrome: bands of light and dark, brushed along x
            float k = 0.22f + 0.35f * std::exp(-std::pow((v - 0.28f) * 6.0f, 2.0f)) + 0.18f * std::exp(-std::pow((v - 0.8f) * 7.0f, 2.0f));
            // The noise changes slowly along x and quickly along y, which draws it out into fine
            // horizontal streaks. It moves the brightness by a few hundredths at most.
            k += 0.05f * (value_noise(x * 0.08f, y * 1.3f, 7u) - 0.5f);
            const float e = std::min(std::min(x + 0.5f, n - x - 0.5f), std::min(y + 0.5f, n - y - 0.5f));
            // Darkens the outer 6 pixels as a worn edge. The factor is about 0.63 on the outermost
            // pixel and reaches 1 at 6, so there is no step where the band ends.
            if (e < 6) k *= 0.6f + 0.4f * e / 6;
            // A little less red and more blue turns the grey into cold metal.
            Col c = {k * 0.9f, k * 0.95f, k * 1.1f, 1};
            im.blend(x, y, c, 1.0f);
        }
    return im;
}

Image fire() {
    const int n = 128;
    Image im(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;  // v = 1 at the bottom (the flame's base)
            const float turb = fbm(u * 5.0f, v * 3.0f - 0.0f, 31u, 4);
            // 1 on the centre line and 0 at the left and right sides. The power keeps the middle
            // broad and makes the fall steep near the sides.
            const float side = 1.0f - std::pow(std::fabs(u - 0.5f) * 2.0f, 1.6f);
            // Without the noise the heat would rise evenly from -0.15 at the top to 1 at the base.
            // The noise shifts it by up to 0.45 either way, which breaks the upper border into
            // tongues.
            float heat = v * 1.15f - 0.15f + (turb - 0.5f) * 0.9f;
            heat *= side;
            // fade out at the very bottom too, so the wall's lower edge is soft
            heat *= std::clamp((1.0f - v) * 10.0f, 0.0f, 1.0f);
            // The upper part can be below zero here, and the colour ramps that follow need a value
            // from 0 to 1.
            heat = std::clamp(heat, 0.0f, 1.0f);
            Col c;
            // Three ramps, from dark red to red, orange and pale yellow. Neighbouring ramps share
            // their colour at 0.35 and at 0.7, so no seam shows.
            if (heat < 0.35f) c = mix(Col{0.3f, 0.02f, 0.0f, 0}, rgb(0xd8300a), heat / 0.35f);
            else if (heat < 0.7f) c = mix(rgb(0xd8300a), rgb(0xffa020), (heat - 0.35f) / 0.35f);
            else c = mix(rgb(0xffa020), rgb(0xfff2b0), (heat - 0.7f) / 0.3f);
            // This replaces the alpha left by the ramps. The flame is opaque from a heat of 0.625
            // upward and thins out below it.
            c.a = std::clamp(heat * 1.6f, 0.0f, 1.0f);
            // The alpha is passed as the blend's amount and the colour is made opaque, so that it
            // is applied once and not twice.
            im.blend(x, y, with_alpha(c, 1.0f), c.a);
        }
    return im;
}

Image soft_glow() {
    const int n = 64;
    Image im(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) / (n / 2.0f);
            // Taking off 0.02 makes the glow reach zero inside the square: at d = 1 the
            // exponential is 0.018. Without it the image's straight borders would show faintly
            // wherever the glow is added.
            im.blend(x, y, white, std::clamp(std::exp(-d * d * 4.0f) - 0.02f, 0.0f, 1.0f));
        }
    return im;
}

Image chrome_rail() {
    const int n = 64;
    Image im(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float v = (y + 0.5f) / n;
            // One highlight a third of the way down over a tone that darkens toward the bottom. At
            // its brightest k is about 0.78, so even the blue channel, raised by 1.12, stays below
            // 1.
            const float k = 0.35f + 0.5f * std::exp(-std::pow((v - 0.35f) * 5.0f, 2.0f)) - 0.2f * v;
            im.blend(x, y, {k, k * 1.02f, k * 1.12f, 1}, 1.0f);
        }
    return im;
}

// The fret board: one tile is 50 units along the highway (the image's x, tiling) and the whole
// 41-unit width across (the image's y), from y - 22.5 to y + 18.5 of the floor, which puts the
// lanes symmetric about the middle.
Image floor_tile() {
    const int n = 256;
    Image im(n, n);
    const double y_top = layout::floor_y - 22.5, width = 41.0;
    // Turns a world y into a row of the image: 256 rows over 41 units is about 6.2 rows a unit.
    // All that follows is placed through it, so a change of lane positions in the layout moves the
    // painted lanes too.
    auto row_of = [&](double world_y) { return static_cast<float>((world_y - y_top) / width * n); };
    // The board reaches half a lane plus 0.2 units beyond the centres of the outer lanes. What
    // lies outside these two rows is painted as the sides.
    const float board_top = row_of(layout::lane_y[0] - layout::lane_spacing / 2 - 0.2);
    const float board_bottom = row_of(layout::lane_y[4] + layout::lane_spacing / 2 + 0.2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            // dark wood: grain stretched along the highway, tiling along x
            const float grain = fbm(fx / 64.0f, fy / 6.0f, 11u, 4, 4);
            // Both parts of the sine tile along x: the row is the same in each column, and the
            // grain repeats after 4 cells of 64 pixels, which is the tile's 256. Another cell size
            // needs another repeat count, or a seam appears at each tile.
            const float rings = 0.5f + 0.5f * std::sin(fy * 0.35f + grain * 9.0f);
            Col wood = mix(rgb(0x1c120c), rgb(0x3a2617), 0.35f * grain + 0.25f * rings);
            if (fy < board_top || fy > board_bottom) wood = mix(rgb(0x0b0912), rgb(0x171127), grain);  // the sides
            im.blend(x, y, wood, 1.0f);
        }
    // lane separators (between lanes), faint
    for (int k = 0; k <= 5; ++k) {
        // Six lines bound five lanes: k = 0 lies half a lane before the first lane's centre and k
        // = 5 half a lane after the last one's.
        const float r = row_of(layout::lane_y[0] + (k - 0.5) * layout::lane_spacing);
        fill(im, [=](float, float y) { return std::fabs(y - r) - 0.6f; }, [](float, float) { return Col{0, 0, 0, 0.55f}; });
    }
    // fret bars across the board: a bright one at the tile's edge, a fainter one in the middle
    for (float fxp : {0.0f, 256.0f, 128.0f}) {
        // The bars at 0 and at 256 are the two halves of one bar. Each tile paints half of it at
        // either end, and the halves meet where tiles join. The max in the shape keeps the bars on
        // the board.
        const bool main_bar = fxp != 128.0f;
        fill(im, [=](float x, float y) { return std::max(std::fabs(x - fxp) - (main_bar ? 2.2f : 1.2f), std::max(board_top - y, y - board_bottom)); },
             [=](float x, float) {
                 const float t = std::clamp(1.0f - std::fabs(x - fxp) / 2.5f, 0.0f, 1.0f);
                 return with_alpha(mix(rgb(0x8a8fa8), rgb(0xf0f4ff), t), main_bar ? 0.95f : 0.5f);
             });
    }
    // the five lane guide lines (strings) at the lanes' centres, each with a faint glow of its colour
    for (int k = 0; k < 5; ++k) {
        const float r = row_of(layout::lane_y[k]);
        // The glow is made from a mask of the line, blurred and added in the lane's colour. The
        // thin bright string goes on afterwards, so that the glow does not tint it.
        Mask m = mask_of(n, n, [=](float, float y) { return std::fabs(y - r) - 1.0f; });
        blur(m, 6);
        glow_mask(im, m, 0, 0, lane_col[k], 0.35f);
        fill(im, [=](float, float y) { return std::fabs(y - r) - 0.7f; }, [=](float, float y) {
            return with_alpha(mix(rgb(0xd8dcea), white, std::clamp(1.0f - std::fabs(y - r), 0.0f, 1.0f)), 0.85f);
        });
    }
    // chrome edges of the board and a neon line on the sides
    for (float r : {board_top, board_bottom}) {
        // Painted after the fret bars, so that the edges cover the bars' ends.
        fill(im, [=](float, float y) { return std::fabs(y - r) - 1.4f; }, [](float, float) { return rgb(0xb8bfd8); });
        Mask m = mask_of(n, n, [=](float, float y) { return std::fabs(y - r) - 1.0f; });
        blur(m, 8);
        glow_mask(im, m, 0, 0, magenta, 0.5f);
    }
    return im;
}

// ---- sprites ------------------------------------------------------------------------------------

using FrameFn = std::function<Image(int frame)>;

// Puts a sprite's frames side by side: frame f starts at f * width, so with frames 120 wide the
// third begins at 240. A frame of another size would spill into its neighbour or leave a gap, so
// it throws. Painters that halve their picture are checked after the halving.
Image strip(const art::ArtSprite& s, const FrameFn& frame) {
    Image out(s.width * s.frames, s.height);
    for (int f = 0; f < s.frames; ++f) {
        Image im = frame(f);
        if (im.w != s.width || im.h != s.height)
            throw std::runtime_error(std::string("sprite ") + s.name + " frame drawn at the wrong size");
        out.draw(im, f * s.width, 0);
    }
    return out;
}

// Painted at twice the sprite's height and halved by squash on return, as are many painters below.
// Coordinates in here are those of the tall picture, and a circle comes out half as high as it is
// wide.
Image guitar_icon() {
    Image im(64, 96);  // squashed to 64 x 48
    const Col body = rgb(0xff8a1f);
    auto body_sd = [](float x, float y) {
        // min joins two shapes into one. The circles' centres are about 21 apart and their radii
        // add up to 29, so they overlap and read as one body with a waist.
        const float a = sd_circle(x, y, 30, 68, 17), b = sd_circle(x, y, 33, 47, 12);
        return std::min(a, b) - 0.0f;
    };
    glow(im, body_sd, body, 8, 0.6f);
    fill(im, body_sd, [&](float x, float y) { return mix(lighten(body, 0.3f), darken(body, 0.4f), (x + y - 60) / 80.0f); });
    fill_col(im, [](float x, float y) { return sd_circle(x, y, 31, 60, 5); }, night);
    // neck and head, leaning to the upper right
    fill_col(im, [](float x, float y) { return sd_segment(x, y, 34, 52, 52, 10, 3.2f); }, rgb(0x5a3a22));
    fill_col(im, [](float x, float y) { return sd_segment(x, y, 52, 10, 56, 2, 5.0f); }, rgb(0x2a1a10));
    // Three gold marks along the neck, at its start, its middle and its end: t is 0, 0.5 and 1.
    // Each segment is half a pixel long, so it shows as a dot.
    for (int k = 0; k < 3; ++k) {
        const float t = k / 2.0f;
        fill_col(im, [=](float x, float y) { return sd_segment(x, y, 34 + 18 * t, 52 - 42 * t, 34.5f + 18 * t, 52 - 42 * t, 1.2f); }, gold);
    }
    fill_col(im, [](float x, float y) { return sd_round_rect(x, y, 30, 74, 7, 2, 1); }, rgb(0x2a1a10));
    return squash(im);
}

// Both states paint the same plate and ring and differ only in the lit dot, so that switching
// between them does not shift the control.
Image radio(bool on) {
    Image im(48, 48);
    auto ring = [](float x, float y) { return std::fabs(sd_circle(x, y, 24, 24, 17)) - 3.0f; };
    shadow(im, [](float x, float y) { return sd_circle(x, y, 24, 24, 20); }, 0, 2, 4, 0.4f);
    fill(im, [](float x, float y) { return sd_circle(x, y, 24, 24, 17); }, [](float, float y) { return mix(rgb(0xf4f2ff), rgb(0xc8c4de), y / 48); });
    fill(im, ring, [](float, float y) { return mix(rgb(0x8d7bd0), rgb(0x4a3a8a), y / 48); });
    if (on) {
        glow(im, [](float x, float y) { return sd_circle(x, y, 24, 24, 9); }, cyan, 8, 0.9f);
        fill(im, [](float x, float y) { return sd_circle(x, y, 24, 24, 9); }, [](float, float y) { return mix(lighten(cyan, 0.4f), darken(cyan, 0.3f), (y - 15) / 18); });
        fill_col(im, [](float x, float y) { return sd_circle(x, y, 21, 21, 3); }, with_alpha(white, 0.8f));
    }
    return im;
}

Image checkbox(bool on) {
    Image im(48, 48);
    auto box = [](float x, float y) { return sd_round_rect(x, y, 24, 24, 18, 18, 6); };
    shadow(im, box, 0, 2, 4, 0.4f);
    fill(im, box, [](float, float y) { return mix(rgb(0xf4f2ff), rgb(0xc8c4de), y / 48); });
    fill(im, [&](float x, float y) { return std::fabs(box(x, y) + 1.5f) - 1.8f; }, [](float, float y) { return mix(rgb(0x8d7bd0), rgb(0x4a3a8a), y / 48); });
    if (on) {
        const Col g = rgb(0x22c55e);
        // The tick's two strokes share the point (21, 33). Joined with min they form a single
        // shape, so the glow runs around the whole tick and not around each stroke.
        auto tick = [](float x, float y) {
            return std::min(sd_segment(x, y, 13, 25, 21, 33, 3.6f), sd_segment(x, y, 21, 33, 36, 14, 3.6f));
        };
        glow(im, tick, g, 6, 0.7f);
        fill(im, tick, [&](float, float y) { return mix(lighten(g, 0.3f), darken(g, 0.3f), (y - 12) / 24); });
    }
    return im;
}

Image hud_bar() {
    Image im(640, 80);  // squashed to 640 x 40
    // The dark band is 0.75 opaque at the top of the screen's bar and clears evenly to nothing at
    // its lower edge.
    fill(im, [](float, float) { return -1.0f; }, [](float, float y) { return with_alpha(night, 0.75f * std::clamp(1.0f - y / 80.0f, 0.0f, 1.0f)); });
    // the score plate, under the eight digits drawn at x 245..380
    auto plate = [](float x, float y) { return sd_round_rect(x, y, 313, 36, 92, 26, 12); };
    // The plate covers x from 221 to 405, which leaves about 25 pixels on both sides of the
    // digits. Its rows 10 to 62 become 5 to 31 once halved.
    glow(im, plate, cyan, 10, 0.5f);
    fill(im, plate, [](float, float y) { return mix(rgb(0x1d1548, 0.92f), rgb(0x08061a, 0.92f), y / 64); });
    fill_col(im, [&](float x, float y) { return std::fabs(plate(x, y) + 1) - 1.3f; }, lighten(cyan, 0.3f));
    fill_col(im, [](float x, float y) { return std::max(std::fabs(y - 77.0f) - 1.0f, std::fabs(x - 320) - 300); }, with_alpha(magenta, 0.7f));
    return squash(im);
}

Image meters(int frame) {
    Image im(144, 72);  // squashed to 144 x 36
    const int bars = 9;
    for (int b = 0; b < bars; ++b) {
        // a lively but looping level per bar
        const float phase = frame / 8.0f * 6.2831853f;
        // The phase goes once round in eight frames, and each bar multiplies it by a whole number,
        // 1, 2 or 3. Frame 8 would therefore equal frame 0 and the loop has no jump; a fractional
        // factor would break that. The level stays between 0.25 and 0.95.
        const float lvl = 0.25f + 0.7f * (0.5f + 0.5f * std::sin(phase * (1 + b % 3) + b * 1.7f)) * (0.6f + 0.4f * std::sin(b * 0.9f + 1));
        // Bars are 10 wide and 15 apart, so the ninth ends at 140 of 144. They stand on y = 68 and
        // grow upward, 15 to 57 pixels high.
        const float x = 10 + b * 15.0f, h = 60 * lvl;
        const Col c = lane_col[b % 5];
        auto sd = [=](float px, float py) { return sd_round_rect(px, py, x + 5, 68 - h / 2, 5, h / 2, 2); };
        glow(im, sd, c, 6, 0.5f);
        fill(im, sd, [=](float, float py) { return mix(lighten(c, 0.5f), c, std::clamp((py - (68 - h)) / std::max(h, 1.0f), 0.0f, 1.0f)); });
        fill_col(im, [=](float px, float py) { return sd_round_rect(px, py, x + 5, 64 - h, 5, 1.5f, 1); }, white);
    }
    return squash(im);
}

enum class Icon { home, resume, restart, share, post };
// All sizes are fractions of s, about half the icon's height, so the same drawing serves the pause
// buttons at 17 and the share buttons at 15. Cut-outs such as the door are painted in night over
// the icon's colour.
void draw_icon(Image& im, Icon icon, float cx, float cy, float s, Col c) {
    switch (icon) {
    case Icon::home:
        fill_col(im, [=](float x, float y) {
            return sd_polygon(x, y, {{cx - s, cy - s * 0.05f}, {cx, cy - s}, {cx + s, cy - s * 0.05f}});
        }, c);
        fill_col(im, [=](float x, float y) { return sd_round_rect(x, y, cx, cy + s * 0.42f, s * 0.65f, s * 0.5f, 2); }, c);
        fill_col(im, [=](float x, float y) { return sd_round_rect(x, y, cx, cy + s * 0.6f, s * 0.2f, s * 0.33f, 1); }, night);
        break;
    case Icon::resume:
        fill_col(im, [=](float x, float y) {
            // Taking 1.5 off the distance grows the triangle by that much and rounds its corners.
            return sd_polygon(x, y, {{cx - s * 0.6f, cy - s * 0.85f}, {cx + s * 0.85f, cy}, {cx - s * 0.6f, cy + s * 0.85f}}) - 1.5f;
        }, c);
        break;
    case Icon::restart: {
        fill_col(im, [=](float x, float y) {
            // A ring of radius 0.72 s with a band 0.34 s wide.
            const float d = std::fabs(sd_circle(x, y, cx, cy, s * 0.72f)) - s * 0.17f;
            const float a = std::atan2(y - cy, x - cx);  // leave a gap at the upper right
            // y grows downward, so negative angles point up. Between -1.3 and -0.2 the distance is
            // raised to at least 1, which counts as outside and opens the ring.
            return (a > -1.3f && a < -0.2f) ? std::max(d, 1.0f) : d;
        }, c);
        // The arrow head stands where the gap starts, at the same angle of -1.3. If the gap moves,
        // this has to move with it.
        const float ax = cx + s * 0.72f * std::cos(-1.3f), ay = cy + s * 0.72f * std::sin(-1.3f);
        fill_col(im, [=](float x, float y) {
            return sd_polygon(x, y, {{ax - s * 0.45f, ay - s * 0.05f}, {ax + s * 0.25f, ay - s * 0.5f}, {ax + s * 0.2f, ay + s * 0.4f}});
        }, c);
        break;
    }
    case Icon::share: {
        // three joined dots: a generic "share" sign
        const Pt a{cx + s * 0.55f, cy - s * 0.6f}, b{cx - s * 0.55f, cy}, d{cx + s * 0.55f, cy + s * 0.6f};
        fill_col(im, [=](float x, float y) {
            return std::min(sd_segment(x, y, a.x, a.y, b.x, b.y, s * 0.09f), sd_segment(x, y, b.x, b.y, d.x, d.y, s * 0.09f));
        }, c);
        // The dots come after the joining lines and cover their ends.
        for (Pt p : {a, b, d}) fill_col(im, [=](float x, float y) { return sd_circle(x, y, p.x, p.y, s * 0.26f); }, c);
        break;
    }
    case Icon::post:
        // a speech bubble with three dots
        fill_col(im, [=](float x, float y) {
            // The tail starts inside the bubble, above its lower edge, so that the two shapes join
            // without a seam.
            const float bubble = sd_round_rect(x, y, cx, cy - s * 0.1f, s * 0.95f, s * 0.62f, s * 0.35f);
            const float tail = sd_polygon(x, y, {{cx - s * 0.45f, cy + s * 0.3f}, {cx - s * 0.1f, cy + s * 0.3f}, {cx - s * 0.6f, cy + s * 0.95f}});
            return std::min(bubble, tail);
        }, c);
        for (int k = -1; k <= 1; ++k)
            fill_col(im, [=](float x, float y) { return sd_circle(x, y, cx + k * s * 0.42f, cy - s * 0.1f, s * 0.13f); }, night);
        break;
    }
}

Image pause_button(Icon icon, const char* text, Col c) {
    Image im(100, 120);  // squashed to 100 x 60; origin at the centre
    // The disc sits above the middle of the picture, ending at y = 80, which leaves the space
    // below it for the word at y = 102.
    auto disc = [](float x, float y) { return sd_circle(x, y, 50, 46, 34); };
    shadow(im, disc, 0, 4, 8, 0.6f);
    glow(im, disc, c, 10, 0.6f);
    fill(im, disc, [&](float, float y) { return mix(mix(c, night2, 0.55f), mix(c, night, 0.85f), (y - 12) / 68); });
    fill_col(im, [&](float x, float y) { return std::fabs(disc(x, y) + 1.5f) - 1.8f; }, lighten(c, 0.4f));
    // The gloss is the upper part of the disc, drawn in by 4 pixels. Its white fades from 0.18 to
    // nothing at y = 44, where the shape is cut, so the cut does not show.
    fill(im, [&](float x, float y) { return std::max(disc(x, y) + 4, y - 44); }, [](float, float y) { return with_alpha(white, 0.18f * std::clamp((44 - y) / 30, 0.0f, 1.0f)); });
    draw_icon(im, icon, 50, 46, 17, white);
    label(im, text, 50, 102, 17, white, lighten(c, 0.5f), night, 2, 0.5f);
    return squash(im);
}

Image share_icon(Icon icon, Col c, const char* text) {
    Image im(80, 88);  // squashed to 80 x 44
    // The tile ends at y = 62, which leaves room for the word centred at 78.
    auto tile = [](float x, float y) { return sd_round_rect(x, y, 40, 36, 26, 26, 9); };
    shadow(im, tile, 0, 3, 6, 0.55f);
    glow(im, tile, c, 8, 0.5f);
    fill(im, tile, [&](float, float y) { return mix(lighten(c, 0.15f), darken(c, 0.35f), (y - 10) / 52); });
    fill(im, [&](float x, float y) { return std::max(tile(x, y) + 3, y - 34); }, [](float, float) { return with_alpha(white, 0.16f); });
    draw_icon(im, icon, 40, 36, 15, white);
    label(im, text, 40, 78, 12, white, rgb(0xdfe6ff), night, 2, 0.4f);
    return squash(im);
}

Image sparks(Col c, uint32_t seed) {
    Image im(120, 80);  // squashed to 120 x 40; the sparks fan out around x = 60
    for (int k = 0; k < 26; ++k) {
        // Three values per spark, made from its index and the seed, so each run of the tool paints
        // the same picture, and another seed gives a lane its own pattern.
        const float u = hash2(k, 1, seed), v = hash2(k, 2, seed), w = hash2(k, 3, seed);
        // The sparks spread over x from 10 to 110 and y from 12 to 70, with a radius from 1.2 to
        // 3.8.
        const float x = 60 + (u - 0.5f) * 100, y = 12 + v * 58, r = 1.2f + w * 2.6f;
        const float len = 3 + w * 9;  // falling streaks
        auto sd = [=](float px, float py) { return sd_segment(px, py, x, y - len, x, y, r * 0.6f); };
        glow(im, sd, c, 6, 0.6f);
        // A streak is faint at its upper end and brightest at its lower one, where the white dot
        // then marks the spark itself.
        fill(im, sd, [=](float, float py) { return mix(with_alpha(c, 0.2f), lighten(c, 0.7f), std::clamp((py - (y - len)) / len, 0.0f, 1.0f)); });
        fill_col(im, [=](float px, float py) { return sd_circle(px, py, x, y, r * 0.55f); }, white);
    }
    return squash(im);
}

Image burst(Col c) {
    Image im(128, 128);  // squashed to 128 x 64; the burst is centred in the image
    const float cx = 64, cy = 64;
    // rays
    for (int k = 0; k < 16; ++k) {
        // 16 rays, 22.5 degrees apart. The odd ones are shorter, 40 against 56, and turned a
        // further 0.1 radian, so that the burst does not look like an even wheel.
        const float a = k * 6.2831853f / 16 + (k % 2) * 0.1f, len = k % 2 ? 40.0f : 56.0f;
        auto sd = [=](float x, float y) { return sd_segment(x, y, cx, cy, cx + std::cos(a) * len, cy + std::sin(a) * len, k % 2 ? 2.0f : 3.2f); };
        glow(im, sd, c, 6, 0.5f);
        // Each ray thins to nothing at its own tip because the fade is divided by its own length.
        fill(im, sd, [=](float x, float y) { return with_alpha(lighten(c, 0.4f), std::clamp(1.0f - std::hypot(x - cx, y - cy) / len, 0.0f, 1.0f)); });
    }
    // ring and core
    auto ring = [=](float x, float y) { return std::fabs(sd_circle(x, y, cx, cy, 36)) - 3.0f; };
    glow(im, ring, c, 10, 0.9f);
    fill_col(im, ring, with_alpha(lighten(c, 0.5f), 0.9f));
    glow(im, [=](float x, float y) { return sd_circle(x, y, cx, cy, 16); }, c, 16, 1.0f);
    // Painted last, so that the core hides the place where the rays cross.
    fill(im, [=](float x, float y) { return sd_circle(x, y, cx, cy, 18); }, [=](float x, float y) {
        return with_alpha(mix(white, c, std::clamp(std::hypot(x - cx, y - cy) / 18, 0.0f, 1.0f)), 0.95f);
    });
    return squash(im);
}

Image judgement(const char* text, int width, Col top, Col bottom, int frame) {
    Image im(width, 80);  // squashed to width x 40
    // Frame 0 is the resting look. Any later frame is the lit one, with letters of 48 instead of
    // 44 pixels and a stronger glow. The words that always pass 1 have just that look.
    const float grow = frame == 0 ? 0.0f : 1.0f;
    TextMask t = text_mask(bold, text, 44 + 4 * grow, 1.0f, 10);
    // Leaves 4 pixels free on each side. In a width of 130, a word 150 wide gets 122 / 150, or
    // about 0.81, and is rendered anew at the smaller size, so its edges stay sharp.
    const float scale_fit = std::min(1.0f, (width - 8) / t.width);
    if (scale_fit < 1.0f) t = text_mask(bold, text, (44 + 4 * grow) * scale_fit, 1.0f, 10);
    const int ox = static_cast<int>(std::lround(width / 2.0f - t.width / 2)) - t.margin;
    const int oy = static_cast<int>(std::lround(40 - t.ascent * 0.64f)) - t.margin;
    // The glow is made from widened letters and painted first; the outline and then the letters
    // themselves lie over it.
    Mask g = dilate(t.mask, 3);
    blur(g, 10);
    glow_mask(im, g, ox, oy, top, 0.8f + 0.5f * grow);
    Mask o = dilate(t.mask, 3);
    paint_mask(im, o, ox, oy, [](float, float) { return rgb(0x120a2a); });
    const float y0 = static_cast<float>(oy + t.margin), y1 = y0 + t.ascent;
    paint_mask(im, t.mask, ox, oy, [&](float, float y) {
        const float k = std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f);
        return mix(lighten(top, 0.3f * grow + 0.2f), bottom, k);
    });
    return squash(im);
}

// pulse runs from 0 to 1 and drives both the glow and the sweep. A button that passes 0 has its
// weakest glow and no sweep, so one picture is enough for it.
Image menu_button(int w, int h, const char* text, Col c, float pulse) {
    Image im(w, h);
    button_face(im, w / 2.0f, h / 2.0f, w / 2.0f - 14, h / 2.0f - 12, (h - 24) / 2.0f, c, 0.35f + 0.5f * pulse);
    if (pulse > 0) {
        // a light sweep across the face
        const float sx = -40 + pulse * (w + 80);
        // What is painted is the part of a slanted band, 28 wide, that lies inside the face. The y
        // term leans the band.
        fill(im, [&](float x, float y) { return std::max(sd_round_rect(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 16, h / 2.0f - 14, (h - 28) / 2.0f), std::fabs(x - sx + (y - h / 2.0f) * 0.4f) - 14); },
             [&](float x, float) { return with_alpha(white, 0.22f * (1 - std::fabs(x - sx) / 20)); });
    }
    label(im, text, w / 2.0f, h / 2.0f, h * 0.36f, white, lighten(c, 0.6f), darken(c, 0.7f), 3, 0.6f);
    return im;
}

Image disc(int frame, int frames) {
    Image im(128, 128);
    // The frames divide one full turn evenly. The last stops one step short of it, so the first
    // frame follows on and the turning looks continuous.
    const float cx = 64, cy = 64, rot = frame * 6.2831853f / frames;
    auto outer = [=](float x, float y) { return sd_circle(x, y, cx, cy, 58); };
    shadow(im, outer, 0, 3, 6, 0.5f);
    glow(im, outer, cyan, 10, 0.35f);
    fill(im, outer, [=](float x, float y) {
        // grooves and a sheen that turns with the disc
        const float r = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx) - rot;
        const float groove = 0.08f * std::sin(r * 1.6f);
        // The high power leaves two narrow streaks on opposite sides, where the cosine is near 1
        // or -1.
        const float sheen = std::pow(std::fabs(std::cos(a)), 8.0f) * 0.55f;
        Col base = mix(rgb(0x14122a), rgb(0x2a2550), 0.3f + groove);
        return mix(base, mix(cyan, magenta, 0.5f + 0.5f * std::sin(a * 2)), sheen * 0.6f);
    });
    // the label, with a mark that shows the turning
    fill(im, [=](float x, float y) { return sd_circle(x, y, cx, cy, 22); }, [=](float x, float y) {
        return mix(rgb(0xff5aa8), rgb(0xffb13a), (x - cx + y - cy + 44) / 88);
    });
    // The mark circles 14 pixels from the middle, inside the label's radius of 22: in frame 0 it
    // is at (78, 64), straight to the right.
    const float mx = cx + std::cos(rot) * 14, my = cy + std::sin(rot) * 14;
    fill_col(im, [=](float x, float y) { return sd_circle(x, y, mx, my, 3.5f); }, white);
    fill_col(im, [=](float x, float y) { return sd_circle(x, y, cx, cy, 5); }, night);
    fill_col(im, [=](float x, float y) { return std::fabs(sd_circle(x, y, cx, cy, 58)) - 1.2f; }, with_alpha(lighten(cyan, 0.4f), 0.8f));
    return im;
}

Image play_button(int frame) {
    Image im(140, 72);
    // The four frames give 0.5, 1, 0.5 and 0, and then start again without a jump.
    const float pulse = 0.5f + 0.5f * std::sin(frame * 6.2831853f / 4);
    const Col c = rgb(0x22c55e);
    button_face(im, 70, 36, 60, 26, 24, c, 0.3f + 0.5f * pulse);
    fill_col(im, [](float x, float y) { return sd_polygon(x, y, {{28, 24}, {46, 36}, {28, 48}}) - 1; }, white);
    label(im, "PLAY", 84, 36, 24, white, lighten(c, 0.6f), darken(c, 0.7f), 2, 0.5f);
    return im;
}

Image lock_button() {
    Image im(140, 72);
    const Col c = rgb(0x6b6b85);
    button_face(im, 70, 36, 60, 26, 24, c, 0.15f);
    // the padlock
    fill_col(im, [](float x, float y) { return std::max(std::fabs(sd_circle(x, y, 70, 30, 11)) - 3.2f, y - 32); }, rgb(0xc9cde0));
    // The body starts at y = 30, above the cut at 32 that ends the shackle, so the two overlap and
    // no gap shows between them.
    auto body = [](float x, float y) { return sd_round_rect(x, y, 70, 42, 16, 12, 4); };
    fill(im, body, [](float, float y) { return mix(rgb(0xffd45a), rgb(0xc88a12), (y - 30) / 24); });
    fill_col(im, [](float x, float y) { return std::min(sd_circle(x, y, 70, 40, 3.5f), sd_round_rect(x, y, 70, 46, 1.6f, 5, 1)); }, rgb(0x3a2a08));
    return im;
}

Image star(bool full) {
    Image im(36, 36);
    // Both states use the same points, so a full star drawn over or in place of an empty one fills
    // the same outline.
    const std::vector<Pt> pts = star_points(18, 19, 16, 7, 5);
    auto sd = [&](float x, float y) { return sd_polygon(x, y, pts) - 0.8f; };
    if (full) {
        glow(im, sd, gold, 5, 0.7f);
        fill(im, sd, [](float, float y) { return mix(rgb(0xfff1a0), rgb(0xf29a0e), y / 34); });
        fill_col(im, [&](float x, float y) { return std::fabs(sd(x, y) + 0.6f) - 0.8f; }, rgb(0xa85a00));
    } else {
        fill(im, sd, [](float, float y) { return mix(rgb(0x4a4466), rgb(0x2a2640), y / 34); });
        fill_col(im, [&](float x, float y) { return std::fabs(sd(x, y) + 0.6f) - 0.9f; }, rgb(0x8f89b0));
    }
    return im;
}

Image back_arrow() {
    Image im(72, 72);
    auto d = [](float x, float y) { return sd_circle(x, y, 36, 36, 28); };
    shadow(im, d, 0, 3, 6, 0.5f);
    glow(im, d, cyan, 8, 0.5f);
    fill(im, d, [](float, float y) { return mix(rgb(0x2a2060), rgb(0x0e0a26), y / 64); });
    fill_col(im, [&](float x, float y) { return std::fabs(d(x, y) + 1.5f) - 1.6f; }, lighten(cyan, 0.3f));
    // All three strokes start at the tip (24, 36), so the joined shape has no gap at the point.
    auto arrow = [](float x, float y) {
        return std::min({sd_segment(x, y, 24, 36, 48, 36, 3.5f), sd_segment(x, y, 24, 36, 35, 25, 3.5f), sd_segment(x, y, 24, 36, 35, 47, 3.5f)});
    };
    fill_col(im, arrow, white);
    return im;
}

Image back_results() {
    Image im(160, 120);  // squashed to 160 x 60
    const Col c = rgb(0x7c3aed);
    button_face(im, 80, 60, 68, 38, 20, c, 0.5f);
    auto arrow = [](float x, float y) {
        return std::min({sd_segment(x, y, 30, 60, 50, 60, 3.5f), sd_segment(x, y, 30, 60, 39, 51, 3.5f), sd_segment(x, y, 30, 60, 39, 69, 3.5f)});
    };
    fill_col(im, arrow, white);
    label(im, "BACK", 96, 60, 28, white, lighten(c, 0.6f), darken(c, 0.7f), 3, 0.5f);
    return squash(im);
}

// A picture on which nothing is painted. Sprites that are not to be seen still need a painter and
// a file of the right size, since art_jobs throws when a catalogue name has none.
Image invisible(int w, int h) { return Image(w, h); }

// Maps each sprite's name to the function that paints one of its frames; those with a single look
// ignore the frame number. The names must cover the catalogue, which art_jobs checks. Nothing is
// painted while the map is built.
std::map<std::string, std::function<Image(int)>> sprite_painters() {
    std::map<std::string, std::function<Image(int)>> p;
    p["sprite5"] = [](int) { return guitar_icon(); };
    p["sprite21"] = [](int) { return radio(false); };
    p["sprite22"] = [](int) { return radio(true); };
    p["sprite26"] = [](int) { return hud_bar(); };
    p["sprite64"] = [](int f) { return meters(f); };
    p["sprite27"] = [](int) { return pause_button(Icon::home, "HOME", rgb(0x2f8dff)); };
    p["sprite28"] = [](int) { return pause_button(Icon::resume, "RESUME", rgb(0x22c55e)); };
    p["sprite29"] = [](int) { return pause_button(Icon::restart, "RESTART", rgb(0xff8a1f)); };
    p["spr_facebook"] = [](int) { return share_icon(Icon::share, rgb(0x3b5bdb), "SHARE"); };
    p["spr_twitter"] = [](int) { return share_icon(Icon::post, rgb(0x1c9bd8), "POST"); };
    // sparks 33..37: green, red, yellow, blue, orange
    for (int k = 0; k < 5; ++k)
        p["sprite" + std::to_string(33 + k)] = [k](int) { return sparks(lane_col[k], 100u + k); };
    // bursts: 50 blue, 51 green, 52 yellow, 53 red, 54 orange
    const int burst_lane[5] = {3, 0, 2, 1, 4};
    for (int k = 0; k < 5; ++k) {
        const int lane = burst_lane[k];
        // The lane is captured by value, since the painter is called long after this loop is over.
        p["sprite" + std::to_string(50 + k)] = [lane](int) { return burst(lane_col[lane]); };
    }
    p["sprite60"] = [](int f) { return judgement("GOOD", 120, rgb(0x4ade80), rgb(0x0f9f6e), f); };
    p["sprite61"] = [](int f) { return judgement("GREAT", 130, rgb(0x38bdf8), rgb(0x2563eb), f); };
    p["sprite62"] = [](int f) { return judgement("PERFECT", 208, rgb(0xffd84a), rgb(0xff5a1f), f); };
    // Timed play's words, in the same lettering, always lit.
    p["spr_word_miss"] = [](int) { return judgement("MISS", 130, rgb(0xff6b6b), rgb(0xb91c1c), 1); };
    p["spr_word_early"] = [](int) { return judgement("EARLY", 104, rgb(0x9be7ff), rgb(0x3b82f6), 1); };
    p["spr_word_late"] = [](int) { return judgement("LATE", 104, rgb(0xffc58a), rgb(0xea580c), 1); };
    // Eight frames take pulse from 0 to 1: frame 7 is the end of the sweep. Another frame count
    // needs another divisor.
    p["spr_start"] = [](int f) { return menu_button(320, 96, "START", rgb(0xff3fb4), f / 7.0f); };
    p["spr_settings"] = [](int) { return menu_button(320, 88, "SETTINGS", rgb(0x2f8dff), 0); };
    p["spr_exit"] = [](int) { return menu_button(320, 88, "EXIT", rgb(0xef4444), 0); };
    p["spr_songs"] = [](int) { return menu_button(320, 88, "SONGS", rgb(0x22c55e), 0); };
    // The frame count comes from the catalogue, so the disc still makes exactly one turn if that
    // count is changed there.
    p["spr_cd"] = [](int f) { return disc(f, sprite_info("spr_cd").frames); };
    p["spr_play"] = [](int f) { return play_button(f); };
    p["spr_lock"] = [](int) { return lock_button(); };
    p["spr_star_empty"] = [](int) { return star(false); };
    p["spr_star_full"] = [](int) { return star(true); };
    p["spr_check_off"] = [](int) { return checkbox(false); };
    p["spr_check_on"] = [](int) { return checkbox(true); };
    p["spr_back"] = [](int) { return back_arrow(); };
    p["spr_back_results"] = [](int) { return back_results(); };
    p["spr_end_marker"] = [](int) { return invisible(8, 8); };
    p["spr_window"] = [](int) { return invisible(16, 16); };
    p["spr_tab_flash"] = [](int) { return invisible(8, 8); };
    p["spr_note"] = [](int) { return invisible(4, 8); };
    p["spr_sustain"] = [](int) { return invisible(4, 8); };
    p["spr_tab"] = [](int) { return invisible(16, 8); };
    p["spr_open_note"] = [](int) { return invisible(4, 8); };
    p["spr_open_sustain"] = [](int) { return invisible(4, 8); };
    p["spr_end_line"] = [](int) { return invisible(4, 80); };
    return p;
}

// ---- backgrounds --------------------------------------------------------------------------------

// Night sky with a violet haze and a few stars: the shared backdrop of the screens.
void backdrop(Image& im, uint32_t seed) {
    fill(im, [](float, float) { return -1.0f; }, [&](float x, float y) {
        const float t = y / im.h;
        Col c = mix(night2, night, t);
        // A soft horizontal band of violet with its middle 62 percent of the way down: around y =
        // 595 on a picture 960 high.
        const float haze = std::exp(-std::pow((y - im.h * 0.62f) / (im.h * 0.18f), 2.0f));
        c = mix(c, violet, haze * 0.45f);
        const float n = fbm(x / 90.0f, y / 90.0f, seed, 3);
        return mix(c, darken(violet, 0.3f), (n - 0.5f) * 0.35f + 0.05f);
    });
    for (int k = 0; k < 90; ++k) {
        // Place, size and brightness come from the star's index and the seed, so the sky is the
        // same on each run and differs between screens with other seeds. The stars keep to the
        // upper 70 percent.
        const float x = hash2(k, 7, seed) * im.w, y = hash2(k, 8, seed) * im.h * 0.7f, r = 0.6f + hash2(k, 9, seed) * 1.4f;
        const Col c = with_alpha(white, 0.35f + 0.5f * hash2(k, 10, seed));
        // The last four arguments limit the work to a small box around the star. Without them,
        // each of the 90 stars would go over the whole picture.
        fill(im, [=](float px, float py) { return sd_circle(px, py, x, y, r); }, [c](float, float) { return c; },
             static_cast<int>(x - r - 2), static_cast<int>(y - r - 2), static_cast<int>(x + r + 3), static_cast<int>(y + r + 3));
    }
}

// A perspective highway vanishing toward the horizon, lanes in their colours.
void highway_motif(Image& im, float horizon, float bottom, float half_width_bottom) {
    const float cx = im.w / 2.0f;
    // Widths grow evenly from nothing at the horizon to the full half width at the bottom. With
    // the menu's values (560, 960, 420), lane_pos 1 at y = 760 is 210 pixels right of the middle.
    auto at = [&](float lane_pos, float y) {  // lane_pos -1..1 across
        const float t = (y - horizon) / (bottom - horizon);
        return cx + lane_pos * half_width_bottom * t;
    };
    fill(im, [&](float x, float y) {
        // Above the horizon t is negative, so these rows are ruled out explicitly and treated as
        // outside the road.
        if (y < horizon || y > bottom) return 1.0f;
        // The road is a tenth wider on each side than the span from -1 to 1 in which the lanes
        // lie.
        return std::fabs(x - cx) - (at(1.1f, y) - cx);
    }, [&](float, float y) { return with_alpha(mix(rgb(0x120c24), rgb(0x2a1a2a), (y - horizon) / (bottom - horizon)), 0.9f); });
    for (int k = 0; k < 5; ++k) {
        // The lanes' centres fall at -0.8, -0.4, 0, 0.4 and 0.8 of the half width.
        const float pos = (k - 2) / 2.5f;
        auto sd = [&, pos](float x, float y) {
            if (y < horizon + 2 || y > bottom) return 1.0f;
            const float t = (y - horizon) / (bottom - horizon);
            // The half thickness grows from 0.4 at the horizon to 2.6 at the bottom, in step with
            // the perspective.
            return std::fabs(x - at(pos, y)) - (0.4f + 2.2f * t);
        };
        glow(im, sd, lane_col[k], 10, 0.7f);
        // The lines fade in from the horizon and reach full strength two thirds of the way down,
        // so that they do not clot where they meet.
        fill(im, sd, [&, k](float, float y) { return with_alpha(lighten(lane_col[k], 0.3f), std::clamp((y - horizon) / (bottom - horizon) * 1.5f, 0.0f, 1.0f)); });
    }
    // fret lines, closer together toward the horizon
    for (int k = 1; k < 12; ++k) {
        const float t = std::pow(k / 12.0f, 2.0f);
        const float y = horizon + t * (bottom - horizon);
        fill(im, [&](float x, float py) { return std::max(std::fabs(py - y) - (0.3f + 1.2f * t), std::fabs(x - cx) - (at(1.05f, y) - cx)); },
             [&](float, float) { return with_alpha(rgb(0xb8bfd8), 0.25f + 0.5f * t); });
    }
    glow(im, [&](float x, float y) { return std::max(std::fabs(y - horizon) - 1.0f, std::fabs(x - cx) - 260); }, magenta, 14, 0.8f);
}

void title(Image& im, const char* text, float cx, float cy, float px) {
    // The wide margin gives the blurred glow room to fade inside the mask.
    TextMask t = text_mask(bold, text, px, 1.0f, 24);
    const int ox = static_cast<int>(std::lround(cx - t.width / 2)) - t.margin;
    const int oy = static_cast<int>(std::lround(cy - t.ascent * 0.64f)) - t.margin;
    Mask g = dilate(t.mask, 4);
    blur(g, 22);
    glow_mask(im, g, ox, oy, magenta, 1.2f);
    Mask o = dilate(t.mask, 3);
    paint_mask(im, o, ox, oy, [](float, float) { return rgb(0x1a0630); });
    const float y0 = static_cast<float>(oy + t.margin), y1 = y0 + t.ascent;
    paint_mask(im, t.mask, ox, oy, [&](float, float y) {
        const float k = std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f);
        // The colour jumps at half height on purpose of the shape's look: white to cyan above,
        // pink to violet below, which reads as a horizon mirrored in chrome.
        return k < 0.5f ? mix(rgb(0xfff6ff), rgb(0x7ef3ff), k * 2) : mix(rgb(0xff7ad8), rgb(0xb13cff), (k - 0.5f) * 2);
    });
}

// The loading screen's picture and the HUD's frame: dark bands at the top and bottom and a vignette
// at the sides; the centre, where the highway is, stays clear.
// A small caption whose left edge is at x, its capitals' middle at cy.
void caption_left(Image& im, const std::string& text, float x, float cy, float px, Col c) {
    // This mask serves only to measure the text. label centres what it draws, so half the width is
    // added: a caption 60 wide at x = 21 is centred on 51.
    TextMask t = text_mask(bold, text, px, 1.0f, 4);
    label(im, text, x + t.width / 2.0f, cy, px, c, darken(c, 0.25f), night, 2, 0.5f);
}

Image tesyu() {
    // 0.88 of 320 is 281.6, so the darkening at the sides keeps to the outer 38 pixels or so.
    constexpr float side_clear = 0.88f;  // of the half width
    Image im(640, 960);
    fill(im, [](float, float) { return -1.0f; }, [](float x, float y) {
        // The top band is darkest at y = 0 and gone at 150; the bottom one starts at 800 and is
        // darkest at 960. The cyan lines below are drawn at these same two heights.
        const float top = std::clamp(1.0f - y / 150.0f, 0.0f, 1.0f);
        const float bottom = std::clamp((y - 800) / 160.0f, 0.0f, 1.0f);
        // The vignette starts at zero a band in from each side, so that the middle is wholly clear
        // and drawing the frame costs only its border.
        const float side = std::pow(std::max(0.0f, std::fabs(x - 320) / 320.0f - side_clear) / (1 - side_clear), 2.0f);
        // The largest of the three is taken, not their sum, so that the corners, where two bands
        // meet, do not turn darker than either.
        const float a = std::clamp(std::max({top * 0.85f, bottom * 0.92f, side * 0.65f}), 0.0f, 1.0f);
        return with_alpha(mix(night, night2, y / 960), a);
    });
    for (float y : {150.0f, 800.0f}) {
        glow(im, [=](float x, float py) { return std::max(std::fabs(py - y) - 0.8f, std::fabs(x - 320) - 300); }, cyan, 8, 0.6f);
        fill_col(im, [=](float x, float py) { return std::max(std::fabs(py - y) - 0.8f, std::fabs(x - 320) - 300); }, with_alpha(lighten(cyan, 0.4f), 0.7f));
    }
    // The counters' captions, just above the misses (display y 400) and the hits (y 600) that the
    // HUD draws, in the frame's left band, clear of the highway.
    caption_left(im, "MISSES", 21, 388, 13, rgb(0xff9ab0));
    caption_left(im, "HITS", 21, 588, 13, rgb(0x9af0c0));
    // corner ornaments
    for (int side = 0; side < 2; ++side) {
        // The right side mirrors the left: x0 is 616 instead of 24, and dir turns the horizontal
        // stroke inward.
        const float x0 = side ? 640 - 24 : 24, dir = side ? -1 : 1;
        fill_col(im, [=](float x, float y) {
            return std::min(sd_segment(x, y, x0, 24, x0 + dir * 70, 24, 1.5f), sd_segment(x, y, x0, 24, x0, 110, 1.5f));
        }, with_alpha(magenta, 0.8f));
        fill_col(im, [=](float x, float y) {
            return std::min(sd_segment(x, y, x0, 936, x0 + dir * 70, 936, 1.5f), sd_segment(x, y, x0, 936, x0, 850, 1.5f));
        }, with_alpha(magenta, 0.8f));
    }
    return squash(im);
}

Image pause_back() {
    Image im(640, 960);
    // A veil over the whole screen, through which the stopped game still shows a little.
    fill_col(im, [](float, float) { return -1.0f; }, with_alpha(night, 0.72f));
    // The panel spans x from 50 to 590 and y from 290 to 890 before the halving, so the title at
    // 350 stands inside its upper part.
    auto panel = [](float x, float y) { return sd_round_rect(x, y, 320, 590, 270, 300, 28); };
    glow(im, panel, cyan, 16, 0.5f);
    fill(im, panel, [](float, float y) { return with_alpha(mix(rgb(0x221650), rgb(0x0c0824), (y - 290) / 600), 0.88f); });
    fill_col(im, [&](float x, float y) { return std::fabs(panel(x, y) + 1.5f) - 1.6f; }, with_alpha(lighten(cyan, 0.3f), 0.85f));
    title(im, "PAUSED", 320, 350, 56);
    return squash(im);
}

Image menu_backdrop() {
    Image im(640, 960);
    // The backdrop fills the whole picture, so it has to come first; the highway and the words are
    // laid over it.
    backdrop(im, 3u);
    highway_motif(im, 560, 960, 420);
    title(im, "TAVLORIN", 320, 170, 92);
    label(im, "FEEL THE BEAT", 320, 262, 26, rgb(0xbff6ff), cyan, night, 2, 0.5f);
    return im;
}

// A light panel over the backdrop, for the screens whose texts are dark (song list, settings).
Image light_panel_screen(const char* heading, uint32_t seed) {
    Image im(640, 960);
    backdrop(im, seed);
    // The panel starts at y = 80 and runs to the bottom of the picture, which leaves the strip
    // above it for the heading centred at 46.
    auto panel = [](float x, float y) { return sd_round_rect(x, y, 320, 520, 296, 440, 26); };
    shadow(im, panel, 0, 6, 14, 0.6f);
    glow(im, panel, cyan, 14, 0.45f);
    fill(im, panel, [](float x, float y) {
        const float n = fbm(x / 140.0f, y / 140.0f, 5u, 3);
        // The panel darkens slightly downward, and the noise adds faint clouds. The share of the
        // darker tone stays at about half, so dark text keeps its contrast.
        return mix(rgb(0xf3f0ff), rgb(0xd9d4f0), 0.3f * (y - 80) / 880 + 0.25f * n);
    });
    fill_col(im, [&](float x, float y) { return std::fabs(panel(x, y) + 1.5f) - 1.8f; }, rgb(0x8d7bd0));
    title(im, heading, 320, 46, 40);
    return im;
}

Image results_back() {
    Image im(640, 960);  // squashed to 640 x 480: the numbers stand at y = 174 of the overlay
    backdrop(im, 9u);
    highway_motif(im, 700, 960, 360);
    const char* captions[3] = {"SCORE", "HITS", "MISSES"};
    // The plates are 192 wide about these centres, from 22 to 214, 234 to 426 and 444 to 636, so
    // they do not touch. Their rows 322 to 410 become 161 to 205 after the halving, around the
    // numbers.
    const float cols[3] = {118, 330, 540};
    for (int k = 0; k < 3; ++k) {
        auto plate = [=](float x, float y) { return sd_round_rect(x, y, cols[k], 366, 96, 44, 16); };
        glow(im, plate, k == 2 ? magenta : cyan, 12, 0.5f);
        fill(im, plate, [](float, float y) { return mix(rgb(0xfaf8ff), rgb(0xd8d2f2), (y - 322) / 88); });
        fill_col(im, [&](float x, float y) { return std::fabs(plate(x, y) + 1.5f) - 1.6f; }, rgb(0x8d7bd0));
        label(im, captions[k], cols[k], 286, 26, white, rgb(0xc9f6ff), night, 2, 0.6f);
    }
    return squash(im);
}

}  // namespace

namespace {
std::string number_text(double v) {
    if (v == 0) return "0";  // no "-0" for an origin of 0
    char buf[64];
    // to_chars writes the shortest text that reads back as the same value, whatever the locale: 8
    // gives "8" and 0.5 gives "0.5". It adds no terminator, so the string is cut at the returned
    // end.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

std::string sprite_manifest() {
    std::string text = "; Every sprite: its sub-images (a horizontal strip in sprites/NAME.png), their size, the\n"
                       "; origin, and the collision box relative to the origin.\n";
    for (const art::ArtSprite& s : art::sprites) {
        // A sprite without its own mask collides with its whole picture. The box is measured from
        // the origin, so a 64 x 48 sprite with its origin at (32, 24) gets -32, -24, 32 and 24.
        double l = s.has_mask ? s.mask_left : -s.xorigin, t = s.has_mask ? s.mask_top : -s.yorigin;
        double r = s.has_mask ? s.mask_right : s.width - s.xorigin, b = s.has_mask ? s.mask_bottom : s.height - s.yorigin;
        text += std::string("\n[") + s.name + "]\n";
        text += "frames=" + std::to_string(s.frames) + "\nwidth=" + std::to_string(s.width) +
                "\nheight=" + std::to_string(s.height) + "\nxorigin=" + number_text(s.xorigin) +
                "\nyorigin=" + number_text(s.yorigin) + "\nmask_left=" + number_text(l) +
                "\nmask_top=" + number_text(t) + "\nmask_right=" + number_text(r) +
                "\nmask_bottom=" + number_text(b) + "\n";
    }
    return text;
}

// Builds the list of work; painting and writing happen when a job's function is called. The
// functions therefore hold their own copies of root and of the catalogue entry, and none refers to
// a local of this function.
std::vector<Job> art_jobs(const std::string& root) {
    std::vector<Job> jobs;
    jobs.push_back({"textures", 1.2, [root] {
                        // A lane's fret has an even number and its strip the odd one after it, so
                        // green uses 8 and 9. The gems from 16 and the lit frets from 21 are
                        // numbered in lane order instead.
                        const int lane_texture[5] = {8, 6, 4, 2, 0};  // green, red, yellow, blue, orange
                        for (int k = 0; k < 5; ++k) {
                            save(root + "/textures/" + std::to_string(lane_texture[k]) + ".png", ring_fret(lane_col[k]));
                            save(root + "/textures/" + std::to_string(16 + k) + ".png", note_gem(lane_col[k]));
                            save(root + "/textures/" + std::to_string(21 + k) + ".png", lit_fret(lane_col[k]));
                            save(root + "/textures/" + std::to_string(lane_texture[k] + 1) + ".png", sustain(lane_col[k]));
                        }
                        save(root + "/textures/10.png", tab_base());
                        save(root + "/textures/11.png", fire());
                        save(root + "/textures/12.png", soft_glow());
                        save(root + "/textures/13.png", chrome_rail());
                        save(root + "/textures/14.png", floor_tile());
                        save(root + "/textures/15.png", ribbon());
                        save(root + "/textures/26.png", far_lanes());
                        save(root + "/textures/30.png", open_bar());
                        save(root + "/textures/31.png", open_sustain());
                    }});
    // The manifest the game reads its sprites' sub-images, origins and collision boxes from.
    jobs.push_back({"sprite manifest", 0.1, [root] { out::write_file(root + "/sprites.ini", sprite_manifest()); }});
    // This map serves to check the names while the list is built, so a missing painter stops the
    // tool before any job from the list has run.
    const auto painters = sprite_painters();
    for (const art::ArtSprite& s : art::sprites) {
        if (!painters.count(s.name)) throw std::runtime_error(std::string("no painter for sprite ") + s.name);
        jobs.push_back({std::string("sprite ") + s.name, 0.2 + 0.05 * s.frames, [root, s] {
                            // Each job builds its own map, so jobs share no painter objects with
                            // one another.
                            const auto all = sprite_painters();
                            save(root + "/sprites/" + s.name + ".png", strip(s, all.at(s.name)));
                        }});
    }
    const std::map<std::string, std::function<Image()>> bgs = {
        {"tesyu", tesyu},
        {"pause_back", pause_back},
        {"background8", menu_backdrop},
        {"bisa", [] { return light_panel_screen("SONGS", 4u); }},
        {"bg_setting", [] { return light_panel_screen("SETTINGS", 6u); }},
        {"bg_results", results_back},
    };
    for (const art::ArtBackground& b : art::backgrounds) {
        auto it = bgs.find(b.name);
        // As with the sprites, a catalogue name without a painter is reported while the list is
        // built.
        if (it == bgs.end()) throw std::runtime_error(std::string("no painter for background ") + b.name);
        // Copied out of the map, which is gone by the time the job runs.
        auto paint = it->second;
        jobs.push_back({std::string("background ") + b.name, 1.0, [root, b, paint] {
                            Image im = paint();
                            // The catalogue's size has to match the finished picture, after any
                            // halving; a mismatch throws before a file is written.
                            if (im.w != b.width || im.h != b.height)
                                throw std::runtime_error(std::string("background ") + b.name + " drawn at the wrong size");
                            save(root + "/backgrounds/" + b.name + ".png", im);
                        }});
    }
    return jobs;
}

}  // namespace assetgen
