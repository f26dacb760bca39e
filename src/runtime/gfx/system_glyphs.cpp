// What the game's glyph atlases lack: on a desktop fontconfig finds a system font that has the
// character and FreeType rasterises it at the game font's size; elsewhere the asset generator's
// pre-rasterised atlas gives it. Either way it is copied into one shared atlas.
#include "runtime/gfx/system_glyphs.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "runtime/storage/storage.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#if defined(TAVLORIN_HAVE_FREETYPE)
#include <fontconfig/fontconfig.h>

#include "runtime/gfx/freetype_glyph.hpp"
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

bool SystemGlyphs::uses_system_fonts() { return true; }
#else
struct SystemGlyphs::Source {
    std::string find(char32_t) { return ""; }
};
bool SystemGlyphs::uses_system_fonts() { return false; }
#endif

namespace {

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool whole_number(std::string_view word, long long lo, long long hi, int& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool parse_baked_glyphs(const std::string& text, BakedGlyphs& out, std::string& message) {
    out = BakedGlyphs{};
    message.clear();
    std::vector<std::string_view> lines;
    const std::string_view all(text);
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t nl = all.find('\n', start);
        if (nl == std::string_view::npos) nl = all.size();
        lines.push_back(all.substr(start, nl - start));
        start = nl + 1;
    }
    std::size_t n = 0;
    while (n < lines.size() && words_of(lines[n]).empty()) ++n;
    const auto header = n < lines.size() ? words_of(lines[n]) : std::vector<std::string_view>{};
    if (header.size() != 3 || header[0] != "fallback" || !whole_number(header[1], 1, 16384, out.atlas_w) ||
        !whole_number(header[2], 1, 16384, out.atlas_h)) {
        message = "line " + std::to_string(n + 1) + ": expected `fallback ATLAS_W ATLAS_H`";
        out = BakedGlyphs{};
        return false;
    }
    int skipped = 0;
    std::size_t first_bad = 0;
    std::optional<std::pair<int, int>> size;  // the section's pixel size and scale
    for (std::size_t i = n + 1; i < lines.size(); ++i) {
        const auto w = words_of(lines[i]);
        if (w.empty()) continue;
        bool ok = false;
        if (w[0] == "size") {
            int px = 0, scale = 0;
            ok = w.size() == 3 && whole_number(w[1], 1, 1024, px) && whole_number(w[2], 1, 1000, scale);
            if (ok) size = std::make_pair(px, scale);
            else size.reset();  // its glyphs would land under the wrong size
        } else if (size) {
            BakedGlyph g;
            int cp = 0;
            ok = w.size() == 8 && whole_number(w[0], 0, 0x10FFFF, cp) && whole_number(w[1], 0, out.atlas_w, g.x) &&
                 whole_number(w[2], 0, out.atlas_h, g.y) && whole_number(w[3], 0, out.atlas_w, g.w) &&
                 whole_number(w[4], 0, out.atlas_h, g.h) && whole_number(w[5], -4096, 4096, g.left) &&
                 whole_number(w[6], -4096, 4096, g.top) && whole_number(w[7], -4096, 4096, g.advance) &&
                 g.x + g.w <= out.atlas_w && g.y + g.h <= out.atlas_h;
            if (ok) out.glyphs[{size->first, size->second, static_cast<char32_t>(cp)}] = g;
        }
        if (!ok && skipped++ == 0) first_bad = i + 1;
    }
    if (skipped > 0)
        message = std::to_string(skipped) + " bad line" + (skipped == 1 ? "" : "s") + " skipped (the first: line " +
                  std::to_string(first_bad) + ")";
    return true;
}

SystemGlyphs::SystemGlyphs(std::string baked_path, bool system_fonts)
    : source_(std::make_unique<Source>()), system_fonts_(system_fonts), baked_path_(std::move(baked_path)) {
    atlas_.width = atlas_.height = atlas_size;
    atlas_.source_channels = 4;
    atlas_.rgba.assign(static_cast<size_t>(atlas_size) * atlas_size * 4, 0);
    for (size_t i = 0; i < atlas_.rgba.size(); i += 4) atlas_.rgba[i] = atlas_.rgba[i + 1] = atlas_.rgba[i + 2] = 255;
}

SystemGlyphs::~SystemGlyphs() = default;

// Shelf packing with a texel of space around each glyph, white with the coverage as alpha;
// `step` is the distance between a row's coverage values (4 where they are one channel of RGBA).
Glyph SystemGlyphs::place(int w, int h, const std::uint8_t* coverage, int pitch, int step) {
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
                coverage[static_cast<size_t>(row) * static_cast<size_t>(pitch) + static_cast<size_t>(col * step)];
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
    g.box = true;
    return g;
}

// The pre-rasterised atlas, read once on the first character asked for: a page that shows only
// ASCII never fetches or decodes it. The page fetches it then (web/pre.js), and until it is here
// such characters show as boxes.
void SystemGlyphs::read_baked() {
#if defined(__EMSCRIPTEN__)
    // 0: being fetched; 1: in the file system; 2: it cannot come (then it is read as it is, which
    // tells why).
    const int fetched = EM_ASM_INT({ return Module.tavlorinFallbackGlyphs ? Module.tavlorinFallbackGlyphs() : 2; });
    if (fetched == 0) {
        baked_state_ = BakedState::coming;
        return;
    }
#endif
    baked_state_ = BakedState::read;
    std::string why;
    const std::string txt_path = baked_path_ + ".txt", png_path = baked_path_ + ".png";
    std::optional<std::string> text = read_whole_file(txt_path, max_ini_file_bytes, &why);
    if (!text) {
        baked_problem_ = "cannot read " + txt_path + " (" + why + ")";
    } else if (!parse_baked_glyphs(*text, baked_, why)) {
        baked_problem_ = txt_path + ": " + why;
    } else if (!load_image(png_path, baked_image_, why)) {
        baked_problem_ = why;
    } else if (baked_image_.width < baked_.atlas_w || baked_image_.height < baked_.atlas_h) {
        baked_problem_ = png_path + " is smaller than its description says";
    } else if (!why.empty()) {
        std::fprintf(stderr, "tavlorin: %s: %s\n", txt_path.c_str(), why.c_str());
    }
    if (!baked_problem_.empty()) {
        baked_ = BakedGlyphs{};
        baked_image_ = Image{};
        std::fprintf(stderr, "tavlorin: %s; characters beyond the game's fonts are drawn as boxes\n", baked_problem_.c_str());
    }
}

SystemGlyphs::Baked SystemGlyphs::from_baked(char32_t cp, int pixel_size, int ascent, double vertical_scale, Glyph& g) {
    if (baked_path_.empty()) return Baked::absent;
    if (baked_state_ != BakedState::read) read_baked();
    if (baked_state_ == BakedState::coming) return Baked::coming;
    auto it = baked_.glyphs.find({pixel_size, scale_per_mille(vertical_scale), cp});
    if (it == baked_.glyphs.end()) return Baked::absent;
    const BakedGlyph& b = it->second;
    // A grey image keeps the coverage in its grey channel; one with alpha, in its alpha.
    const int channel = baked_image_.source_channels == 2 || baked_image_.source_channels == 4 ? 3 : 0;
    const std::uint8_t* first = baked_image_.rgba.data() +
                                (static_cast<size_t>(b.y) * static_cast<size_t>(baked_image_.width) + static_cast<size_t>(b.x)) * 4 +
                                channel;
    g = place(b.w, b.h, first, baked_image_.width * 4, 4);
    g.xoff = b.left;
    g.yoff = ascent - b.top;
    g.advance = b.advance;
    return Baked::found;
}

std::string SystemGlyphs::font_file_of(char32_t cp, int) { return source_->find(cp); }

const Glyph& SystemGlyphs::glyph(char32_t cp, int pixel_size, int ascent, double vertical_scale) {
    const auto key = std::make_tuple(cp, pixel_size, scale_per_mille(vertical_scale));
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    bool done = false;
#if defined(TAVLORIN_HAVE_FREETYPE)
    const std::string file = system_fonts_ ? source_->find(cp) : std::string();
    FT_Face face = file.empty() ? nullptr : source_->face(file);
    RasterGlyph r;
    if (rasterise_glyph(face, cp, pixel_size, vertical_scale, r) && r.pitch >= 0) {
        g = place(r.w, r.h, r.coverage, r.pitch);
        g.xoff = r.left;
        g.yoff = ascent - r.top;
        g.advance = r.advance;
        done = true;
    }
#else
    (void)system_fonts_;
#endif
    if (!done) {
        switch (from_baked(cp, pixel_size, ascent, vertical_scale, g)) {
        case Baked::found:
            break;
        case Baked::absent:
            g = box(pixel_size, ascent);
            break;
        case Baked::coming: {
            auto meanwhile = boxes_meanwhile_.find(key);
            if (meanwhile == boxes_meanwhile_.end()) meanwhile = boxes_meanwhile_.emplace(key, box(pixel_size, ascent)).first;
            return meanwhile->second;
        }
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace rt::gfx
