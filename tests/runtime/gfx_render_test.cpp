// The OpenGL ES renderer drawing offscreen: pixels read back from screenshots and the framebuffer.
// Skipped where the machine can make no GL context at all.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rt::gfx;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// Half alpha gives 127.5, which may round either way, so blended colours are compared per channel
// with a little slack.
bool near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The five lanes' test colours, in the order of their y across the highway.
const Rgb lane_colours[] = {{0, 255, 0}, {255, 0, 0}, {255, 255, 0}, {0, 0, 255}, {255, 128, 0}};
// Paired by index with the colours above: lane i is drawn with this texture number, whose file
// holds lane_colours[i].
const int lane_textures[] = {8, 6, 4, 2, 0};

// Returns void because a fatal assertion needs that; a failure leaves only this function, and the
// caller goes on. Rows are packed with no padding, so the stride is w * channels.
void write_png(const fs::path& path, int w, int h, int channels, const std::vector<unsigned char>& pixels) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, channels, pixels.data(), w * channels)) << path;
}
// Three bytes per pixel, so the result fits only a three-channel picture.
std::vector<unsigned char> solid(int w, int h, Rgb c) {
    std::vector<unsigned char> p;
    for (int i = 0; i < w * h; ++i) p.insert(p.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b});
    return p;
}

// A data folder of tiny art made here: lane textures, a three-frame sprite and a two-glyph font.
struct TestData {
    fs::path dir;
    rt::Assets assets;

    TestData() {
        // The process id keeps test processes running at the same time out of each other's
        // folders; the removal below clears what an earlier process with the same id may have
        // left.
        dir = fs::temp_directory_path() / ("tavlorin-gfx-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (int i = 0; i < 5; ++i)
            write_png(dir / "textures" / (std::to_string(lane_textures[i]) + ".png"), 8, 8, 3,
                      solid(8, 8, lane_colours[i]));
        // White, so a wall drawn with it shows exactly the drawing colour.
        write_png(dir / "textures" / "11.png", 4, 4, 3, solid(4, 4, {255, 255, 255}));
        // Sub-images of 16 x 16: red, blue, white.
        std::vector<unsigned char> strip;
        // Row by row, as the PNG writer expects: each row crosses all three sub-images before the
        // next begins.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x) {
                const Rgb c = x < 16 ? Rgb{255, 0, 0} : x < 32 ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
                strip.insert(strip.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b, 255});
            }
        write_png(dir / "sprites" / "spr.png", 48, 16, 4, strip);
        // Three sub-images of 16 x 16 with the origin at (8, 8), so an unscaled sprite drawn at x
        // = 300 covers columns 292 to 307.
        assets.add_sprite({"spr", 3, 16, 16, 8, 8});
        // The same strip again as one 48 x 16 picture, for cutting parts out of it and for looking
        // at the edges between colours.
        write_png(dir / "backgrounds" / "thirds.png", 48, 16, 4, strip);
        assets.add_background({"thirds", 48, 16});
        write_png(dir / "backgrounds" / "bg.png", 32, 16, 3, solid(32, 16, {0, 255, 255}));
        assets.add_background({"bg", 32, 16});
        // A grey coverage atlas: two solid 6 x 8 glyphs.
        std::vector<unsigned char> atlas(16 * 8, 0);
        // The glyphs fill columns 0 to 5 and 8 to 13. The empty columns between them keep one
        // glyph's pixels out of the other.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x) atlas[y * 16 + x] = atlas[y * 16 + 8 + x] = 255;
        write_png(dir / "fonts" / "tiny.png", 16, 8, 1, atlas);
        // Codes 65 and 66 are A and B. They are cut at x = 0 and x = 8, measure 6 x 8, start one
        // row below the text's top and advance by 7.
        std::ofstream(dir / "fonts" / "tiny.txt") << "font 8 10 7 16 8\n"
                                                     "glyph 65 0 0 6 8 0 1 7\n"
                                                     "glyph 66 8 0 6 8 0 1 7\n";
        assets.add_font({"tiny", 8});
        // A description that exists but cannot be parsed, which is a different failure from a font
        // with no file.
        std::ofstream(dir / "fonts" / "broken.txt") << "this is no font\n";
        assets.data_dir = dir.string();
    }
    // Takes the screenshots written by the tests along with the art.
    ~TestData() { fs::remove_all(dir); }
};

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Rows count from the top and hold three bytes per pixel. The coordinates are not checked, so
    // they must lie inside the picture.
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// The context and the art are made once and shared by the tests of this suite, while each test
// gets a new renderer, so drawing state set by one test does not reach the next.
class GfxRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new TestData;
        // Ownership passes to the raw static pointer, to be deleted in TearDownTestSuite. A null
        // result is not a failure here: SetUp turns it into a skip with the stored message.
        context_ = make_offscreen_context(context_error_).release();
        if (context_) std::cerr << "[gfx] offscreen context: " << context_->description() << "\n";
    }
    static void TearDownTestSuite() {
        // By now each test's renderer is gone, so nothing still uses the context or the assets.
        delete context_;
        context_ = nullptr;
        delete data_;
        data_ = nullptr;
    }
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the bodies can use renderer_
        // without a check.
        if (!context_) GTEST_SKIP() << "no GL context on this machine: " << context_error_;
        std::string error;
        renderer_ = make_gl_renderer(*context_, data_->assets, error);
        ASSERT_TRUE(renderer_) << error;
    }
    // Frees the renderer while the shared context it was made from still exists.
    void TearDown() override { renderer_.reset(); }

    // Goes through a real PNG file, so the tests see what a user of screenshot() would get, with
    // the top row first. Each call overwrites the previous file.
    Picture shot() {
        const std::string path = (data_->dir / "shot.png").string();
        std::string error;
        EXPECT_TRUE(renderer_->screenshot(path, error)) << error;
        Picture p;
        int n = 0;
        // The final 3 asks for RGB whatever the file holds, which is the layout Picture::at
        // expects.
        unsigned char* pixels = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
        // Returns an empty picture after recording the failure; the loader's buffer exists only
        // past this point and is freed once copied.
        if (!pixels) {
            ADD_FAILURE() << "cannot read back " << path;
            return p;
        }
        p.rgb.assign(pixels, pixels + static_cast<std::size_t>(p.w) * p.h * 3);
        stbi_image_free(pixels);
        return p;
    }

    // The game's highway camera: the eye 23 up at x = 0, looking along +x and slightly down.
    void highway_camera() {
        renderer_->set_projection_perspective(0, 0, 23, 1, 0, 22.8, 0, 0, 1, 60, 640.0 / 960.0, 1, 32000);
    }

    static inline TestData* data_ = nullptr;
    static inline GlContext* context_ = nullptr;
    static inline std::string context_error_;
    std::unique_ptr<GlRenderer> renderer_;
};

