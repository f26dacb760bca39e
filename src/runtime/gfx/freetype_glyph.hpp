// One character rasterised by FreeType at a game font's size, shared by the desktop's system-font
// glyphs and the asset generator's pre-rasterised atlas for the page, so that both draw a
// character the same size and in the same place. Include only where FreeType is built in.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace rt::gfx {

struct RasterGlyph {
    int w = 0, h = 0, pitch = 0;
    const unsigned char* coverage = nullptr;  // grey, owned by the face's glyph slot until its next load
    int left = 0;  // from the pen to the bitmap's left column
    int top = 0;   // from the baseline up to the bitmap's top row
    int advance = 0;
};

// Sized as the game's own atlases are: the face's ascent to descent spans `pixel_size` rows (not
// its em square, which is smaller in the game's fonts), squashed by `vertical_scale` for the fonts
// that the stretched 640 x 480 overlay draws, which are baked at half height to look upright.
inline bool rasterise_glyph(FT_Face face, char32_t cp, int pixel_size, double vertical_scale, RasterGlyph& out) {
    if (!face || pixel_size < 1 || !(vertical_scale > 0) || !FT_IS_SCALABLE(face)) return false;
    const double span = static_cast<double>(face->ascender) - static_cast<double>(face->descender);
    const double em_px = span > 0 ? pixel_size * static_cast<double>(face->units_per_EM) / span : pixel_size;
    const auto w = static_cast<FT_F26Dot6>(std::lround(em_px * 64));
    const auto h = static_cast<FT_F26Dot6>(std::lround(em_px * vertical_scale * 64));
    if (w < 64 || h < 32) return false;
    if (FT_Set_Char_Size(face, w, h, 72, 72) != 0) return false;
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.rows > 0) return false;
    out.w = static_cast<int>(slot->bitmap.width);
    out.h = static_cast<int>(slot->bitmap.rows);
    out.pitch = slot->bitmap.pitch;
    out.coverage = slot->bitmap.buffer;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    return true;
}

}  // namespace rt::gfx
