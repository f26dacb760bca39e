// Titles cut to fit a line: cut on a whole character and ended in an ellipsis, whatever the
// lengths of the characters' UTF-8 sequences and wherever the cut falls.
#include <gtest/gtest.h>

#include <string>

#include "game/songflow/songflow.hpp"
#include "runtime/gfx/font_atlas.hpp"
#include "runtime/gfx/recording_renderer.hpp"

namespace {

// Sweeps each title through widths from three dots' worth up to just under its own, so the cut
// falls at every byte position the dots leave room for, inside multi-byte sequences included.
TEST(TextFit, LongTitlesAreCutOnWholeCharacters) {
    struct Case {
        const char* what;
        std::string title;
    };
    // In the second title the literal is split before the 5, because a hex escape would take that
    // digit in as part of itself.
    const Case cases[] = {
        {"two-byte letters (Greek, Cyrillic)", "Bj\xC3\xB6rk \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
                                              "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"three-byte characters (CJK, the euro sign, a dash)", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC" "5 \xE2\x80\x94 x"},
        {"four-byte characters", "\xF0\x9F\x8E\xB8\xF0\x9F\x8E\xB8 rock \xF0\x9F\x8E\xB8"},
    };
    rt::gfx::RecordingRenderer d;  // 8 px per byte
    for (const Case& c : cases) {
        const double full = d.text_width(c.title);
        // At 24 px only the three dots fit and the kept part is empty. A four-byte first character
        // needs 24 + 32 = 56 px before it can stay.
        for (double px = 24; px < full; px += 1) {
            const std::string fitted = game::songflow::fitted_title(d, c.title, px);
            // An assertion, since size() - 3 is unsigned and would wrap on a shorter result.
            ASSERT_GE(fitted.size(), 3u) << c.what;
            const std::string kept = fitted.substr(0, fitted.size() - 3);
            EXPECT_EQ(fitted.substr(fitted.size() - 3), "...") << c.what << " at " << px << " px";
            EXPECT_EQ(c.title.compare(0, kept.size(), kept), 0) << c.what << ": '" << fitted << "' is not the title's start";
            EXPECT_LE(d.text_width(fitted), px) << c.what << ": '" << fitted << "'";
            // The prefix check above also passes when a sequence is cut in the middle, as the
            // bytes still match; decoding shows the broken character.
            EXPECT_EQ(rt::gfx::decode_utf8(kept).find(U'\uFFFD'), std::u32string::npos)
                << c.what << " at " << px << " px: '" << fitted << "' ends in half a character";
        }
        EXPECT_EQ(game::songflow::fitted_title(d, c.title, full), c.title) << c.what << ": a title that fits is kept whole";
    }
}

}  // namespace