TEST_F(GfxRender, FiveLaneBoxesShowLeftToRightInIncreasingY) {
    // The picture must be the same both ways. If a box face were wound inward, culling would drop
    // it and the second pass would differ.
    for (bool culling : {false, true}) {
        renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
        renderer_->start_3d();
        renderer_->set_culling(culling);
        highway_camera();
        for (int i = 0; i < 5; ++i) {
            renderer_->transform_identity();
            renderer_->transform_add_translation(44, -11.2 + 5.6 * i, 0);
            // Boxes are 5 wide at a spacing of 5.6, which leaves a black gap between neighbours.
            renderer_->draw_box(-1.5, -2.5, 0, 0.5, 2.5, 3, lane_textures[i], 1, 1);
        }
        renderer_->transform_identity();
        renderer_->end_3d();
        renderer_->end_frame();
        const Picture p = shot();
        ASSERT_EQ(p.w, 640);
        ASSERT_EQ(p.h, 960);

        // Walk along the row through the boxes and list the colours met, in order.
        std::vector<Rgb> seen;
        for (int x = 0; x < 640; ++x) {
            // The front faces, at x = 42.5 and up to 3 high, cover about rows 686 to 736, so this
            // row crosses all five.
            const Rgb c = p.at(x, 705);
            if (c == Rgb{0, 0, 0}) continue;
            // Only a change of colour adds an entry, so each box counts once however wide it is.
            // The comparison is exact, so a blended edge pixel would count as an extra colour and
            // fail the size check.
            if (seen.empty() || !(seen.back() == c)) seen.push_back(c);
        }
        // Fatal, because the loop below indexes five entries.
        ASSERT_EQ(seen.size(), 5u) << "culling " << culling;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[i], lane_colours[i]) << "lane " << i << ", culling " << culling;
        // And the middle lane sits in the middle of the display.
        EXPECT_EQ(p.at(320, 705), lane_colours[2]);
    }
}

