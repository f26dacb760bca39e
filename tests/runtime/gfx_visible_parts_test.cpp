// The parts of a picture that show: every visible texel in exactly one part, clear stretches left
// out, so that drawing only the parts gives the same picture.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/gfx/image.hpp"

namespace {

using rt::gfx::Image;
using rt::gfx::TexelRect;

// Starts from all zero bytes and writes alpha alone, the last of a texel's four bytes, so what
// shows depends on alpha and not on colour. In a picture 64 wide, the alpha of texel (2, 1) lies
// at (1 * 64 + 2) * 4 + 3 = 267.
Image picture(int w, int h, const std::function<bool(int, int)>& shows) {
    Image img;
    img.width = w;
    img.height = h;
    img.source_channels = 4;
    img.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = shows(x, y) ? 200 : 0;
    return img;
}

TEST(VisibleParts, CoverEveryVisibleTexelOnceAndLeaveClearStretchesOut) {
    struct Case {
        const char* what;
        int w, h;
        std::function<bool(int, int)> shows;
        // A ceiling, not an exact area, since a part may take in clear texels beside visible ones.
        // For the frame it is 40960 + 30720 = 71680 of 307200 texels, so one part over the whole
        // picture fails.
        int most_covered;  // texels the parts may cover at most
    };
    const Case cases[] = {
        {"opaque: one part, the whole", 64, 48, [](int, int) { return true; }, 64 * 48},
        {"clear: nothing", 64, 48, [](int, int) { return false; }, 0},
        {"a frame 8 wide round a clear middle", 640, 480,
         [](int x, int y) { return x < 8 || x >= 632 || y < 8 || y >= 472; },
         // the bands and margins around the frame, not the middle
         2 * 640 * 32 + 2 * 32 * 480},
        {"a dot", 100, 100, [](int x, int y) { return x == 50 && y == 50; }, 5 * 16},
    };
    for (const Case& c : cases) {
        const Image img = picture(c.w, c.h, c.shows);
        const std::vector<TexelRect> parts = rt::gfx::visible_parts(img);
        std::vector<int> covered(static_cast<size_t>(c.w) * c.h, 0);
        long area = 0;
        for (const TexelRect& p : parts) {
            // The far edges x1 and y1 are exclusive. This has to stop the test, as a part outside
            // the picture would make the counting below write past the end of covered.
            ASSERT_TRUE(p.x0 >= 0 && p.y0 >= 0 && p.x1 <= c.w && p.y1 <= c.h && p.x0 < p.x1 && p.y0 < p.y1) << c.what;
            for (int y = p.y0; y < p.y1; ++y)
                for (int x = p.x0; x < p.x1; ++x) ++covered[static_cast<size_t>(y) * c.w + x];
            area += static_cast<long>(p.x1 - p.x0) * (p.y1 - p.y0);
        }
        bool once = true, all = true;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int n = covered[static_cast<size_t>(y) * c.w + x];
                once = once && n <= 1;
                // A clear texel may be covered or not; the area limit below is what holds those
                // down.
                all = all && (!c.shows(x, y) || n == 1);
            }
        EXPECT_TRUE(once) << c.what << ": parts overlap (a blended texel would be drawn twice)";
        EXPECT_TRUE(all) << c.what << ": a visible texel is left out";
        EXPECT_LE(area, c.most_covered) << c.what;
    }
}

}  // namespace
