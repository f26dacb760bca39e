// TrueType text for the generator: glyph atlases for the game's fonts (DATA/fonts/NAME.png + .txt),
// the atlas of the characters beyond them for builds without the system's fonts (the page), and
// text masks for the labels drawn into buttons and other art.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "game/core/art.hpp"
#if defined(TAVLORIN_HAVE_FREETYPE)
#include "runtime/gfx/freetype_glyph.hpp"
#include "runtime/gfx/system_glyphs.hpp"
#endif
#include "image.hpp"
#include "jobs.hpp"
#include "output.hpp"

namespace img {

// Callers add "/" and a file name to this path, so it carries no trailing slash. The static string
// lives for the whole run, which keeps the returned reference valid.
const std::string& font_dir() {
    static const std::string dir = "/usr/share/fonts/truetype/dejavu";
    return dir;
}

namespace {

// `info` keeps a pointer into the buffer of `bytes`, so the two must live together and `bytes`
// must not change after stbtt_InitFont. The cache holds each Font behind a unique_ptr, so it stays
// at one address.
struct Font {
    std::string bytes;
    stbtt_fontinfo info;
};

// Fonts are read once and shared; stb_truetype only reads them, so sharing across threads is safe.
const Font& load_font(const std::string& ttf) {
    // The lock covers the lookup and the load together, so two jobs asking for the same font read
    // it once: the second waits and then finds it in the cache.
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<Font>> cache;
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(ttf);
    if (it != cache.end()) return *it->second;
    const std::string path = font_dir() + "/" + ttf;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the font " + path + " (install fonts-dejavu-core)");
    std::ostringstream ss;
    ss << in.rdbuf();
    auto f = std::make_unique<Font>();
    f->bytes = ss.str();
    // Both failures throw before the cache is filled, so a font that could not be loaded is tried
    // again on the next call. Offset 0 takes the font at the start of the file.
    if (!stbtt_InitFont(&f->info, reinterpret_cast<const unsigned char*>(f->bytes.data()), 0))
        throw std::runtime_error("not a TrueType font: " + path);
    // The reference is taken before the move empties `f`. It stays valid because later insertions
    // in the map do not move the Font on the heap.
    const Font& ref = *f;
    cache[ttf] = std::move(f);
    return ref;
}

}  // namespace

// Works in two passes: the first adds up advances and kerning to size the mask, the second walks
// the same pen positions and draws. Throws when the font cannot be loaded.
TextMask text_mask(const std::string& ttf, const std::string& text, float pixel_size, float yscale, int margin) {
    const Font& f = load_font(ttf);
    // The scale makes ascent to descent span `pixel_size`, and `yscale` touches only the vertical.
    // At size 40 and yscale 0.5 the height comes to 20 while the advances stay those of size 40.
    const float sx = stbtt_ScaleForPixelHeight(&f.info, pixel_size), sy = sx * yscale;
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    TextMask t;
    t.margin = margin;
    t.ascent = ascent * sy;
    // `descent` is negative below the baseline, so subtracting it adds its depth.
    t.height = (ascent - descent) * sy;
    float pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&f.info, text[i], &adv, &lsb);
        pen += adv * sx;
        if (i + 1 < text.size()) pen += stbtt_GetCodepointKernAdvance(&f.info, text[i], text[i + 1]) * sx;
    }
    t.width = pen;
    // Two spare pixels take up the rounding of glyph positions. A width of 30.2 with margin 4
    // gives 31 + 8 + 2 = 41 pixels; an empty text still gets a mask 10 wide.
    t.mask = Mask(static_cast<int>(std::ceil(pen)) + 2 * margin + 2, static_cast<int>(std::ceil(t.height)) + 2 * margin + 2);
    pen = 0;
    std::vector<unsigned char> buf;
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        int x0, y0, x1, y1;
        // The pen's fraction goes to the rasteriser and its whole part to `ox`: at 12.3 the glyph
        // is drawn shifted by 0.3 and placed from pixel 12. The box and the bitmap must get the
        // same shift, or the bitmap would not fit its buffer.
        const float shift = pen - std::floor(pen);
        stbtt_GetCodepointBitmapBoxSubpixel(&f.info, cp, sx, sy, shift, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A space has an empty box and draws nothing, but the pen still advances below.
        if (w > 0 && h > 0) {
            buf.assign(static_cast<size_t>(w) * h, 0);
            stbtt_MakeCodepointBitmapSubpixel(&f.info, buf.data(), w, h, w, sx, sy, shift, 0, cp);
            // `x0` and `y0` are relative to the pen on the baseline, and `y0` is negative for what
            // rises above it. The rounded ascent therefore puts the baseline on a whole row.
            const int ox = margin + static_cast<int>(std::floor(pen)) + x0;
            const int oy = margin + static_cast<int>(std::lround(t.ascent)) + y0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int tx = ox + x, ty = oy + y;
                    // A glyph can reach beyond its advance, so with a small margin some of its
                    // pixels may fall outside the mask; those are dropped.
                    if (tx < 0 || ty < 0 || tx >= t.mask.w || ty >= t.mask.h) continue;
                    float& m = t.mask.at(tx, ty);
                    // Coverage is added and capped at 1, so where two neighbouring glyphs share a
                    // pixel the later one does not erase the earlier.
                    m = std::min(1.0f, m + buf[static_cast<size_t>(y) * w + x] / 255.0f);
                }
        }
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
        pen += adv * sx;
        if (i + 1 < text.size()) pen += stbtt_GetCodepointKernAdvance(&f.info, text[i], text[i + 1]) * sx;
    }
    return t;
}

}  // namespace img