TEST_F(GfxRender, CullingDropsTheInsideFacesOfABox) {
    struct Case {
        bool culling;
        Rgb seen;
    };
    // The eye stands inside a big box: every face it sees is a back face.
    const Case cases[] = {{false, lane_colours[2]}, {true, {0, 0, 0}}};
    for (const Case& c : cases) {
        renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
        renderer_->start_3d();
        renderer_->set_culling(c.culling);
        highway_camera();
        // The eye at (0, 0, 23) lies within -50 to 50 across and 0 to 50 in height.
        renderer_->draw_box(-50, -50, 0, 50, 50, 50, lane_textures[2], 1, 1);
        renderer_->set_culling(false);
        renderer_->end_3d();
        renderer_->end_frame();
        const Picture p = shot();
        // The centre pixel looks at the far wall and the one below at the floor, so two different
        // faces are tested.
        EXPECT_EQ(p.at(320, 480), c.seen) << "culling " << c.culling;
        EXPECT_EQ(p.at(20, 900), c.seen) << "culling " << c.culling;
    }
}

TEST_F(GfxRender, DepthTestHidesFartherBoxesOnlyWhenOn) {
    struct Case {
        bool depth_test;
        Rgb centre;
    };
    // A near green box drawn first, a bigger far blue one behind it after it.
    const Case cases[] = {{true, lane_colours[0]}, {false, lane_colours[3]}};
    for (const Case& c : cases) {
        renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
        renderer_->start_3d();
        renderer_->set_depth_test(c.depth_test);
        highway_camera();
        renderer_->draw_box(40, -3, 0, 42, 3, 20, lane_textures[0], 1, 1);
        renderer_->draw_box(80, -10, 0, 82, 10, 20, lane_textures[3], 1, 1);
        renderer_->end_3d();
        renderer_->end_frame();
        const Picture p = shot();
        // This line of sight passes x = 40 at a height of about 16.5 and x = 80 at about 10, so it
        // meets both boxes, each 20 high.
        EXPECT_EQ(p.at(320, 450), c.centre) << "depth test " << c.depth_test;
        // Column 250 looks about 3.4 to the side at x = 40, just past the near box's half width of
        // 3, and 6.8 at x = 80, inside the far box's 10.
        EXPECT_EQ(p.at(250, 450), lane_colours[3]) << "the far box shows beside the near one";
    }
}

TEST_F(GfxRender, AdditiveBlendAddsAndNormalBlendMixes) {
    struct Case {
        const char* what;
        rt::Blend blend;
        double alpha;
        Rgb expected;
    };
    // Green drawn over red.
    const Case cases[] = {
        {"additive, opaque", rt::Blend::additive, 1, {255, 255, 0}},
        {"additive, half", rt::Blend::additive, 0.5, {255, 128, 0}},
        {"normal, opaque", rt::Blend::normal, 1, {0, 255, 0}},
        {"normal, half", rt::Blend::normal, 0.5, {128, 128, 0}},
    };
    // Additive keeps the red and adds green times alpha: 255 * 0.5 gives 128. Normal also scales
    // what is already there by 1 - alpha, so at half both channels end at 128.
    for (const Case& c : cases) {
        renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
        renderer_->set_colour(rt::colour_red);
        renderer_->draw_rectangle(10, 10, 50, 50, false);
        renderer_->set_blend(c.blend);
        renderer_->set_colour(rt::make_colour(0, 255, 0));
        renderer_->set_alpha(c.alpha);
        renderer_->draw_rectangle(10, 10, 50, 50, false);
        // Blend and alpha go back to their defaults so that the next case lays its red ground
        // opaque.
        renderer_->set_blend(rt::Blend::normal);
        renderer_->set_alpha(1);
        renderer_->end_frame();
        // The second shot() runs only when the check fails, to put the colour in the message.
        EXPECT_TRUE(near(shot().at(30, 30), c.expected)) << c.what << ": " << shot().at(30, 30);
    }
}

