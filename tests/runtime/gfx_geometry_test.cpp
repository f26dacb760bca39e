// The drawing maths without a GPU: camera handedness, the world transform, primitive geometry,
// and the drawing state kept by the null and recording renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/gfx/basic_renderer.hpp"
#include "runtime/gfx/matrix.hpp"
#include "runtime/gfx/quad_batch.hpp"
#include "runtime/gfx/recording_renderer.hpp"

namespace {

using namespace rt::gfx;

// Display pixel of a world point under a projection, on the 640 x 960 display.
struct Pixel {
    double x, y;
};
// Divides by w to reach the -1 to 1 range, then maps that to pixels; y is flipped because display
// rows count downward. A point on the view axis gives (320, 480). The point must lie in front of
// the eye: w is negative behind it and the division would mirror the result.
Pixel to_display(const Mat4& p, double x, double y, double z) {
    auto c = p.transform4(x, y, z);
    return {(c[0] / c[3] + 1) / 2 * display_width_px, (1 - c[1] / c[3]) / 2 * display_height_px};
}

// The highway camera of the game's layout: eye 23 up, looking along +x with a slope of -0.2.
Mat4 highway_camera() {
    // The target is one unit ahead and 0.2 lower, which gives the slope. Only the direction from
    // eye to target matters, not its length.
    return perspective_projection({0, 0, 23}, {1, 0, 22.8}, {0, 0, 1}, 60, 640.0 / 960.0, 1, 32000);
}

TEST(GfxCamera, LanesAppearLeftToRightInIncreasingY) {
    const Mat4 p = highway_camera();
    const double lane_y[] = {-11.2, -5.6, 0, 5.6, 11.2};
    // Where the game's layout puts the five tabs on the display, 44 units ahead of the eye.
    const double expected_x[] = {125, 222, 320, 418, 515};
    // Lower than any pixel, so the first lane passes the order check.
    double previous = -1e9;
    for (int i = 0; i < 5; ++i) {
        const Pixel px = to_display(p, 44, lane_y[i], 0);
        // This is the handedness check: a mirrored camera would put lane 0 near 515 and lane 1
        // near 418, failing here.
        EXPECT_GT(px.x, previous) << "lane " << i;
        // The 60 degrees span the height. Depth along the view is (44 + 0.2 * 23) / 1.02 = 47.7,
        // so y = 11.2 lies 11.2 * 1.732 / (2/3) / 47.7 = 0.61 of the half width right of centre,
        // at pixel 515.
        EXPECT_NEAR(px.x, expected_x[i], 3) << "lane " << i;
        EXPECT_NEAR(px.y, 723, 3) << "lane " << i;
        previous = px.x;
    }
}

TEST(GfxCamera, UpIsUpAndFartherIsDeeper) {
    const Mat4 p = highway_camera();
    EXPECT_LT(to_display(p, 60, 0, 5).y, to_display(p, 60, 0, 0).y) << "higher points are higher on screen";
    // The value after the divide by w, which is what a depth test compares. It has to grow with
    // distance, or near and far surfaces would swap.
    auto depth = [&](double x) {
        auto c = p.transform4(x, 0, 0);
        return c[2] / c[3];
    };
    EXPECT_LT(depth(40), depth(80));
    // Behind the eye is outside the view.
    EXPECT_LT(p.transform4(-10, 0, 0)[3], 0);
}

TEST(GfxCamera, DegenerateArgumentsStillGiveAFiniteProjection) {
    struct Case {
        const char* what;
        Vec3 from, to, up;
        double fov, aspect, znear, zfar;
    };
    // Each row takes away something the projection divides by or normalises: the view direction,
    // the sideways vector from crossing view and up, the tangent of the field of view, the aspect,
    // the near distance. The last feeds in a NaN, which would spread through the matrix.
    const Case cases[] = {
        {"eye on its target", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, 60, 0.66, 1, 1000},
        {"up along the line of sight", {0, 0, 10}, {0, 0, 0}, {0, 0, 1}, 60, 0.66, 1, 1000},
        {"zero fov, aspect and near plane", {0, 0, 10}, {1, 0, 10}, {0, 0, 1}, 0, 0, 0, 0},
        {"NaN fov", {0, 0, 10}, {1, 0, 10}, {0, 0, 1}, std::nan(""), 1, 1, 100},
    };
    for (const Case& c : cases) {
        const Mat4 m = perspective_projection(c.from, c.to, c.up, c.fov, c.aspect, c.znear, c.zfar);
        // Only finiteness is required; what the fallback view looks like is left open.
        for (double v : m.m) EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST(GfxOrtho, TopLeftOfTheViewIsTopLeftOfTheScreen) {
    const Mat4 p = ortho_projection(100, 50, 640, 480, 0);
    // The far corner is origin plus size: 100 + 640 = 740 and 50 + 480 = 530.
    const auto tl = p.transform4(100, 50, 0), br = p.transform4(740, 530, 0);
    EXPECT_NEAR(tl[0], -1, 1e-9);
    EXPECT_NEAR(tl[1], 1, 1e-9);
    EXPECT_NEAR(br[0], 1, 1e-9);
    EXPECT_NEAR(br[1], -1, 1e-9);
    // An overlay of 640 x 480 stretched over the 640 x 960 display: overlay (x, y) lies at (x, 2y).
    const Pixel px = to_display(ortho_projection(0, 0, 640, 480, 0), 150, 240, 0);
    // 150 / 640 of the width is 150 px, while 240 / 480 of the height is half of 960, so y doubles
    // and x stays.
    EXPECT_NEAR(px.x, 150, 1e-9);
    EXPECT_NEAR(px.y, 480, 1e-9);
}

TEST(GfxTransform, EachAddedStepAppliesAfterThePrevious) {
    BasicRenderer r;
    // The same two steps run in both orders below. They end at (10, 1) and (0, 11), so a matrix
    // product taken the wrong way round cannot pass.
    r.transform_add_rotation_z(90);
    r.transform_add_translation(10, 0, 0);
    Vec3 p = r.world_transform().transform_point(1, 0, 0);
    EXPECT_NEAR(p.x, 10, 1e-9);  // turned to (0, 1, 0) first, then moved
    EXPECT_NEAR(p.y, 1, 1e-9);

    r.transform_identity();
    r.transform_add_translation(10, 0, 0);
    r.transform_add_rotation_z(90);
    p = r.world_transform().transform_point(1, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-9);  // moved to (11, 0, 0), then turned about the origin
    EXPECT_NEAR(p.y, 11, 1e-9);

    r.transform_identity();
    // Three different coordinates, so a leftover turn, move or swapped axis from the steps above
    // would show.
    p = r.world_transform().transform_point(1, 2, 3);
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_NEAR(p.z, 3, 1e-12);
}

Vec3 pos(const Vertex& v) { return {v.x, v.y, v.z}; }
// Quads are stored as four consecutive vertices. The cross product of the edges from corner 0 to
// corners 1 and 2 points to the side from which the winding looks counter-clockwise. It is not
// normalised, so callers use only its sign.
Vec3 quad_normal(const std::vector<Vertex>& v, std::size_t q) {
    return cross(pos(v[q * 4 + 1]) - pos(v[q * 4]), pos(v[q * 4 + 2]) - pos(v[q * 4]));
}

TEST(GfxBox, SixFacesAllWoundOutwardWithTheirRepeats) {
    // Corners given in the reverse order still make the same box.
    QuadBatch b;
    // x runs from 3.5 down to 1.5 and y from 2.5 down to -2.5, while z goes up, so the corners
    // need sorting per axis before the faces are built.
    append_box(b, Mat4::translation(100, 0, 0), 3.5, 2.5, 1.45, 1.5, -2.5, 0, 2, 3, rgba_of(rt::colour_red, 0.5));
    ASSERT_EQ(b.quads(), box_quads);
    const auto& v = b.vertices();
    // The middle of the box after the move: 100 + (1.5 + 3.5) / 2, then 0, then 1.45 / 2.
    const Vec3 centre{102.5, 0, 0.725};
    double min_x = 1e9, max_x = -1e9;
    for (std::size_t q = 0; q < b.quads(); ++q) {
        Vec3 face_centre{0, 0, 0};
        float max_u = 0, max_v = 0;
        for (int k = 0; k < 4; ++k) {
            const Vertex& c = v[q * 4 + k];
            // Adding a quarter of each corner leaves the average of the four after the loop.
            face_centre = {face_centre.x + c.x / 4, face_centre.y + c.y / 4, face_centre.z + c.z / 4};
            max_u = std::max(max_u, c.u);
            max_v = std::max(max_v, c.v);
            min_x = std::min<double>(min_x, c.x);
            max_x = std::max<double>(max_x, c.x);
            EXPECT_EQ(c.r, 255);
            EXPECT_EQ(c.g, 0);
            EXPECT_EQ(c.a, 128);
        }
        // The vector from the box centre to the face centre points outward, so a positive dot
        // product means the winding does too. Back-face culling depends on this.
        EXPECT_GT(dot(quad_normal(v, q), face_centre - centre), 0) << "face " << q << " faces inward";
        EXPECT_FLOAT_EQ(max_u, 2) << "face " << q;
        EXPECT_FLOAT_EQ(max_v, 3) << "face " << q;
    }
    EXPECT_NEAR(min_x, 101.5, 1e-5);
    EXPECT_NEAR(max_x, 103.5, 1e-5);
}

TEST(GfxFloor, HeightFollowsTheXEdgesAndItFacesUpWhicheverWayRound) {
    struct Case {
        double x1, y1, x2, y2;
    };
    // The four rows cover each combination of rising and falling x and y. Swapping one axis alone
    // reverses the winding, so the floor has to correct for it to keep facing up.
    const Case cases[] = {{12.5, 18.5, 1000, -22.5}, {0, 0, 10, 10}, {10, 0, 0, 10}, {10, 10, 0, 0}};
    for (const Case& c : cases) {
        QuadBatch b;
        append_floor(b, Mat4::identity(), c.x1, c.y1, -1, c.x2, c.y2, 0, 20, 1, {});
        ASSERT_EQ(b.quads(), 1u);
        EXPECT_GT(quad_normal(b.vertices(), 0).z, 0) << c.x1 << "," << c.y1;
        for (const Vertex& v : b.vertices()) {
            // The vertices hold floats and the case holds doubles, hence the tolerance; the two x
            // edges are at least 10 apart, so it cannot confuse them.
            const bool at_x1 = std::abs(v.x - c.x1) < 1e-4;
            EXPECT_FLOAT_EQ(v.z, at_x1 ? -1.f : 0.f);
            // The repeat count lies along the highway.
            EXPECT_FLOAT_EQ(v.u, at_x1 ? 0.f : 20.f);
        }
    }
}

TEST(GfxWall, StandsFromBottomToTopWithTheTextureUpright) {
    QuadBatch b;
    append_wall(b, Mat4::translation(50, 0, 0), 0, -2.5, 2.15, 0, 2.5, 12.15, 1, 1, {});
    ASSERT_EQ(b.quads(), 1u);
    for (const Vertex& v : b.vertices()) {
        EXPECT_FLOAT_EQ(v.x, 50);
        EXPECT_TRUE(v.z == 2.15f || v.z == 12.15f);
        // 5 merely separates the two heights, 2.15 and 12.15. Image rows count from the top, so v
        // = 0 belongs to the upper edge.
        EXPECT_FLOAT_EQ(v.v, v.z > 5 ? 0.f : 1.f) << "the top of the image at the top of the wall";
    }
}

TEST(GfxImage, OriginScaleAndRotation) {
    struct Case {
        const char* what;
        double xscale, yscale, rotation;
        float tl_x, tl_y, br_x, br_y;
    };
    // A 20 x 10 image with its origin at (4, 2), placed at (100, 50).
    const Case cases[] = {
        {"plain", 1, 1, 0, 96, 48, 116, 58},
        {"scaled twice", 2, 2, 0, 92, 46, 132, 66},
        {"mirrored", -1, 1, 0, 104, 48, 84, 58},
        {"a quarter turn counter-clockwise on the screen", 1, 1, 90, 98, 54, 108, 34},
    };
    for (const Case& c : cases) {
        QuadBatch b;
        // The origin is scaled and turned with the image and stays at (100, 50). Scaled twice, the
        // left edge is 100 - 2 * 4 = 92 and the right 92 + 40 = 132. For the quarter turn the
        // offset (-4, -2) becomes (-2, 4), giving (98, 54).
        append_image(b, 100, 50, 20, 10, 4, 2, c.xscale, c.yscale, c.rotation, {}, {});
        const auto& v = b.vertices();
        // Vertex 0 is the image's own top-left corner and vertex 2 the opposite one, so mirroring
        // puts vertex 0 on the right.
        EXPECT_NEAR(v[0].x, c.tl_x, 1e-4) << c.what;
        EXPECT_NEAR(v[0].y, c.tl_y, 1e-4) << c.what;
        EXPECT_NEAR(v[2].x, c.br_x, 1e-4) << c.what;
        EXPECT_NEAR(v[2].y, c.br_y, 1e-4) << c.what;
    }
}

TEST(GfxColour, GameColoursBecomeRgbaBytes) {
    // Red sits in the lowest byte: 32896 is 128 + 128 * 256, so red and green are 128 and blue is
    // 0.
    const Rgba olive = rgba_of(32896, 1);
    EXPECT_EQ(olive.r, 128);
    EXPECT_EQ(olive.g, 128);
    EXPECT_EQ(olive.b, 0);
    const Rgba aqua = rgba_of(16776960, 0.25);
    EXPECT_EQ(aqua.r, 0);
    EXPECT_EQ(aqua.g, 255);
    EXPECT_EQ(aqua.b, 255);
    EXPECT_EQ(aqua.a, 64);
    // Alpha is clamped to 0 to 1 before it becomes a byte, and NaN counts as fully transparent.
    EXPECT_EQ(rgba_of(0, 7).a, 255);
    EXPECT_EQ(rgba_of(0, -1).a, 0);
    EXPECT_EQ(rgba_of(0, std::nan("")).a, 0);
}

TEST(GfxNullRenderer, ReadsBackWhatWasSetAndHasNoScreenshot) {
    auto r = rt::make_null_renderer();
    EXPECT_EQ(r->colour(), rt::colour_white);
    EXPECT_EQ(r->alpha(), 1);
    r->set_colour(rt::make_colour(128, 0, 128));
    r->set_alpha(0.4);
    r->start_3d();
    // 128 + 128 * 65536, with red in the low byte and blue in the third.
    EXPECT_EQ(r->colour(), 8388736);
    EXPECT_DOUBLE_EQ(r->alpha(), 0.4);
    EXPECT_TRUE(r->in_3d());
    r->set_alpha(3);
    EXPECT_EQ(r->alpha(), 1);
    r->begin_frame(0, 0, 0, 640, 960);
    r->draw_text(1, 2, "x");
    r->end_frame();
    EXPECT_TRUE(r->in_3d()) << "3D mode lasts from frame to frame";
    EXPECT_GT(r->text_width("1234"), 0);
    std::string error;
    EXPECT_FALSE(r->screenshot("/tmp/never-written.png", error));
    EXPECT_NE(error.find("OpenGL"), std::string::npos) << error;
}

TEST(GfxRecordingRenderer, RecordsEachDrawWithTheStateItWasMadeIn) {
    RecordingRenderer r;
    r.begin_frame(rt::colour_black, 0, 0, 640, 960);
    r.set_projection_perspective(0, 0, 23, 1, 0, 22.8, 0, 0, 1, 60, 640.0 / 960, 1, 32000);
    r.transform_add_translation(97, 11.2, 0);
    r.set_blend(rt::Blend::additive);
    r.draw_wall(0, -2.5, 2.15, 0, 2.5, 12.15, 11, 1, 1);
    r.set_blend(rt::Blend::normal);
    r.transform_identity();
    r.set_projection_ortho(0, 0, 640, 480);
    r.set_colour(rt::colour_red);
    r.set_alpha(0.5);
    r.set_font("font8");
    r.set_halign(rt::HAlign::center);
    r.draw_text(275, 100, "COMBO");
    r.draw_sprite("sprite51", 0, 78, 320);
    r.draw_sprite_ext("sprite60", 1.4, 260, 185, 2, 1, 0, rt::colour_red, 0.3);
    r.draw_rectangle(0, 0, 10, 10, true);
    r.end_frame();

    ASSERT_EQ(r.primitives.size(), 1u);
    const PrimitiveDraw& wall = r.primitives[0];
    EXPECT_EQ(wall.kind, Primitive::wall);
    EXPECT_EQ(wall.blend, rt::Blend::additive);
    EXPECT_EQ(wall.texture, 11);
    // The transform was reset to identity after this draw, so 97 shows that the record holds its
    // own copy from the moment of drawing.
    EXPECT_NEAR(wall.transform.transform_point(0, 0, 0).x, 97, 1e-9);

    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].text, "COMBO");
    EXPECT_EQ(r.texts[0].colour, rt::colour_red);
    EXPECT_EQ(r.texts[0].alpha, 0.5);
    EXPECT_EQ(r.texts[0].font, "font8");
    EXPECT_EQ(r.texts[0].halign, rt::HAlign::center);

    ASSERT_EQ(r.sprites.size(), 2u);
    EXPECT_EQ(r.sprites[0].colour, rt::colour_white) << "plain sprites ignore the drawing colour";
    EXPECT_EQ(r.sprites[0].alpha, 0.5) << "but not the drawing alpha";
    EXPECT_TRUE(r.sprites[1].ext);
    EXPECT_EQ(r.sprites[1].colour, rt::colour_red);
    EXPECT_EQ(r.sprites[1].xscale, 2);

    ASSERT_EQ(r.rectangles.size(), 1u);
    EXPECT_TRUE(r.rectangles[0].outline);

    // begin_frame adds the first one, an orthographic view, before the two set explicitly.
    ASSERT_EQ(r.projections.size(), 3u);
    EXPECT_FALSE(r.projections[0].perspective);
    EXPECT_TRUE(r.projections[1].perspective);
    EXPECT_EQ(r.projections[2].args[3], 480);
    EXPECT_EQ(r.frames_ended, 1);

    r.clear();
    EXPECT_TRUE(r.texts.empty());
    EXPECT_EQ(r.colour(), rt::colour_red) << "clearing the record keeps the state";
}

}  // namespace
