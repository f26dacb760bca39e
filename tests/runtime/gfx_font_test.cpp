// Glyph atlas descriptions: reading good and broken ones, and where text lands.
#include <gtest/gtest.h>

#include <string>

#include "runtime/gfx/font_atlas.hpp"

namespace {

using namespace rt::gfx;

// The header gives pixel size, line height, ascent, atlas width and atlas height. A glyph line
// gives code point, x, y, width, height, x offset, y offset and advance. The layout tests take
// their numbers from here: A advances 7, B advances 8 and is drawn 1 to the right.
const char* const good_font =
    "font 8 10 7 16 8\n"
    "glyph 65 0 0 6 8 0 1 7\n"  // A
    "glyph 66 8 0 6 8 1 1 8\n"  // B
    "glyph 32 0 0 0 0 0 0 4\n"; // space

TEST(GfxFontFile, ReadsHeaderAndGlyphs) {
    FontMetrics f;
    std::string message;
    // The 12 is the size to fall back on. A good header overrides it, so pixel_size is 8 below.
    ASSERT_TRUE(parse_font_metrics(good_font, 12, f, message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_EQ(f.pixel_size, 8);
    EXPECT_EQ(f.line_height, 10);
    EXPECT_EQ(f.ascent, 7);
    EXPECT_EQ(f.atlas_w, 16);
    EXPECT_EQ(f.atlas_h, 8);
    ASSERT_EQ(f.glyphs.size(), 3u);
    const Glyph& b = f.glyphs.at(U'B');
    EXPECT_EQ(b.x, 8);
    EXPECT_EQ(b.xoff, 1);
    EXPECT_EQ(b.advance, 8);
}

// A bad header refuses the whole description, while a bad glyph line costs only that glyph.
TEST(GfxFontFile, BrokenDescriptionsGiveASafeDefault) {
    struct Case {
        const char* what;
        std::string text;
        bool header_ok;
        std::size_t glyphs;
    };
    // The glyph outside the atlas starts at 12 and is 6 wide, so it would end at 18 in an atlas of
    // 16; the good line after it is still read. Code point 1114112 is one past the last in
    // Unicode, 1114111.
    const Case cases[] = {
        {"empty", "", false, 0},
        {"only blank lines", "\n\n  \r\n", false, 0},
        {"not a font", "PNG\x89\x01\x02 garbage", false, 0},
        {"header cut short", "font 8 10 7 16\n", false, 0},
        {"header with words", "font eight 10 7 16 8\n", false, 0},
        {"zero atlas", "font 8 10 7 0 8\n", false, 0},
        {"negative size", "font -8 10 7 16 8\n", false, 0},
        {"number too large to hold", "font 99999999999999999999 10 7 16 8\n", false, 0},
        {"glyph lines before the header", "glyph 65 0 0 6 8 0 1 7\nfont 8 10 7 16 8\n", false, 0},
        {"glyph outside the atlas", "font 8 10 7 16 8\nglyph 65 12 0 6 8 0 1 7\nglyph 66 8 0 6 8 1 1 8\n", true, 1},
        {"glyph with too few fields", "font 8 10 7 16 8\nglyph 65 0 0 6 8\n", true, 0},
        {"glyph with a bad code point", "font 8 10 7 16 8\nglyph 1114112 0 0 6 8 0 1 7\n", true, 0},
        {"glyph with a trailing word", "font 8 10 7 16 8\nglyph 65 0 0 6 8 0 1 7 x\n", true, 0},
        {"CRLF line ends", "font 8 10 7 16 8\r\nglyph 65 0 0 6 8 0 1 7\r\n", true, 1},
        {"unknown lines are skipped", "font 8 10 7 16 8\nkerning 65 66 -1\nglyph 65 0 0 6 8 0 1 7\n", true, 1},
    };
    for (const Case& c : cases) {
        FontMetrics f;
        f.glyphs[U'Z'] = {};  // whatever was there before must not survive
        std::string message;
        const bool ok = parse_font_metrics(c.text, 12, f, message);
        EXPECT_EQ(ok, c.header_ok) << c.what;
        EXPECT_EQ(f.glyphs.size(), c.glyphs) << c.what;
        if (!ok) {
            EXPECT_FALSE(message.empty()) << c.what;
            // The fallback size also sets the room text takes: with no glyphs each character
            // advances by half of it, 6, which makes 24 for four.
            EXPECT_EQ(f.pixel_size, 12) << c.what;
            EXPECT_EQ(f.atlas_w, 0) << c.what << ": a bad font draws nothing";
            // Text still takes room, so centred and right-aligned text stays roughly in place.
            EXPECT_EQ(text_width(f, "abcd"), 4 * 6) << c.what;
            EXPECT_TRUE(layout_text(f, 0, 0, rt::HAlign::left, "abcd").empty()) << c.what;
        }
    }
}

TEST(GfxTextLayout, PlacedByTopLeftTopCentreOrTopRight) {
    FontMetrics f;
    std::string message;
    ASSERT_TRUE(parse_font_metrics(good_font, 12, f, message));
    struct Case {
        rt::HAlign align;
        double first_x;
    };
    // "AB" is 7 + 8 = 15 wide.
    const Case cases[] = {{rt::HAlign::left, 200}, {rt::HAlign::center, 192.5}, {rt::HAlign::right, 185}};
    // The x given is the left edge, middle or right edge of the line: 200 - 15 / 2 = 192.5 for the
    // centre and 200 - 15 = 185 for the right.
    for (const Case& c : cases) {
        const auto placed = layout_text(f, 200, 300, c.align, "AB");
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_DOUBLE_EQ(placed[0].x, c.first_x);
        EXPECT_DOUBLE_EQ(placed[0].y, 301) << "yoff is from the top of the line";
        // The pen moves on by A's advance of 7, then B's own x offset of 1 is added.
        EXPECT_DOUBLE_EQ(placed[1].x, c.first_x + 7 + 1);
    }
    EXPECT_DOUBLE_EQ(text_width(f, "AB"), 15);
}

TEST(GfxTextLayout, LinesMissingGlyphsAndBadBytes) {
    FontMetrics f;
    std::string message;
    ASSERT_TRUE(parse_font_metrics(good_font, 12, f, message));

    // Lines stack by the line height; each is aligned by itself; the widest sets the width.
    const auto placed = layout_text(f, 100, 0, rt::HAlign::right, "A\nAB");
    // The line break places nothing. Right-aligned at 100, the line A starts at 100 - 7 = 93 and
    // AB at 100 - 15 = 85. The second line's y is one line height of 10 plus the y offset of 1.
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_DOUBLE_EQ(placed[0].x, 93);
    EXPECT_DOUBLE_EQ(placed[1].x, 85);
    EXPECT_DOUBLE_EQ(placed[1].y, 11);
    EXPECT_DOUBLE_EQ(text_width(f, "A\nAB"), 15);

    // No glyph and no '?': the pen moves on by half the size; spaces draw nothing but advance.
    EXPECT_DOUBLE_EQ(text_width(f, "A%A"), 7 + 4 + 7);
    EXPECT_EQ(layout_text(f, 0, 0, rt::HAlign::left, "A A").size(), 2u);
    // Same field order as a glyph line without the code point, so the last number, 9, is the
    // advance.
    f.glyphs[U'?'] = {0, 0, 6, 8, 0, 0, 9};
    EXPECT_DOUBLE_EQ(text_width(f, "%"), 9) << "with a '?' glyph, unknown characters show as '?'";

    // Broken UTF-8 never reads past the text.
    EXPECT_EQ(decode_utf8("\xc3\xa9"), std::u32string(U"\u00e9"));
    // A lead byte with nothing after it gives one replacement character. In the next two cases
    // each byte of the broken sequence gives its own, hence two.
    EXPECT_EQ(decode_utf8("a\xc3"), std::u32string(U"a\ufffd"));
    EXPECT_EQ(decode_utf8("\xe2\x82"), std::u32string(U"\ufffd\ufffd"));
    // These two bytes would spell a slash in a longer form than needed, which UTF-8 forbids.
    EXPECT_EQ(decode_utf8("\xc0\xaf"), std::u32string(U"\ufffd\ufffd")) << "overlong";
    EXPECT_EQ(decode_utf8("\xff"), std::u32string(U"\ufffd"));
}

}  // namespace
