// A small raster library for the generated art: premultiplied float RGBA images, shapes drawn by
// signed distance (so every edge is anti-aliased), gradients, blur for glows, text masks from
// TrueType fonts, and the vertical squash that turns room-proportioned art into overlay art.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace img {

struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};
inline Col rgb(int hex, float a = 1.0f) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}
inline Col mix(Col x, Col y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Col with_alpha(Col c, float a) { return {c.r, c.g, c.b, a}; }
inline Col lighten(Col c, float t) { return mix(c, {1, 1, 1, c.a}, t); }
inline Col darken(Col c, float t) { return mix(c, {0, 0, 0, c.a}, t); }

struct Image {
    int w = 0, h = 0;
    std::vector<float> px;  // premultiplied r, g, b, a
    Image() = default;
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4, 0.0f) {}
    float* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
    const float* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }

    // Source-over with coverage.
    void blend(int x, int y, Col c, float cov) {
        if (x < 0 || y < 0 || x >= w || y >= h || cov <= 0) return;
        const float a = std::clamp(c.a * cov, 0.0f, 1.0f);
        float* p = at(x, y);
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
    // Additive light (colour and a little opacity added): glows, sparks.
    void add(int x, int y, Col c, float amount) {
        if (x < 0 || y < 0 || x >= w || y >= h || amount <= 0) return;
        float* p = at(x, y);
        const float a = c.a * amount;
        p[0] = std::min(1.0f, p[0] + c.r * a);
        p[1] = std::min(1.0f, p[1] + c.g * a);
        p[2] = std::min(1.0f, p[2] + c.b * a);
        p[3] = std::min(1.0f, p[3] + a);
    }
    // Draws `src` over this image with its top-left at (ox, oy).
    void draw(const Image& src, int ox, int oy, float opacity = 1.0f) {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                const int tx = x + ox, ty = y + oy;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                const float* s = src.at(x, y);
                float* p = at(tx, ty);
                const float a = s[3] * opacity;
                for (int k = 0; k < 3; ++k) p[k] = s[k] * opacity + p[k] * (1 - a);
                p[3] = a + p[3] * (1 - a);
            }
    }
    std::vector<uint8_t> rgba8() const {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            const float a = std::clamp(px[i * 4 + 3], 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k) {
                const float v = a > 1e-6f ? px[i * 4 + k] / a : 0.0f;
                out[i * 4 + k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            }
            out[i * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255.0f));
        }
        return out;
    }
};

// ---- signed distances (negative inside), in pixels -------------------------------------------
inline float len2(float x, float y) { return std::sqrt(x * x + y * y); }
inline float sd_circle(float x, float y, float cx, float cy, float r) { return len2(x - cx, y - cy) - r; }
inline float sd_ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // a good-enough ellipse distance: scaled circle distance times the smaller radius
    const float k = len2((x - cx) / rx, (y - cy) / ry);
    return (k - 1.0f) * std::min(rx, ry);
}
inline float sd_round_rect(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return len2(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
inline float sd_segment(float x, float y, float ax, float ay, float bx, float by, float half_width) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / std::max(1e-6f, dx * dx + dy * dy), 0.0f, 1.0f);
    return len2(px - dx * t, py - dy * t) - half_width;
}
struct Pt {
    float x, y;
};
inline float sd_polygon(float x, float y, const std::vector<Pt>& v) {
    float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const float wx = x - v[i].x, wy = y - v[i].y;
        const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        const float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = y >= v[i].y, c2 = y < v[j].y, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
inline std::vector<Pt> star_points(float cx, float cy, float r_out, float r_in, int points, float rot = -1.5707963f) {
    std::vector<Pt> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = rot + i * 3.14159265f / points;
        const float r = i % 2 == 0 ? r_out : r_in;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return v;
}
inline float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Fills where sdf(x, y) < 0 with paint(x, y), over the whole image (or a box).
template <class Sdf, class Paint>
void fill(Image& im, Sdf sdf, Paint paint, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = im.w;
    if (y1 < 0) y1 = im.h;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, im.w);
    y1 = std::min(y1, im.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float c = coverage(sdf(fx, fy));
            if (c > 0) im.blend(x, y, paint(fx, fy), c);
        }
}
template <class Sdf>
void fill_col(Image& im, Sdf sdf, Col c) {
    fill(im, sdf, [c](float, float) { return c; });
}

// A single-channel mask (coverage 0..1).
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask() = default;
    Mask(int w_, int h_) : w(w_), h(h_), v(static_cast<size_t>(w_) * h_, 0.0f) {}
    float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return v[static_cast<size_t>(y) * w + x];
    }
};
template <class Sdf>
Mask mask_of(int w, int h, Sdf sdf) {
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at(x, y) = coverage(sdf(x + 0.5f, y + 0.5f));
    return m;
}

