// The system's fonts for what the game's glyph atlases lack: fontconfig finds a font that has the
// character, FreeType rasterises it at the game font's size into a shared atlas.
#include "runtime/gfx/system_glyphs.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#if defined(TAVLORIN_HAVE_FREETYPE)
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace rt::gfx {

#if defined(TAVLORIN_HAVE_FREETYPE)
struct SystemGlyphs::Source {
    FT_Library ft = nullptr;
    FcConfig* config = nullptr;
    std::map<std::string, FT_Face> faces;  // by file; null where the file cannot be opened
    std::map<char32_t, std::string> file_of;  // the font fontconfig chose for each character

    Source() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
        config = FcInitLoadConfigAndFonts();
    }
    ~Source() {
        for (auto& [file, face] : faces)
            if (face) FT_Done_Face(face);
        if (ft) FT_Done_FreeType(ft);
        if (config) FcConfigDestroy(config);
    }
    FT_Face face(const std::string& file) {
        auto it = faces.find(file);
        if (it != faces.end()) return it->second;
        FT_Face f = nullptr;
        if (!ft || FT_New_Face(ft, file.c_str(), 0, &f) != 0) f = nullptr;
        return faces.emplace(file, f).first->second;
    }
    // The sans-serif font that has the character (DejaVu where it does, as the game's own fonts
    // are; Noto CJK for Chinese, Japanese and Korean where it is installed), or "".
    std::string find(char32_t cp) {
        auto it = file_of.find(cp);
        if (it != file_of.end()) return it->second;
        std::string file;
        if (config) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
            FcCharSet* chars = FcCharSetCreate();
            FcCharSetAddChar(chars, static_cast<FcChar32>(cp));
            FcPatternAddCharSet(pattern, FC_CHARSET, chars);
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
            for (int i = 0; set && i < set->nfont && file.empty(); ++i) {
                FcCharSet* has = nullptr;
                FcChar8* path = nullptr;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
                    FcCharSetHasChar(has, static_cast<FcChar32>(cp)) &&
                    FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch) {
                    const std::string p = reinterpret_cast<const char*>(path);
                    FT_Face f = face(p);
                    if (f && FT_Get_Char_Index(f, cp) != 0) file = p;
                }
            }
            if (set) FcFontSetDestroy(set);
            FcCharSetDestroy(chars);
            FcPatternDestroy(pattern);
        }
        return file_of.emplace(cp, file).first->second;
    }
};

bool SystemGlyphs::available() { return true; }
#else
struct SystemGlyphs::Source {
    std::string find(char32_t) { return ""; }
};
bool SystemGlyphs::available() { return false; }
#endif

SystemGlyphs::SystemGlyphs() : source_(std::make_unique<Source>()) {
    atlas_.width = atlas_.height = atlas_size;
    atlas_.source_channels = 4;
    atlas_.rgba.assign(static_cast<size_t>(atlas_size) * atlas_size * 4, 0);
    for (size_t i = 0; i < atlas_.rgba.size(); i += 4) atlas_.rgba[i] = atlas_.rgba[i + 1] = atlas_.rgba[i + 2] = 255;
}

SystemGlyphs::~SystemGlyphs() = default;

// Shelf packing with a texel of space around each glyph, white with the coverage as alpha.
Glyph SystemGlyphs::place(int w, int h, const std::uint8_t* coverage, int pitch) {
    Glyph g;
    g.w = w;
    g.h = h;
    if (w <= 0 || h <= 0) return g;
    if (shelf_x_ + w + 1 > atlas_size) {
        shelf_x_ = 1;
        shelf_y_ += shelf_h_ + 1;
        shelf_h_ = 0;
    }
    if (shelf_y_ + h + 1 > atlas_size || w + 2 > atlas_size) {
        // A run that shows thousands of characters the game lacks: the rest are left undrawn.
        if (!full_warned_) std::fprintf(stderr, "tavlorin: the atlas of the system fonts' characters is full\n");
        full_warned_ = true;
        g.w = g.h = 0;
        return g;
    }
    g.x = shelf_x_;
    g.y = shelf_y_;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            atlas_.rgba[(static_cast<size_t>(g.y + row) * atlas_size + static_cast<size_t>(g.x + col)) * 4 + 3] =
                coverage[static_cast<size_t>(row) * static_cast<size_t>(pitch) + static_cast<size_t>(col)];
    shelf_x_ += w + 1;
    shelf_h_ = std::max(shelf_h_, h);
    changed_ = true;
    return g;
}

// A hollow box the size of a capital letter, for a character no installed font has.
Glyph SystemGlyphs::box(int pixel_size, int ascent) {
    const int w = std::max(4, pixel_size * 6 / 10), h = std::max(5, ascent * 8 / 10);
    const int line = std::max(1, pixel_size / 14);
    std::vector<std::uint8_t> c(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < line || y < line || x >= w - line || y >= h - line) c[static_cast<size_t>(y * w + x)] = 255;
    Glyph g = place(w, h, c.data(), w);
    g.xoff = std::max(1, pixel_size / 12);
    g.yoff = ascent - h;
    g.advance = w + 2 * g.xoff;
    return g;
}

std::string SystemGlyphs::font_file_of(char32_t cp, int) { return source_->find(cp); }

const Glyph& SystemGlyphs::glyph(char32_t cp, int pixel_size, int ascent) {
    const auto key = std::make_pair(cp, pixel_size);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    bool done = false;
#if defined(TAVLORIN_HAVE_FREETYPE)
    const std::string file = source_->find(cp);
    FT_Face face = file.empty() ? nullptr : source_->face(file);
    if (face && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, pixel_size))) == 0 &&
        FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& b = face->glyph->bitmap;
        g = place(static_cast<int>(b.width), static_cast<int>(b.rows), b.buffer, b.pitch);
        g.xoff = face->glyph->bitmap_left;
        g.yoff = ascent - face->glyph->bitmap_top;
        g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        done = true;
    }
#endif
    if (!done) g = box(pixel_size, ascent);
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace rt::gfx
