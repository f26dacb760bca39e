// Glyph atlases: reading a font's description (DATA/fonts/NAME.txt) and laying text out with it.
//
// The description's first line is `font PIXEL_SIZE LINE_HEIGHT ASCENT ATLAS_W ATLAS_H`, then one
// `glyph CODEPOINT X Y W H XOFF YOFF ADVANCE` line per glyph: the glyph's rectangle in the atlas
// image and where it goes relative to the pen, whose position is the top-left of the line.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/gfx/renderer.hpp"

namespace rt::gfx {

struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas, pixels
    int xoff = 0, yoff = 0;          // from the pen
    int advance = 0;
    bool box = false;  // a stand-in for a character no source has
};

struct FontMetrics {
    int pixel_size = 16;
    int line_height = 16;
    int ascent = 13;
    int atlas_w = 0, atlas_h = 0;  // 0: no atlas, nothing is drawn
    std::unordered_map<char32_t, Glyph> glyphs;

    // Where the font lacks a character, a renderer may draw it from another source (the system's
    // fonts, in an atlas of their own): that source's glyph, or null.
    std::function<const Glyph*(char32_t)> extra;

    // The glyph drawn for a code point: its own, else the extra source's, else '?', else none (an
    // empty advance-only glyph).
    const Glyph* find(char32_t cp) const;
    bool has_own(char32_t cp) const { return glyphs.count(cp) > 0; }
    // How far the pen moves over a code point that has no glyph of its own nor a '?'.
    int missing_advance() const { return pixel_size / 2 > 0 ? pixel_size / 2 : 1; }
};

// Metrics that draw nothing but still advance the pen, for a font whose files are missing or bad.
FontMetrics fallback_font_metrics(int pixel_size);

// Reads a description. A bad header gives false, `out` = fallback_font_metrics(fallback_pixel_size)
// and a message; bad glyph lines are skipped, counted in the message, and the rest is kept.
bool parse_font_metrics(std::string_view text, int fallback_pixel_size, FontMetrics& out, std::string& message);

// Code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string decode_utf8(std::string_view text);

// The width of the widest line ('\n' separates lines).
double text_width(const FontMetrics& font, std::string_view utf8);

struct PlacedGlyph {
    double x, y;  // top-left on the screen
    const Glyph* glyph;
    bool extra = false;  // from the font's extra source, not its own atlas
};

// Where each visible glyph goes for text placed at (x, y) by its top-left, top-centre or top-right.
std::vector<PlacedGlyph> layout_text(const FontMetrics& font, double x, double y, HAlign align, std::string_view utf8);

}  // namespace rt::gfx