namespace assetgen {

namespace {

// Bakes ASCII 32..126 into an atlas: white glyphs, coverage in alpha. The description places each
// glyph from the pen at the text's top-left (its y offset includes the ascent).
void bake(const std::string& root, const art::ArtFont& font) {
    const img::Font& f = img::load_font(font.ttf);
    const float sx = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(font.pixel_size));
    const float sy = sx * static_cast<float>(font.vertical_scale);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    // The ascent is rounded once and used both in the header and in each glyph's y offset, which
    // keeps the two in step.
    const int ascent_px = static_cast<int>(std::lround(ascent * sy));
    const int line_px = static_cast<int>(std::lround((ascent - descent + gap) * sy));

    struct G {
        int cp, x0, y0, w, h, adv, ax = 0, ay = 0;
        std::vector<unsigned char> bits;
    };
    std::vector<G> glyphs;
    for (int cp = 32; cp <= 126; ++cp) {
        G g;
        g.cp = cp;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&f.info, cp, sx, sy, &x0, &y0, &x1, &y1);
        g.x0 = x0;
        g.y0 = y0;
        // A glyph without an outline, such as the space, gets size 0 but keeps its entry, because
        // the text still needs its advance.
        g.w = std::max(0, x1 - x0);
        g.h = std::max(0, y1 - y0);
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
        // Advances are whole pixels here and no kerning is stored, unlike the fractional pen of
        // text_mask.
        g.adv = static_cast<int>(std::lround(adv * sx));
        if (g.w > 0 && g.h > 0) {
            g.bits.assign(static_cast<size_t>(g.w) * g.h, 0);
            stbtt_MakeCodepointBitmap(&f.info, g.bits.data(), g.w, g.h, g.w, sx, sy, cp);
        }
        glyphs.push_back(std::move(g));
    }
    // Shelf packing in code-point order, one pixel of space around each glyph.
    const int atlas_w = font.pixel_size > 40 ? 512 : 256;
    int x = 1, y = 1, shelf = 0;
    for (G& g : glyphs) {
        // Starts a new shelf when the glyph and its spacing do not fit: in a 256 wide atlas, x =
        // 240 with a 16 wide glyph needs 257. The next shelf begins below the tallest glyph of
        // this one.
        if (x + g.w + 1 > atlas_w) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        g.ax = x;
        g.ay = y;
        x += g.w + 1;
        shelf = std::max(shelf, g.h);
    }
    // The height doubles until the last shelf fits: y = 60 with a shelf of 20 needs 81 rows and
    // gets 128.
    int atlas_h = 16;
    while (atlas_h < y + shelf + 1) atlas_h *= 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(atlas_w) * atlas_h * 4, 0);
    // Empty texels are white too, with alpha 0, so filtering across a glyph's edge mixes in no
    // dark colour.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    std::string txt = "font " + std::to_string(font.pixel_size) + " " + std::to_string(line_px) + " " +
                      std::to_string(ascent_px) + " " + std::to_string(atlas_w) + " " + std::to_string(atlas_h) + "\n";
    for (const G& g : glyphs) {
        for (int yy = 0; yy < g.h; ++yy)
            for (int xx = 0; xx < g.w; ++xx)
                rgba[(static_cast<size_t>(g.ay + yy) * atlas_w + g.ax + xx) * 4 + 3] = g.bits[static_cast<size_t>(yy) * g.w + xx];
        char line[128];
        // Adding the ascent turns a baseline offset into one from the text's top: with an ascent
        // of 30 and y0 = -22 the glyph starts 8 pixels down.
        std::snprintf(line, sizeof line, "glyph %d %d %d %d %d %d %d %d\n", g.cp, g.ax, g.ay, g.w, g.h, g.x0,
                      ascent_px + g.y0, g.adv);
        txt += line;
    }
    // Both files are written after all the work is done, so a font that fails to load leaves
    // neither written by this call.
    out::write_png(root + "/fonts/" + font.name + ".png", atlas_w, atlas_h, rgba);
    out::write_file(root + "/fonts/" + font.name + ".txt", txt);
}

