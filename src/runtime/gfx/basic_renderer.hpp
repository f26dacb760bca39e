// The drawing state every backend keeps (colour, alpha, font, 3D switches, projection, world
// transform), with drawing calls that do nothing: the null backend as it stands, and the base of
// the recording and OpenGL backends.
#pragma once
#include <string>

#include "runtime/gfx/matrix.hpp"
#include "runtime/gfx/renderer.hpp"

namespace rt::gfx {

// The display the game is made for; windows and screenshots keep its shape.
constexpr int display_width_px = 640;
// The colour of the bars around the letterboxed game: the top of the menu's sky (the page's
// shell uses the same, #1b1042).
constexpr int bar_sky_red = 27, bar_sky_green = 16, bar_sky_blue = 66;
constexpr int display_height_px = 960;

struct Switches {
    bool in_3d = false;
    bool depth_test = true;
    bool lighting = false;
    bool culling = false;
    bool shading_smooth = true;
    bool texture_interpolation = true;
    bool alpha_blend = true;
    Blend blend = Blend::normal;
};

class BasicRenderer : public Renderer {
public:
    void begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) override;
    void end_frame() override {}

    void start_3d() override { switches_.in_3d = true; }
    void end_3d() override { switches_.in_3d = false; }
    bool in_3d() const override { return switches_.in_3d; }
    void set_depth_test(bool on) override { switches_.depth_test = on; }
    void set_lighting(bool on) override { switches_.lighting = on; }
    void set_culling(bool on) override { switches_.culling = on; }
    void set_shading_smooth(bool on) override { switches_.shading_smooth = on; }
    void set_texture_interpolation(bool on) override { switches_.texture_interpolation = on; }
    void set_alpha_blend(bool on) override { switches_.alpha_blend = on; }
    void set_blend(Blend mode) override { switches_.blend = mode; }

    void set_projection_ortho(double x, double y, double w, double h, double angle_deg = 0) override;
    void set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                                    double xup, double yup, double zup, double fov_deg, double aspect, double znear,
                                    double zfar) override;

    void transform_identity() override { world_ = Mat4::identity(); }
    void transform_add_rotation_z(double degrees) override { world_ = Mat4::rotation_z(degrees) * world_; }
    void transform_add_translation(double x, double y, double z) override {
        world_ = Mat4::translation(x, y, z) * world_;
    }

    void draw_box(double, double, double, double, double, double, int, double, double) override {}
    void draw_floor(double, double, double, double, double, double, int, double, double) override {}
    void draw_wall(double, double, double, double, double, double, int, double, double) override {}

    void set_colour(int colour) override { colour_ = colour & 0xffffff; }
    int colour() const override { return colour_; }
    void set_alpha(double alpha) override;
    double alpha() const override { return alpha_; }
    void set_font(const std::string& font) override { font_ = font; }
    void set_halign(HAlign a) override { halign_ = a; }
    void set_shade(double factor) override { shade_ = factor >= 0 && factor <= 1 ? factor : 1; }
    double shade() const { return shade_; }

    void draw_sprite(const std::string&, double, double, double) override {}
    void draw_sprite_ext(const std::string&, double, double, double, double, double, double, int, double) override {}
    void draw_background(const std::string&, double, double) override {}
    void draw_background_stretched(const std::string&, double, double, double, double) override {}
    void draw_background_part(const std::string&, double, double, double, double, double, double) override {}
    void draw_text(double, double, const std::string&) override {}
    void draw_rectangle(double, double, double, double, bool) override {}
    // Without glyph metrics: half the font's size per character, as a fallback font would.
    double text_width(const std::string& text) override;

    bool screenshot(const std::string& path, std::string& error) override;

    // Read back by tests and by the backends built on this one.
    const Switches& switches() const { return switches_; }
    const Mat4& projection() const { return projection_; }
    const Mat4& world_transform() const { return world_; }
    const std::string& font() const { return font_; }
    HAlign halign() const { return halign_; }

protected:
    Switches switches_;
    Mat4 projection_;
    Mat4 world_;
    int colour_ = colour_white;
    double alpha_ = 1;
    std::string font_;
    HAlign halign_ = HAlign::left;
    double shade_ = 1;
};

}  // namespace rt::gfx
