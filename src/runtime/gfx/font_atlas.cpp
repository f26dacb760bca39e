// Reading glyph atlas descriptions and laying text out on them.
#include "runtime/gfx/font_atlas.hpp"

#include <charconv>

namespace rt::gfx {

// Looks in three places in order: the font's own glyphs, then the optional extra source, then the
// font's own '?'. The last step reads glyphs directly, so extra is not asked for '?' on behalf of
// another character. With no '?' either the result is null, and callers must step by
// missing_advance() instead.
const Glyph* FontMetrics::find(char32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return &it->second;
    if (extra)
        if (const Glyph* g = extra(cp)) return g;
    it = glyphs.find(U'?');
    return it == glyphs.end() ? nullptr : &it->second;
}

// Metrics without glyphs. A size outside 1 to 1024 becomes 16, which gives a line height of 16
// and, by integer division, an ascent of 16 * 4 / 5 = 12.
FontMetrics fallback_font_metrics(int pixel_size) {
    FontMetrics f;
    if (pixel_size < 1 || pixel_size > 1024) pixel_size = 16;
    f.pixel_size = pixel_size;
    f.line_height = pixel_size;
    f.ascent = pixel_size * 4 / 5;
    return f;
}

namespace {

// The words are views into the caller's text, which must outlive them. Counting '\r' as a blank
// lets files with CRLF line ends parse the same way.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be a number within lo to hi: "12px", "+5" and a value too large for long
// long all fail. On failure out keeps its old value. The cast loses nothing because callers pass
// bounds that fit an int.
bool read_int(std::string_view word, long long lo, long long hi, int& out) {
    long long v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// False means the header is missing or malformed, and out then holds the fallback metrics. True
// can still come with a message, when some glyph lines were skipped.
bool parse_font_metrics(std::string_view text, int fallback_pixel_size, FontMetrics& out, std::string& message) {
    out = fallback_font_metrics(fallback_pixel_size);
    message.clear();

    std::vector<std::string_view> lines;
    // The <= gives a last line even when the text is empty or ends in a newline, so lines is never
    // empty.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }

    std::size_t n = 0;
    while (n < lines.size() && split_words(lines[n]).empty()) ++n;
    if (n == lines.size()) {
        message = "the font description is empty";
        return false;
    }
    const auto header = split_words(lines[n]);
    FontMetrics f;
    // The word count is tested first, so the indexing after it stays in range. The atlas size read
    // here bounds every glyph below.
    if (header.size() != 6 || header[0] != "font" || !read_int(header[1], 1, 1024, f.pixel_size) ||
        !read_int(header[2], 1, 4096, f.line_height) || !read_int(header[3], -4096, 4096, f.ascent) ||
        !read_int(header[4], 1, 16384, f.atlas_w) || !read_int(header[5], 1, 16384, f.atlas_h)) {
        message = "line " + std::to_string(n + 1) +
                  ": expected `font PIXEL_SIZE LINE_HEIGHT ASCENT ATLAS_W ATLAS_H`";
        return false;
    }

    int skipped = 0;
    std::size_t first_bad = 0;
    for (std::size_t i = n + 1; i < lines.size(); ++i) {
        const auto w = split_words(lines[i]);
        if (w.empty()) continue;
        Glyph g;
        int cp = 0;
        // Position and size are each in range before they are added, and the sum is checked too:
        // in an atlas 256 wide, x 250 with width 10 ends at 260 and is refused.
        const bool ok = w.size() == 9 && w[0] == "glyph" && read_int(w[1], 0, 0x10FFFF, cp) &&
                        read_int(w[2], 0, f.atlas_w, g.x) && read_int(w[3], 0, f.atlas_h, g.y) &&
                        read_int(w[4], 0, f.atlas_w, g.w) && read_int(w[5], 0, f.atlas_h, g.h) &&
                        read_int(w[6], -4096, 4096, g.xoff) && read_int(w[7], -4096, 4096, g.yoff) &&
                        read_int(w[8], -4096, 4096, g.advance) && g.x + g.w <= f.atlas_w && g.y + g.h <= f.atlas_h;
        if (!ok) {
            if (skipped++ == 0) first_bad = i + 1;
            continue;
        }
        // A code point listed twice keeps its last line.
        f.glyphs[static_cast<char32_t>(cp)] = g;
    }
    out = std::move(f);
    if (skipped > 0)
        message = std::to_string(skipped) + " bad glyph line(s) skipped, the first at line " + std::to_string(first_bad);
    return true;
}

// Each malformed byte becomes one U+FFFD and decoding resumes at the next byte, so E2 82 41 gives
// two replacements and then 'A'.
std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        const int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        // Keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and cp goes 2, 0x82,
        // 0x20AC.
        char32_t cp = c & (0x3F >> extra);
        bool good = extra > 0 && i + extra < s.size();
        for (int k = 1; good && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            good = (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms and surrogates are as malformed as a cut-off sequence.
        static constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (good && (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) good = false;
        if (!good) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

namespace {

// Must advance exactly as layout_text does, or centred and right-aligned lines shift.
double line_width(const FontMetrics& font, const char32_t* begin, const char32_t* end) {
    double w = 0;
    for (const char32_t* p = begin; p != end; ++p) {
        const Glyph* g = font.find(*p);
        w += g ? g->advance : font.missing_advance();
    }
    return w;
}

// Empty text still gives one empty line, and a trailing newline adds another. The pointers passed
// to fn lead into cps and are valid only during the call.
template <class LineFn>
void for_each_line(const std::u32string& cps, LineFn fn) {
    const char32_t* start = cps.data();
    const char32_t* end = cps.data() + cps.size();
    int index = 0;
    for (const char32_t* p = start;; ++p) {
        if (p == end || *p == U'\n') {
            fn(index++, start, p);
            if (p == end) break;
            start = p + 1;
        }
    }
}

}  // namespace

double text_width(const FontMetrics& font, std::string_view utf8) {
    double widest = 0;
    for_each_line(decode_utf8(utf8), [&](int, const char32_t* b, const char32_t* e) {
        double w = line_width(font, b, e);
        if (w > widest) widest = w;
    });
    return widest;
}

// The result points at glyphs owned by the font or its extra source, so these must outlive it.
std::vector<PlacedGlyph> layout_text(const FontMetrics& font, double x, double y, HAlign align, std::string_view utf8) {
    std::vector<PlacedGlyph> placed;
    for_each_line(decode_utf8(utf8), [&](int line, const char32_t* b, const char32_t* e) {
        double pen = x;
        if (align != HAlign::left) {
            double w = line_width(font, b, e);
            pen -= align == HAlign::center ? w / 2 : w;
        }
        const double top = y + static_cast<double>(line) * font.line_height;
        for (const char32_t* p = b; p != e; ++p) {
            const Glyph* g = font.find(*p);
            if (!g) {
                pen += font.missing_advance();
                continue;
            }
            // Glyphs without pixels, such as a space, only move the pen. The last field stays
            // false for a character that fell back to the font's own '?'.
            if (g->w > 0 && g->h > 0 && font.atlas_w > 0)
                placed.push_back({pen + g->xoff, top + g->yoff, g, font.extra && !font.has_own(*p) && g != font.find(U'?')});
            pen += g->advance;
        }
    });
    return placed;
}

}  // namespace rt::gfx