TEST_F(GfxRender, AdditiveFireWallBrightensTheBoxBehindIt) {
    renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
    renderer_->start_3d();
    highway_camera();
    // The box has to come first: additive blending adds to what is already in the frame.
    renderer_->draw_box(60, -5, 0, 62, 5, 12, lane_textures[1], 1, 1);  // red
    renderer_->set_blend(rt::Blend::additive);
    renderer_->set_colour(rt::make_colour(0, 0, 255));
    renderer_->draw_wall(50, -2.5, 2.15, 50, 2.5, 12.15, 11, 1, 1);
    renderer_->set_blend(rt::Blend::normal);
    renderer_->set_colour(rt::colour_white);
    renderer_->end_3d();
    renderer_->end_frame();
    const Picture p = shot();
    // Find a pixel of the wall over the box: it shows red plus blue.
    bool found = false;
    // The wall covers about rows 494 to 646 of this column and the box about 466 to 621, so they
    // overlap well inside the rows searched.
    for (int y = 500; y < 800 && !found; y += 2)
        if (p.at(320, y) == Rgb{255, 0, 255}) found = true;
    EXPECT_TRUE(found);
}

TEST_F(GfxRender, SpritesBySubImageOriginScaleColourAndAlpha) {
    struct Case {
        const char* what;
        double subimage;
        bool ext;
        double xscale;
        int colour;   // draw_sprite_ext's, or the drawing colour for draw_sprite
        double alpha; // likewise
        int probe_x;  // from the drawing point
        Rgb expected;
    };
    // Sub-images drop their fraction and wrap modulo 3: 3.7 becomes 3 and then 0, red; -1 becomes
    // 2, white. With the origin at 8 the sprite reaches from -8 to 8 around the drawing point, so
    // -7 is inside and 9 is outside; scaled by 2 it reaches 16, so 14 is inside.
    const Case cases[] = {
        {"second sub-image", 1, false, 1, rt::colour_white, 1, 0, {0, 0, 255}},
        {"sub-images wrap around", 3.7, false, 1, rt::colour_white, 1, 0, {255, 0, 0}},
        {"negative sub-images wrap too", -1, false, 1, rt::colour_white, 1, 0, {255, 255, 255}},
        {"the origin is at the drawing point", 0, false, 1, rt::colour_white, 1, -7, {255, 0, 0}},
        {"beyond the image nothing is drawn", 0, false, 1, rt::colour_white, 1, 9, {0, 0, 0}},
        {"draw_sprite ignores the drawing colour", 2, false, 1, rt::colour_red, 1, 0, {255, 255, 255}},
        {"draw_sprite takes the drawing alpha", 2, false, 1, rt::colour_white, 0.5, 0, {128, 128, 128}},
        {"draw_sprite_ext tints", 2, true, 1, rt::make_colour(0, 255, 0), 1, 0, {0, 255, 0}},
        {"draw_sprite_ext scales", 2, true, 2, rt::colour_white, 1, 14, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
        if (c.ext) {
            // The colour and alpha go in as arguments here, so the drawing state is left at white
            // and opaque.
            renderer_->draw_sprite_ext("spr", c.subimage, 300, 200, c.xscale, c.xscale, 0, c.colour, c.alpha);
        } else {
            renderer_->set_colour(c.colour);
            renderer_->set_alpha(c.alpha);
            renderer_->draw_sprite("spr", c.subimage, 300, 200);
            // Restored so that a tint or half alpha from this case does not carry into the next.
            renderer_->set_colour(rt::colour_white);
            renderer_->set_alpha(1);
        }
        renderer_->end_frame();
        const Rgb got = shot().at(300 + c.probe_x, 200);
        EXPECT_TRUE(near(got, c.expected)) << c.what << ": " << got;
    }
}

TEST_F(GfxRender, BackgroundsPlainAndStretched) {
    renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
    renderer_->draw_background("bg", 10, 10);
    // The last two numbers are a size, not a corner: the picture covers 100 to 300 across and 100
    // to 400 down. Read as a corner at (200, 300), the probe at (298, 398) would be black.
    renderer_->draw_background_stretched("bg", 100, 100, 200, 300);
    renderer_->end_frame();
    const Picture p = shot();
    const Rgb cyan{0, 255, 255}, black{0, 0, 0};
    EXPECT_EQ(p.at(40, 20), cyan);
    // Drawn at x = 10 and 32 wide, it ends at 42.
    EXPECT_EQ(p.at(43, 20), black) << "plain: its own 32 x 16 size";
    EXPECT_EQ(p.at(298, 398), cyan);
    EXPECT_EQ(p.at(302, 398), black);
}

TEST_F(GfxRender, BackgroundPartsAreCutFromThePictureAndDrawnUnscaled) {
    renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
    renderer_->draw_background_part("thirds", 16, 0, 16, 16, 200, 200);  // its blue middle third
    // Columns 40 to 56 are asked for, but the picture ends at 48. Only 8 columns are drawn, at 300
    // to 307, with no stretching to fill the 16 and no wrapping back to red.
    renderer_->draw_background_part("thirds", 40, 4, 16, 8, 300, 300);   // runs past its right edge
    renderer_->end_frame();
    const Picture p = shot();
    const Rgb blue{0, 0, 255}, white{255, 255, 255}, black{0, 0, 0};
    EXPECT_EQ(p.at(201, 201), blue);
    EXPECT_EQ(p.at(214, 214), blue);
    EXPECT_EQ(p.at(198, 208), black) << "the red third left out";
    EXPECT_EQ(p.at(217, 208), black) << "the white third left out";
    EXPECT_EQ(p.at(301, 301), white);
    EXPECT_EQ(p.at(306, 306), white);
    EXPECT_EQ(p.at(310, 304), black) << "nothing beyond the picture's edge";
    EXPECT_EQ(p.at(304, 309), black) << "8 rows high";
}

TEST_F(GfxRender, PicturesAtWholeMultiplesOfTheirTexelsShowThemAsBlocks) {
    struct Case {
        const char* what;
        double view_w, view_h;
        bool blocks;  // every pixel one texel's colour; otherwise the filter blends at the edges
    };
    // The display's 640 x 960 is divided by the view's size: 320 x 480 gives 2 and 2, 640 x 480
    // gives 1 and 2. The last two give 1.5 and just under 1, where texel edges fall inside pixels.
    const Case cases[] = {
        {"twice across and down", 320, 480, true},
        {"the display's width, twice down", 640, 480, true},
        {"one and a half times", 640 / 1.5, 960 / 1.5, false},
        {"a view off the whole pixels", 640.5, 480, false},
    };
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255};
    for (const Case& c : cases) {
        renderer_->begin_frame(rt::colour_black, 0, 0, c.view_w, c.view_h);
        // Filtering is switched on in every case, so the sharp blocks must come from the scale and
        // not from this setting.
        renderer_->set_texture_interpolation(true);
        renderer_->draw_background("thirds", 0, 0);
        renderer_->end_frame();
        const Picture p = shot();
        int blends = 0;
        // Walks the picture's width on the display, 48 texels times the scale, and stops short of
        // its right edge, where the black background begins. For the 320-wide view that is 95
        // columns.
        for (int x = 0; x < static_cast<int>(48 * 640 / c.view_w) - 1; ++x) {
            const Rgb px = p.at(x, 1);
            if (!(px == red || px == blue || px == white)) ++blends;
        }
        // Checks both directions: whole multiples may not blend at all, and the other scales must
        // blend somewhere.
        EXPECT_EQ(blends == 0, c.blocks) << c.what << ": " << blends << " blended pixels";
    }
}