// Three box blurs in each direction: close to a gaussian of the given radius.
inline void blur(Mask& m, int radius) {
    if (radius <= 0) return;
    std::vector<float> tmp(m.v.size());
    const int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < m.h; ++y) {
            float sum = 0;
            for (int x = -r; x <= r; ++x) sum += m.get(x, y);
            for (int x = 0; x < m.w; ++x) {
                tmp[static_cast<size_t>(y) * m.w + x] = sum / (2 * r + 1);
                sum += m.get(x + r + 1, y) - m.get(x - r, y);
            }
        }
        for (int x = 0; x < m.w; ++x) {
            float sum = 0;
            for (int y = -r; y <= r; ++y) sum += (y >= 0 && y < m.h) ? tmp[static_cast<size_t>(y) * m.w + x] : 0.0f;
            for (int y = 0; y < m.h; ++y) {
                m.at(x, y) = sum / (2 * r + 1);
                const int ya = y + r + 1, yb = y - r;
                sum += (ya < m.h ? tmp[static_cast<size_t>(ya) * m.w + x] : 0.0f) -
                       (yb >= 0 ? tmp[static_cast<size_t>(yb) * m.w + x] : 0.0f);
            }
        }
    }
}
// Grows a mask by `r` pixels (for outlines).
inline Mask dilate(const Mask& m, int r) {
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (dx * dx + dy * dy > r * r + r) continue;
                    best = std::max(best, m.get(x + dx, y + dy));
                }
            out.at(x, y) = best;
        }
    return out;
}
// Paints through a mask placed at (ox, oy).
template <class Paint>
void paint_mask(Image& im, const Mask& m, int ox, int oy, Paint paint, float opacity = 1.0f) {
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const float c = m.v[static_cast<size_t>(y) * m.w + x] * opacity;
            if (c > 0.0005f) im.blend(x + ox, y + oy, paint(float(x + ox) + 0.5f, float(y + oy) + 0.5f), c);
        }
}
inline void glow_mask(Image& im, const Mask& m, int ox, int oy, Col c, float amount) {
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const float v = m.v[static_cast<size_t>(y) * m.w + x];
            if (v > 0.0005f) im.add(x + ox, y + oy, c, v * amount);
        }
}
// A soft glow around a shape: the shape's coverage blurred and added as light.
template <class Sdf>
void glow(Image& im, Sdf sdf, Col c, int radius, float amount) {
    Mask m = mask_of(im.w, im.h, sdf);
    blur(m, radius);
    glow_mask(im, m, 0, 0, c, amount);
}
// A soft shadow under a shape, offset.
template <class Sdf>
void shadow(Image& im, Sdf sdf, int dx, int dy, int radius, float opacity) {
    Mask m = mask_of(im.w, im.h, [&](float x, float y) { return sdf(x - dx, y - dy); });
    blur(m, radius);
    paint_mask(im, m, 0, 0, [](float, float) { return Col{0, 0, 0, 1}; }, opacity);
}

// Halves the height (pairs of rows averaged): art drawn at room proportions becomes overlay art.
inline Image squash(const Image& src) {
    Image out(src.w, src.h / 2);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            for (int k = 0; k < 4; ++k) out.at(x, y)[k] = 0.5f * (src.at(x, 2 * y)[k] + src.at(x, 2 * y + 1)[k]);
    return out;
}

// ---- noise --------------------------------------------------------------------------------------
inline float hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / 16777215.0f;
}
// Value noise on a lattice; `period_x` > 0 makes it tile along x.
inline float value_noise(float x, float y, uint32_t seed, int period_x = 0) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    auto wrap = [&](int v) { return period_x > 0 ? ((v % period_x) + period_x) % period_x : v; };
    const float a = hash2(wrap(xi), yi, seed), b = hash2(wrap(xi + 1), yi, seed);
    const float c = hash2(wrap(xi), yi + 1, seed), d = hash2(wrap(xi + 1), yi + 1, seed);
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}
inline float fbm(float x, float y, uint32_t seed, int octaves = 4, int period_x = 0) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(x, y, seed + o * 17u, period_x);
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        period_x *= 2;
    }
    return sum / norm;
}

// ---- text ---------------------------------------------------------------------------------------
// A line of text rendered to a coverage mask with a margin; `yscale` < 1 squashes it vertically.
struct TextMask {
    Mask mask;
    int margin = 0;
    float width = 0;     // advance width of the text
    float ascent = 0;    // baseline below the mask's top, without the margin
    float height = 0;    // ascent + descent
};
TextMask text_mask(const std::string& ttf, const std::string& text, float pixel_size, float yscale, int margin);

// The directory of the TrueType fonts.
const std::string& font_dir();

}  // namespace img
