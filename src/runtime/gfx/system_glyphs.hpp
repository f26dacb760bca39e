// Characters the game's own glyph atlases lack (accents, Greek, Cyrillic, CJK, ...), drawn from
// another source into one atlas of their own, kept for the rest of the run: on a desktop the
// system's fonts (found with fontconfig, rasterised by FreeType); where there is no FreeType (the
// page) the atlas the asset generator rasterised from the same font at the game fonts' sizes
// (DATA/fonts/fallback.txt and .png). A character neither has is drawn as a box, never as '?'.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "runtime/gfx/font_atlas.hpp"
#include "runtime/gfx/image.hpp"

namespace rt::gfx {

// The pre-rasterised atlas's description: `fallback ATLAS_W ATLAS_H`, then for each size a line
// `size PIXEL_SIZE SCALE_PER_MILLE` (the font's vertical scale, 1000 upright) followed by one line
// `CODEPOINT X Y W H LEFT TOP ADVANCE` per character: its rectangle in the atlas image, and where
// it goes from the pen on the baseline (TOP upward), as FreeType places it.
struct BakedGlyph {
    int x = 0, y = 0, w = 0, h = 0, left = 0, top = 0, advance = 0;
};
struct BakedGlyphs {
    int atlas_w = 0, atlas_h = 0;
    std::map<std::tuple<int, int, char32_t>, BakedGlyph> glyphs;  // by (pixel size, scale per mille, code point)
};
// Reads a description. A bad header gives false and a message; bad lines (and rectangles outside
// the atlas) are skipped, counted in the message, and the rest is kept.
bool parse_baked_glyphs(const std::string& text, BakedGlyphs& out, std::string& message);

// A font's vertical scale as the atlas's sizes name it.
inline int scale_per_mille(double vertical_scale) { return static_cast<int>(vertical_scale * 1000 + 0.5); }

class SystemGlyphs {
public:
    // True where the system's fonts are the source (FreeType built in); false where the
    // pre-rasterised atlas is.
    static bool uses_system_fonts();

    // `baked_path`: the pre-rasterised atlas without its extension (DATA/fonts/fallback), read
    // when the first character is asked for; "" for none (boxes only, where there is no FreeType).
    // `system_fonts` false leaves the system's fonts out even where FreeType is built in (to
    // compare the two sources).
    explicit SystemGlyphs(std::string baked_path = "", bool system_fonts = true);
    ~SystemGlyphs();
    SystemGlyphs(const SystemGlyphs&) = delete;
    SystemGlyphs& operator=(const SystemGlyphs&) = delete;

    // The glyph of a code point for a font of `pixel_size` (squashed by `vertical_scale`) whose
    // line's ascent is `ascent`, placed as the game's own glyphs are (from the pen at the line's
    // top-left), in this atlas.
    const Glyph& glyph(char32_t cp, int pixel_size, int ascent, double vertical_scale = 1.0);
    // The font file a code point is drawn from at that size ("" for the box or the baked atlas).
    std::string font_file_of(char32_t cp, int pixel_size);

    const Image& atlas() const { return atlas_; }
    // Set when glyphs were added since the last clear_changed(): the texture must be updated.
    bool changed() const { return changed_; }
    void clear_changed() { changed_ = false; }
    // Why the pre-rasterised atlas could not be read ("" when it was, or was not needed yet).
    const std::string& baked_problem() const { return baked_problem_; }

    static constexpr int atlas_size = 1024;

private:
    struct Source;
    enum class Baked { found, absent, coming };
    Glyph place(int w, int h, const std::uint8_t* coverage, int pitch, int step = 1);
    Glyph box(int pixel_size, int ascent);
    Baked from_baked(char32_t cp, int pixel_size, int ascent, double vertical_scale, Glyph& g);
    void read_baked();

    std::unique_ptr<Source> source_;
    std::map<std::tuple<char32_t, int, int>, Glyph> glyphs_;  // by (code point, pixel size, scale per mille)
    Image atlas_;
    int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    bool changed_ = false;
    bool full_warned_ = false;

    bool system_fonts_ = true;
    std::string baked_path_;
    enum class BakedState { unread, coming, read } baked_state_ = BakedState::unread;
    // Boxes shown while the page still fetches the atlas; not kept as the characters' glyphs.
    std::map<std::tuple<char32_t, int, int>, Glyph> boxes_meanwhile_;
    BakedGlyphs baked_;
    Image baked_image_;
    std::string baked_problem_;
};

}  // namespace rt::gfx
