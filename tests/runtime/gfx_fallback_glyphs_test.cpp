// The characters beyond the game's fonts: the pre-rasterised atlas's description read whole or in
// part, its glyphs the same as the system fonts' on a desktop, sized and placed as the game's own
// letters at every font size (the overlay's squashed fonts too), and boxes for what it lacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../scenarios/harness.hpp"
#include "game/core/art.hpp"
#include "runtime/gfx/system_glyphs.hpp"
#include "runtime/storage/storage.hpp"

namespace {

using namespace rt::gfx;

const std::string baked_atlas = std::string(TAVLORIN_DATA_DIR) + "/fonts/fallback";

TEST(FallbackGlyphsFile, ReadsWhatIsGoodAndSkipsTheRest) {
    struct Case {
        const char* what;
        const char* text;
        bool ok;
        size_t glyphs;
        const char* message;  // what the message holds ("" for none)
    };
    const Case cases[] = {
        {"two sizes", "fallback 64 32\nsize 12 1000\n233 1 1 6 9 0 9 7\nsize 12 500\n233 8 1 6 5 0 5 7\n", true, 2, ""},
        {"an empty file", "", false, 0, "expected `fallback ATLAS_W ATLAS_H`"},
        {"a font description instead", "font 8 10 7 16 8\nglyph 65 0 0 6 8 0 1 7\n", false, 0, "line 1"},
        {"an atlas of no size", "fallback 0 32\n", false, 0, "line 1"},
        {"glyphs before any size", "fallback 64 32\n233 1 1 6 9 0 9 7\nsize 12 1000\n234 1 1 6 9 0 9 7\n", true, 1,
         "1 bad line skipped (the first: line 2)"},
        {"a bad size: its glyphs are left out, not put under the size before",
         "fallback 64 32\nsize 12 1000\n233 1 1 6 9 0 9 7\nsize 12 0\n234 1 1 6 9 0 9 7\nsize 14 1000\n235 1 1 6 9 0 9 7\n",
         true, 2, "2 bad lines skipped (the first: line 4)"},
        {"a rectangle outside the atlas, garbage and a short line",
         "fallback 64 32\nsize 12 1000\n233 60 1 6 9 0 9 7\n\xff\xfe garbage\n234 1 1 6\n235 1 1 6 9 0 9 7\n", true, 1,
         "3 bad lines skipped (the first: line 3)"},
    };
    for (const Case& c : cases) {
        BakedGlyphs b;
        std::string message;
        EXPECT_EQ(parse_baked_glyphs(c.text, b, message), c.ok) << c.what;
        EXPECT_EQ(b.glyphs.size(), c.glyphs) << c.what;
        if (*c.message) EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        else EXPECT_EQ(message, "") << c.what;
    }
    BakedGlyphs b;
    std::string message;
    ASSERT_TRUE(parse_baked_glyphs(cases[0].text, b, message));
    const BakedGlyph& squashed = b.glyphs.at({12, 500, U'\u00E9'});
    EXPECT_EQ(squashed.x, 8);
    EXPECT_EQ(squashed.h, 5);
    EXPECT_EQ(squashed.top, 5);
}

// Every size of the game's fonts that draws a song's names, with its own atlas's description.
struct GameFont {
    const art::ArtFont* font;
    FontMetrics metrics;
};
std::vector<GameFont> game_fonts() {
    std::vector<GameFont> out;
    for (const art::ArtFont& f : art::fonts) {
        if (f.own_words_only) continue;
        const std::string path = std::string(TAVLORIN_DATA_DIR) + "/fonts/" + f.name + ".txt";
        std::optional<std::string> text = rt::read_whole_file(path);
        GameFont g{&f, {}};
        std::string message;
        EXPECT_TRUE(text && parse_font_metrics(*text, f.pixel_size, g.metrics, message)) << path << ": " << message;
        out.push_back(std::move(g));
    }
    return out;
}

// Letters with the same outline as ASCII ones (Cyrillic En and Greek capital Eta are drawn as H,
// Cyrillic Te as T): from the other source they stand as tall as the game's own and on its line,
// and as wide where the game's font is not a monospaced one.
TEST(FallbackGlyphs, LookAlikeLettersMatchTheGameFontsSizeAndLine) {
    struct Source {
        const char* what;
        bool system_fonts;
    };
    std::vector<Source> sources = {{"the pre-rasterised atlas", false}};
    if (SystemGlyphs::uses_system_fonts()) sources.push_back({"the system's fonts", true});
    const std::pair<char32_t, char32_t> pairs[] = {{U'\u041D', U'H'}, {U'\u0397', U'H'}, {U'\u0422', U'T'}};
    for (const Source& s : sources) {
        SystemGlyphs glyphs(baked_atlas, s.system_fonts);
        for (const GameFont& f : game_fonts()) {
            for (const auto& [other, own_cp] : pairs) {
                const Glyph& own = f.metrics.glyphs.at(own_cp);
                const Glyph& g = glyphs.glyph(other, f.metrics.pixel_size, f.metrics.ascent, f.font->vertical_scale);
                const std::string where = std::string(s.what) + ", " + f.font->name + ", U+" + std::to_string(unsigned(other));
                EXPECT_FALSE(g.box) << where;
                EXPECT_NEAR(g.h, own.h, 1) << where << ": not as tall as the font's own letter";
                EXPECT_NEAR(g.yoff, own.yoff, 1) << where << ": not on the font's line";
                if (std::string(f.font->ttf).find("Mono") == std::string::npos) {
                    EXPECT_NEAR(g.advance, own.advance, 1 + own.advance / 8) << where;
                }
            }
        }
        EXPECT_EQ(glyphs.baked_problem(), "") << s.what;
    }
}

// The page draws from the pre-rasterised atlas what a desktop draws from DejaVu Sans: the same
// glyphs, texel for texel, placed alike.
TEST(FallbackGlyphs, TheAtlasHoldsWhatTheSystemFontsDraw) {
    if (!SystemGlyphs::uses_system_fonts()) GTEST_SKIP() << "built without FreeType";
    SystemGlyphs system(""), baked(baked_atlas, false);
    const char32_t letters[] = {U'\u00E9', U'\u00D8', U'\u0141', U'\u03A9', U'\u03AD', U'\u0416', U'\u044F',
                                U'\u20AC', U'\u2014', U'\u2026', U'\u201C'};
    for (const GameFont& f : game_fonts())
        for (const char32_t cp : letters) {
            if (system.font_file_of(cp, f.metrics.pixel_size).find("/DejaVuSans.ttf") == std::string::npos) continue;
            const std::string where = std::string(f.font->name) + ", U+" + std::to_string(unsigned(cp));
            const Glyph& a = system.glyph(cp, f.metrics.pixel_size, f.metrics.ascent, f.font->vertical_scale);
            const Glyph& b = baked.glyph(cp, f.metrics.pixel_size, f.metrics.ascent, f.font->vertical_scale);
            ASSERT_FALSE(b.box) << where << ": not in the atlas";
            EXPECT_EQ(std::make_tuple(a.w, a.h, a.xoff, a.yoff, a.advance), std::make_tuple(b.w, b.h, b.xoff, b.yoff, b.advance))
                << where;
            int differing = 0;
            for (int y = 0; y < std::min(a.h, b.h); ++y)
                for (int x = 0; x < std::min(a.w, b.w); ++x) {
                    const auto alpha = [](const SystemGlyphs& s, const Glyph& g, int xx, int yy) {
                        return s.atlas().rgba[((static_cast<size_t>(g.y + yy) * SystemGlyphs::atlas_size) + g.x + xx) * 4 + 3];
                    };
                    differing += alpha(system, a, x, y) != alpha(baked, b, x, y);
                }
            EXPECT_EQ(differing, 0) << where;
        }
}

// What the atlas lacks, or an atlas that is missing or broken, is drawn as boxes: never '?', and
// the game goes on.
TEST(FallbackGlyphs, WhatTheAtlasLacksIsABox) {
    scenario::TempFolder dir;
    const std::string broken = dir.path() + "/broken";
    std::ofstream(broken + ".txt") << "fallback 64 32\nsize 25 1000\n233 1 1 6 9 0 9 7\n";
    std::ofstream(broken + ".png") << "not a picture";
    struct Case {
        const char* what;
        std::string path;
        char32_t cp;
        bool problem;
    };
    const Case cases[] = {
        {"a character beyond the atlas's scripts", baked_atlas, U'\u4E2D', false},
        {"no atlas at all", dir.path() + "/missing", U'\u00E9', true},
        {"an atlas whose picture is broken", broken, U'\u00E9', true},
    };
    for (const Case& c : cases) {
        SystemGlyphs glyphs(c.path, false);
        const Glyph& g = glyphs.glyph(c.cp, 25, 23);
        EXPECT_TRUE(g.box) << c.what;
        EXPECT_GT(g.w, 0) << c.what;
        EXPECT_GT(g.advance, g.w) << c.what;
        EXPECT_EQ(!glyphs.baked_problem().empty(), c.problem) << c.what << ": " << glyphs.baked_problem();
    }
}

}  // namespace