TEST_F(GfxRender, TextFromTheGlyphAtlasByAlignment) {
    struct Case {
        rt::HAlign align;
        int left;  // where "AB" starts: 6-wide glyphs with an advance of 7
    };
    // "AB" is 2 * 7 = 14 wide, so centred text starts at 200 - 7 and right-aligned text at 200 -
    // 14.
    const Case cases[] = {{rt::HAlign::left, 200}, {rt::HAlign::center, 193}, {rt::HAlign::right, 186}};
    for (const Case& c : cases) {
        renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
        renderer_->set_font("tiny");
        renderer_->set_halign(c.align);
        renderer_->set_colour(rt::colour_red);
        renderer_->draw_text(200, 300, "AB");
        renderer_->end_frame();
        const Picture p = shot();
        const Rgb red{255, 0, 0}, black{0, 0, 0};
        EXPECT_EQ(p.at(c.left + 3, 305), red) << "A";
        // A fills offsets 0 to 5 and B starts at 7, so offset 6 is the spare column of A's
        // advance.
        EXPECT_EQ(p.at(c.left + 6, 305), black) << "the gap between the glyphs";
        EXPECT_EQ(p.at(c.left + 10, 305), red) << "B";
        EXPECT_EQ(p.at(c.left + 3, 300), black) << "the glyphs start one row below the top";
        // The width is the sum of the advances, including the gap after the last glyph, and does
        // not depend on the alignment.
        EXPECT_DOUBLE_EQ(renderer_->text_width("AB"), 14);
    }
    renderer_->set_halign(rt::HAlign::left);
    renderer_->set_colour(rt::colour_white);
}