#if defined(TAVLORIN_HAVE_FREETYPE)
// The characters a title in a European script is made of, beyond the game's ASCII: Latin-1,
// Latin Extended-A, Greek, Cyrillic, the punctuation of typeset text and the euro sign.
constexpr std::pair<char32_t, char32_t> fallback_ranges[] = {
    {0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x0370, 0x03FF}, {0x0400, 0x04FF},
    {0x2010, 0x2027}, {0x2030, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0xFFFD, 0xFFFD}};

// DATA/fonts/fallback.txt + .png: those characters at every size and vertical scale of the game's
// fonts, rasterised by FreeType from DejaVu Sans as the desktop draws them from the system's
// fonts, so that a build without FreeType and fontconfig (the page) draws them alike. One grey
// channel: the coverage.
void bake_fallback(const std::string& root) {
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) throw std::runtime_error("FreeType cannot start");
    const std::string path = img::font_dir() + "/DejaVuSans.ttf";
    FT_Face face = nullptr;
    if (FT_New_Face(ft, path.c_str(), 0, &face) != 0) {
        // The library is a raw handle with no destructor, so it is released by hand before the
        // throw.
        FT_Done_FreeType(ft);
        throw std::runtime_error("cannot read the font " + path + " (install fonts-dejavu-core)");
    }
    // Fonts that share a size and scale share one set of glyphs. Holding the scale as an integer
    // makes the comparison exact.
    std::vector<std::pair<int, int>> sizes;  // pixel size, scale per mille
    for (const art::ArtFont& f : art::fonts) {
        if (f.own_words_only) continue;
        const std::pair<int, int> s{f.pixel_size, rt::gfx::scale_per_mille(f.vertical_scale)};
        if (std::find(sizes.begin(), sizes.end(), s) == sizes.end()) sizes.push_back(s);
    }
    struct G {
        char32_t cp;
        rt::gfx::BakedGlyph at;
        std::vector<unsigned char> bits;
    };
    std::vector<std::vector<G>> glyphs(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        for (const auto& [first, last] : fallback_ranges)
            for (char32_t cp = first; cp <= last; ++cp) {
                rt::gfx::RasterGlyph r;
                // Index 0 means the face has no glyph for the character. A negative pitch means
                // rows stored bottom up, which the row copy below does not handle, so such a glyph
                // is left out as well.
                if (FT_Get_Char_Index(face, cp) == 0 ||
                    !rt::gfx::rasterise_glyph(face, cp, sizes[i].first, sizes[i].second / 1000.0, r) || r.pitch < 0)
                    continue;
                // The atlas position stays 0, 0 until the packing below fills it in.
                G g{cp, {0, 0, r.w, r.h, r.left, r.top, r.advance}, {}};
                g.bits.resize(static_cast<size_t>(r.w) * r.h);
                // Rows are copied one at a time because the pitch may be larger than the width;
                // `bits` holds them without gaps. The copy also lets the face be closed before
                // packing.
                for (int y = 0; y < r.h; ++y)
                    std::copy_n(r.coverage + static_cast<size_t>(y) * r.pitch, r.w, g.bits.begin() + static_cast<size_t>(y) * r.w);
                glyphs[i].push_back(std::move(g));
            }
    FT_Done_Face(face);
    FT_Done_FreeType(ft);

    // Shelf packing, size after size, one texel of space around each glyph.
    const int atlas_w = 1024;
    // The cursor is not reset between sizes, so the glyphs of two sizes may share a shelf.
    int x = 1, y = 1, shelf = 0;
    for (auto& of_size : glyphs)
        for (G& g : of_size) {
            if (x + g.at.w + 1 > atlas_w) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            g.at.x = x;
            g.at.y = y;
            x += g.at.w + 1;
            shelf = std::max(shelf, g.at.h);
        }
    // The height is exactly what the shelves need, not a power of two as in bake: y = 300 with a
    // shelf of 40 gives 341.
    const int atlas_h = y + shelf + 1;
    std::vector<uint8_t> grey(static_cast<size_t>(atlas_w) * atlas_h, 0);
    std::string txt = "fallback " + std::to_string(atlas_w) + " " + std::to_string(atlas_h) + "\n";
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Glyph lines do not name their size, so they must follow the "size" line they belong to.
        txt += "size " + std::to_string(sizes[i].first) + " " + std::to_string(sizes[i].second) + "\n";
        for (const G& g : glyphs[i]) {
            for (int yy = 0; yy < g.at.h; ++yy)
                std::copy_n(g.bits.begin() + static_cast<size_t>(yy) * g.at.w, g.at.w,
                            grey.begin() + static_cast<size_t>(g.at.y + yy) * atlas_w + g.at.x);
            char line[128];
            std::snprintf(line, sizeof line, "%u %d %d %d %d %d %d %d\n", static_cast<unsigned>(g.cp), g.at.x, g.at.y,
                          g.at.w, g.at.h, g.at.left, g.at.top, g.at.advance);
            txt += line;
        }
    }
    out::write_grey_png(root + "/fonts/fallback.png", atlas_w, atlas_h, grey);
    out::write_file(root + "/fonts/fallback.txt", txt);
}
#endif

}  // namespace

// Only builds the list; fonts are read when a job runs, and a missing font throws there. The
// lambdas copy `root` and the font's description, so they do not depend on this call's arguments
// staying alive.
std::vector<Job> font_jobs(const std::string& root) {
    std::vector<Job> jobs;
    for (const art::ArtFont& f : art::fonts)
        jobs.push_back({std::string("font ") + f.name, 0.3, [root, f] { bake(root, f); }});
#if defined(TAVLORIN_HAVE_FREETYPE)
    jobs.push_back({"font fallback", 0.5, [root] { bake_fallback(root); }});
#endif
    return jobs;
}

}  // namespace assetgen
