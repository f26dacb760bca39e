// Characters the game's own glyph atlases lack (accents, Greek, Cyrillic, CJK, ...), drawn from the
// system's fonts: found with fontconfig, rasterised by FreeType into one atlas of their own, kept
// for the rest of the run. A character no font has is drawn as a box, never as '?'.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "runtime/gfx/font_atlas.hpp"
#include "runtime/gfx/image.hpp"

namespace rt::gfx {

class SystemGlyphs {
public:
    // Without FreeType (the page) there is no such source: available() is false.
    static bool available();

    SystemGlyphs();
    ~SystemGlyphs();
    SystemGlyphs(const SystemGlyphs&) = delete;
    SystemGlyphs& operator=(const SystemGlyphs&) = delete;

    // The glyph of a code point for a font of `pixel_size` whose line's ascent is `ascent`, placed
    // as the game's own glyphs are (from the pen at the line's top-left), in this atlas.
    const Glyph& glyph(char32_t cp, int pixel_size, int ascent);
    // The font file a code point is drawn from at that size ("" for the box).
    std::string font_file_of(char32_t cp, int pixel_size);

    const Image& atlas() const { return atlas_; }
    // Set when glyphs were added since the last clear_changed(): the texture must be updated.
    bool changed() const { return changed_; }
    void clear_changed() { changed_ = false; }

    static constexpr int atlas_size = 1024;

private:
    struct Source;
    Glyph place(int w, int h, const std::uint8_t* coverage, int pitch);
    Glyph box(int pixel_size, int ascent);

    std::unique_ptr<Source> source_;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;
    std::map<std::pair<char32_t, int>, std::string> files_;
    Image atlas_;
    int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    bool changed_ = false;
    bool full_warned_ = false;
};

}  // namespace rt::gfx