TEST_F(GfxRender, MissingOrBrokenArtNeverCrashes) {
    // From here to GetCapturedStderr the messages are held back for checking, so the two calls
    // must stay paired.
    testing::internal::CaptureStderr();
    renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
    renderer_->set_font("broken");
    renderer_->draw_text(10, 10, "AB");
    renderer_->set_font("no_such_font");
    renderer_->draw_text(10, 10, "AB");
    renderer_->draw_sprite("no_such_sprite", 0, 50, 50);
    renderer_->draw_background("no_such_background", 0, 0);
    renderer_->start_3d();
    highway_camera();
    renderer_->draw_box(40, -10, 0, 42, 10, 20, 99, 1, 1);
    // The same missing texture a second time, so the log can show that the failure is remembered
    // and not reported again.
    renderer_->draw_box(40, -10, 0, 42, 10, 20, 99, 1, 1);
    renderer_->end_3d();
    renderer_->end_frame();
    const std::string log = testing::internal::GetCapturedStderr();
    const Picture p = shot();
    // The missing texture shows as a magenta checker.
    int magenta = 0;
    // The box's half width of 10 reaches about 190 pixels to each side of column 320, so the
    // columns walked lie on its front face.
    for (int x = 200; x < 440; ++x)
        if (p.at(x, 620) == Rgb{255, 0, 255}) ++magenta;
    EXPECT_GT(magenta, 20);
    EXPECT_NE(log.find("textures/99.png"), std::string::npos) << log;
    // The first and last occurrence are the same one, so the name appears exactly once.
    EXPECT_EQ(log.find("textures/99.png"), log.rfind("textures/99.png")) << "one message per missing file";
    EXPECT_NE(log.find("broken"), std::string::npos) << log;
    // The font still set here is one that could not be found; an empty string measures zero even
    // so.
    EXPECT_EQ(renderer_->text_width(""), 0);
}

TEST_F(GfxRender, OneDrawCallForManyBoxesOfOneTexture) {
    renderer_->begin_frame(rt::colour_black, 0, 0, 640, 960);
    renderer_->start_3d();
    highway_camera();
    for (int i = 0; i < 600; ++i) {
        renderer_->transform_identity();
        // i / 5 is the row and i % 5 the lane: 120 rows of five, 10 apart, the last at 44 + 1190 =
        // 1234, well before the far plane.
        renderer_->transform_add_translation(44 + 10 * (i / 5), -11.2 + 5.6 * (i % 5), 0);
        renderer_->draw_box(-1.5, -2.5, 0, 0.5, 2.5, 1.45, lane_textures[0], 1, 1);
    }
    // A different texture cannot share the batch, so this one box accounts for the second draw
    // call.
    renderer_->draw_box(0, 0, 0, 1, 1, 1, lane_textures[1], 1, 1);
    renderer_->end_3d();
    renderer_->end_frame();
    // The 600 boxes differ in their transforms yet still share one call, so a change of transform
    // must not end a batch.
    EXPECT_EQ(renderer_->last_frame_stats().draw_calls, 2);
    // Six faces for each of 600 + 1 boxes: none are left out of the count, even far down the
    // highway.
    EXPECT_EQ(renderer_->last_frame_stats().quads, 601 * 6);
}

