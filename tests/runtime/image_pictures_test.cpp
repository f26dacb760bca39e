// Pictures read from a song's folder: PNG and JPEG decode, anything else or anything too large is
// refused with a reason, and a thumbnail is the picture's middle square averaged to its size.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/picture_files.hpp"
#include "runtime/gfx/image.hpp"

namespace {

namespace pf = picture_files;
using rt::gfx::Image;

// Builds small pictures in memory with the picture_files helpers, sends them through decode_image
// and square_thumbnail, and compares sizes and RGBA bytes. Both tests walk a table of cases under
// SCOPED_TRACE, so a failure names its case. The thumbnail cases get their sources by decoding
// PNGs, so a broken PNG decoder fails there as well. pixel() does no bounds check: a buffer's size
// has to be asserted before it is used.
const std::uint8_t* pixel(const Image& img, int x, int y) {
    return &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
}

TEST(Pictures, PngAndJpegAreReadAndAnythingElseIsRefusedWithAReason) {
    const pf::Rgb orange{240, 120, 20};
    const std::string jpeg = pf::jpeg(64, 48, pf::plain(orange));
    struct Case {
        const char* what;
        std::string bytes;
        int largest_side;
        int width, height;  // 0: refused
        const char* reason;  // a part of the refusal's reason
    };
    // The same 4097 x 1 PNG stands under two bounds, so the limit passed in has to decide, not a
    // fixed one. The 8 x 300 JPEG breaks its bound of 256 in height alone, which a check of the
    // width would miss.
    const Case cases[] = {
        {"a PNG", pf::png(40, 30, pf::plain(orange)), 4096, 40, 30, ""},
        {"a JPEG", jpeg, 4096, 64, 48, ""},
        {"a JPEG cut short", jpeg.substr(0, jpeg.size() / 3), 4096, 0, 0, "a damaged JPEG file"},
        {"a PNG cut short", pf::png(40, 30, pf::plain(orange)).substr(0, 60), 4096, 0, 0, "a damaged PNG file"},
        {"text", "not a picture at all", 4096, 0, 0, "neither a PNG nor a JPEG file"},
        {"nothing", "", 4096, 0, 0, "neither a PNG nor a JPEG file"},
        {"a PNG wider than allowed, told from its header", pf::png(4097, 1, pf::plain(orange)), 4096, 0, 0,
         "4097 x 1 pixels, larger than 4096 x 4096"},
        {"the same where the bound is larger", pf::png(4097, 1, pf::plain(orange)), 8192, 4097, 1, ""},
        {"a JPEG taller than allowed", pf::jpeg(8, 300, pf::plain(orange)), 256, 0, 0, "8 x 300 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img;
        std::string error;
        const bool read = rt::gfx::decode_image(c.bytes, img, error, c.largest_side);
        // A refused case ends at its message and the image is not looked at. An empty reason would
        // be found in any text, so a refusal row needs real words.
        if (c.width == 0) {
            EXPECT_FALSE(read);
            EXPECT_FALSE(error.empty());
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        // An ASSERT, because the next line points into this buffer. For the 40 x 30 PNG it holds
        // 4800 bytes, and the middle pixel (20, 15) starts at byte (15 * 40 + 20) * 4 = 2480.
        ASSERT_EQ(img.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
        const std::uint8_t* p = pixel(img, c.width / 2, c.height / 2);
        // JPEG is lossy: near the colour written.
        EXPECT_NEAR(p[0], orange.r, 6);
        EXPECT_NEAR(p[1], orange.g, 6);
        EXPECT_NEAR(p[2], orange.b, 6);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(Pictures, AThumbnailIsThePicturesMiddleSquareAveragedToItsSize) {
    // PNG is lossless, so the colours reach the thumbnail code exactly as written. The lambda
    // returns an Image, so it can only use EXPECT: a failing ASSERT returns void.
    const auto from = [](int w, int h, const std::function<pf::Rgb(int, int)>& at) {
        Image img;
        std::string error;
        EXPECT_TRUE(rt::gfx::decode_image(pf::png(w, h, at), img, error)) << error;
        return img;
    };
    const pf::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    struct Case {
        const char* what;
        Image picture;
        int side;
        pf::Rgb every_pixel;
    };
    // The bands fit the crop exactly: of 40 columns the middle ten are 15 to 24, all green, so a
    // crop one column off would mix in red or blue. In the checker each thumbnail pixel covers 8 x
    // 8 source pixels, 32 white and 32 black, with a mean of 127.5.
    const Case cases[] = {
        {"a wide picture loses its sides",
         from(40, 10, [&](int x, int) { return x < 15 ? red : x < 25 ? green : blue; }), 5, {0, 255, 0}},
        {"a tall one its top and bottom", from(10, 40, [&](int, int y) { return y < 15 ? red : y < 25 ? green : blue; }),
         5, {0, 255, 0}},
        {"a fine checker of black and white averages to grey",
         from(64, 64, [](int x, int y) { return (x + y) % 2 ? pf::Rgb{255, 255, 255} : pf::Rgb{0, 0, 0}; }), 8,
         {128, 128, 128}},
        {"a one-pixel picture is blown up", from(1, 1, pf::plain(blue)), 7, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image t = rt::gfx::square_thumbnail(c.picture, c.side);
        ASSERT_EQ(t.width, c.side);
        ASSERT_EQ(t.height, c.side);
        ASSERT_EQ(t.rgba.size(), static_cast<size_t>(c.side) * c.side * 4);
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) {
                const std::uint8_t* p = pixel(t, x, y);
                // One step of tolerance lets a mean of 127.5 come out as 127 or 128.
                ASSERT_NEAR(p[0], c.every_pixel.r, 1) << x << "," << y;
                ASSERT_NEAR(p[1], c.every_pixel.g, 1) << x << "," << y;
                ASSERT_NEAR(p[2], c.every_pixel.b, 1) << x << "," << y;
                ASSERT_EQ(p[3], 255);
            }
    }
    // The middle square of a picture with a left-to-right ramp keeps its ramp, in order.
    const Image ramp = rt::gfx::square_thumbnail(from(30, 10, [](int x, int) {
        return pf::Rgb{static_cast<std::uint8_t>(x * 8), 0, 0};
    }), 10);
    // The crop takes columns 10 to 19 and is already ten wide, so nothing is averaged: column 0
    // holds 10 * 8 = 80 and column 9 holds 19 * 8 = 152.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pixel(ramp, x, 5)[0], (x + 10) * 8) << x;
    // An empty picture and a side of zero both give an empty image.
    EXPECT_TRUE(rt::gfx::square_thumbnail(Image{}, 8).empty());
    EXPECT_TRUE(rt::gfx::square_thumbnail(from(4, 4, pf::plain(red)), 0).empty());
}

}  // namespace