TEST_F(GfxRender, ScreenshotIsTheLastFinishedFrameTopRowFirst) {
    std::string error;
    // Nothing has been finished yet, so there is no picture to save; the call reports this instead
    // of writing an empty one.
    EXPECT_FALSE(renderer_->screenshot((data_->dir / "early.png").string(), error));
    EXPECT_NE(error.find("no frame"), std::string::npos) << error;

    renderer_->begin_frame(rt::make_colour(0, 0, 80), 0, 0, 640, 960);
    renderer_->set_colour(rt::colour_red);
    // Only the top 20 rows are red. In a picture saved bottom row first, the red would turn up at
    // row 950 and the background at row 5.
    renderer_->draw_rectangle(0, 0, 640, 20, false);
    renderer_->draw_rectangle(100, 500, 200, 600, true);
    renderer_->set_colour(rt::colour_white);
    // The previous contents are not offered either: between begin_frame and end_frame the call
    // fails.
    EXPECT_FALSE(renderer_->screenshot((data_->dir / "mid.png").string(), error)) << "mid-frame";
    renderer_->end_frame();
    // Drawing after the frame must not reach the picture.
    renderer_->draw_rectangle(0, 900, 640, 960, false);

    const Picture p = shot();
    EXPECT_EQ(p.at(320, 5), Rgb({255, 0, 0}));
    EXPECT_EQ(p.at(320, 950), Rgb({0, 0, 80}));
    EXPECT_EQ(p.at(100, 550), Rgb({255, 0, 0})) << "outline";
    EXPECT_EQ(p.at(150, 550), Rgb({0, 0, 80})) << "inside the outline";

    // The message has to name the path, so that the user can tell which file could not be written.
    EXPECT_FALSE(renderer_->screenshot("/nonexistent-dir/shot.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
}

// Drawables of other shapes: frames keep the display's shape inside bars of the game's night sky
// (its colour, with small stars), a tall phone's above and below.
TEST(GfxLetterbox, FramesKeepTheirShapeInAnyDrawable) {
    struct Case {
        int w, h;
        int vx, vy, vw, vh;
    };
    // The largest 2:3 rectangle that fits, centred. 800 x 960 leaves 160 spare columns, 80 a side.
    // At 390 wide the height is 390 * 960 / 640 = 585, leaving 259 rows: 129 below and 130 above.
    // The last case fits exactly and has no bars.
    const Case cases[] = {{800, 960, 80, 0, 640, 960},
                          {640, 1200, 0, 120, 640, 960},
                          {390, 844, 0, 129, 390, 585},
                          {320, 480, 0, 0, 320, 480}};
    // Stays empty, since plain rectangles need no art.
    rt::Assets assets;
    for (const Case& c : cases) {
        std::string error;
        auto ctx = make_offscreen_context(error, OffscreenPath::any, c.w, c.h);
        // Leaves the whole test and not just this case, because the macro returns from the
        // function.
        if (!ctx) GTEST_SKIP() << "no GL context on this machine: " << error;
        auto r = make_gl_renderer(*ctx, assets, error);
        ASSERT_TRUE(r) << error;
        r->begin_frame(rt::make_colour(0, 200, 0), 0, 0, 640, 960);
        r->set_colour(rt::colour_red);
        r->draw_rectangle(0, 0, 320, 960, false);  // the left half of the display
        r->end_frame();
        int vx, vy, vw, vh;
        r->viewport(vx, vy, vw, vh);
        EXPECT_EQ(vx, c.vx);
        EXPECT_EQ(vy, c.vy);
        EXPECT_EQ(vw, c.vw);
        EXPECT_EQ(vh, c.vh);

        auto pixel = [&](int x, int y) {  // GL's rows count from the bottom
            unsigned char px[4] = {};
            // Bound again before each read, so the result does not depend on which framebuffer the
            // renderer left bound.
            glBindFramebuffer(GL_FRAMEBUFFER, ctx->framebuffer());
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            return Rgb{px[0], px[1], px[2]};
        };
        // A quarter and three quarters across the viewport fall in the red half and the green
        // half, which shows that the drawing is scaled with the viewport and not just cut off.
        EXPECT_EQ(pixel(c.vx + c.vw / 4, c.vy + c.vh / 2), Rgb({255, 0, 0})) << c.w << "x" << c.h;
        EXPECT_EQ(pixel(c.vx + c.vw * 3 / 4, c.vy + c.vh / 2), Rgb({0, 200, 0})) << c.w << "x" << c.h;
        // Every pixel of a bar is the sky's colour or a star's light grey; both are there.
        auto check_bar = [&](int x0, int y0, int x1, int y1, const char* which) {
            std::vector<unsigned char> px(static_cast<size_t>((x1 - x0) * (y1 - y0)) * 4);
            glBindFramebuffer(GL_FRAMEBUFFER, ctx->framebuffer());
            // Four bytes per pixel keep each row a multiple of GL's default alignment of 4, so
            // rows of any width arrive without padding and the buffer size is exact.
            glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            int sky = 0, stars = 0, other = 0;
            for (size_t i = 0; i < px.size(); i += 4) {
                if (px[i] == 27 && px[i + 1] == 16 && px[i + 2] == 66)
                    ++sky;
                else if (px[i] >= 140 && px[i] == px[i + 1] && px[i + 2] >= px[i])
                    ++stars;
                else
                    ++other;
            }
            EXPECT_EQ(other, 0) << which << " bar of " << c.w << "x" << c.h;
            EXPECT_GT(stars, 0) << which << " bar of " << c.w << "x" << c.h;
            // Stars must stay sparse: at least ten sky pixels for each star pixel.
            EXPECT_GT(sky, stars * 10) << which << " bar of " << c.w << "x" << c.h;
        };
        if (c.vx > 0) {
            check_bar(0, 0, c.vx, c.h, "left");
            // The ranges end before x1 and y1, so this bar starts at the first column past the
            // display and runs to the drawable's edge.
            check_bar(c.vx + c.vw, 0, c.w, c.h, "right");
        }
        if (c.vy > 0) {
            check_bar(0, 0, c.w, c.vy, "bottom");
            check_bar(0, c.vy + c.vh, c.w, c.h, "top");
        }

        // The screenshot is the display alone, at 640 x 960.
        const std::string path = (fs::temp_directory_path() / "tavlorin-gfx-letterbox.png").string();
        // The size is the same for each drawable, so a 320 x 480 one is enlarged and the bars are
        // left out.
        ASSERT_TRUE(r->screenshot(path, error)) << error;
        int w = 0, h = 0, n = 0;
        unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 3);
        ASSERT_TRUE(png);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 960);
        EXPECT_EQ(png[0], 255) << "the top-left of the display, not a bar";
        // Row 480, column 600, and + 1 for the green byte: the right half, which kept the clear
        // colour's 200.
        EXPECT_EQ(png[(480 * 640 + 600) * 3 + 1], 200);
        stbi_image_free(png);
        fs::remove(path);
    }
}

TEST(GfxOffscreenContext, EglWithoutSdlAlsoDraws) {
    std::string error;
    // Asks for the EGL path by name, since the default choice could succeed another way and leave
    // this one untested.
    auto ctx = make_offscreen_context(error, OffscreenPath::egl);
    if (!ctx) GTEST_SKIP() << "no EGL context on this machine: " << error;
    std::cerr << "[gfx] EGL context: " << ctx->description() << "\n";
    rt::Assets assets;
    auto r = make_gl_renderer(*ctx, assets, error);
    ASSERT_TRUE(r) << error;
    // Nothing is drawn, so the pixel read below is the clear colour alone, which is enough to show
    // that frames reach this context's framebuffer.
    r->begin_frame(rt::make_colour(10, 20, 30), 0, 0, 640, 960);
    r->end_frame();
    unsigned char px[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->framebuffer());
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(Rgb({px[0], px[1], px[2]}), Rgb({10, 20, 30}));
}

TEST(GfxOffscreenContext, ABadSizeIsRefusedWithAMessage) {
    std::string error;
    // There is no skip here: the size has to be refused with this message even on a machine that
    // can make no context.
    EXPECT_FALSE(make_offscreen_context(error, OffscreenPath::any, 0, 960));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

}  // namespace
