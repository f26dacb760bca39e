// The drawing interface: 3D mode and its switches, projections, textured boxes, floors and walls
// under a transform, blending, sprites, backgrounds, text. Backends: OpenGL ES 3 and null.
#pragma once
#include <memory>
#include <string>

#include "runtime/assets.hpp"
#include "runtime/handles.hpp"

namespace rt {

// Colours are 24-bit numbers with blue in the high byte and red in the low byte.
constexpr int colour_white = 16777215;
// A colour from its red, green and blue parts (colours keep blue in the high byte).
constexpr int colour_rgb(int r, int g, int b) { return (b << 16) | (g << 8) | r; }
constexpr int colour_black = 0;
constexpr int colour_red = 255;
inline int colour_red_of(int c) { return c & 0xff; }
inline int colour_green_of(int c) { return (c >> 8) & 0xff; }
inline int colour_blue_of(int c) { return (c >> 16) & 0xff; }
inline int make_colour(int r, int g, int b) { return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16); }

enum class Blend { normal, additive };
enum class HAlign { left, center, right };

class Renderer {
public:
    virtual ~Renderer() = default;

    // Frame: clears to the colour and resets the projection to an orthographic one of the view
    // (room coordinates x, y, w, h). 3D mode and its switches persist from frame to frame.
    virtual void begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) = 0;
    virtual void end_frame() = 0;

    // 3D mode: while on, the depth buffer is used and primitives are drawn in 3D.
    virtual void start_3d() = 0;
    virtual void end_3d() = 0;
    virtual bool in_3d() const = 0;
    virtual void set_depth_test(bool on) = 0;  // hidden-surface removal
    virtual void set_lighting(bool on) = 0;
    virtual void set_culling(bool on) = 0;
    virtual void set_shading_smooth(bool on) = 0;
    virtual void set_texture_interpolation(bool on) = 0;
    virtual void set_alpha_blend(bool on) = 0;
    virtual void set_blend(Blend mode) = 0;

    virtual void set_projection_ortho(double x, double y, double w, double h, double angle_deg = 0) = 0;
    // Looking from `from` toward `to` with `up` as the up direction; fov is vertical, in degrees.
    virtual void set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto,
                                            double zto, double xup, double yup, double zup, double fov_deg,
                                            double aspect, double znear, double zfar) = 0;

    // The world transform of 3D primitives: identity, then rotations and translations added in turn
    // (each added one applies after the ones before it).
    virtual void transform_identity() = 0;
    virtual void transform_add_rotation_z(double degrees) = 0;
    virtual void transform_add_translation(double x, double y, double z) = 0;

    // Textures are the game's numbered images (DATA/textures/N.png). Repeats count how many times
    // the texture is laid across the primitive in each direction.
    virtual void draw_box(double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                          double hrepeat, double vrepeat) = 0;
    // A rectangle from (x1, y1) to (x2, y2), its height z1 along the edge at x1 and z2 at x2.
    virtual void draw_floor(double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                            double hrepeat, double vrepeat) = 0;
    // A vertical rectangle from (x1, y1) to (x2, y2) on the ground, from height z1 to z2.
    virtual void draw_wall(double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                           double hrepeat, double vrepeat) = 0;

    // Drawing state used by the 2D calls (and tinting 3D primitives).
    virtual void set_colour(int colour) = 0;
    virtual int colour() const = 0;
    virtual void set_alpha(double alpha) = 0;
    virtual double alpha() const = 0;
    RT_NAME_LOOKUP("font") virtual void set_font(const std::string& font) = 0;
    virtual void set_halign(HAlign a) = 0;

    // 2D, in the current projection's coordinates (y downward).
    RT_NAME_LOOKUP("sprite") virtual void draw_sprite(const std::string& sprite, double subimage, double x, double y) = 0;
    RT_NAME_LOOKUP("sprite") virtual void draw_sprite_ext(const std::string& sprite, double subimage, double x, double y, double xscale,
                                 double yscale, double rotation_deg, int colour, double alpha) = 0;
    RT_NAME_LOOKUP("background") virtual void draw_background(const std::string& background, double x, double y) = 0;
    RT_NAME_LOOKUP("background") virtual void draw_background_stretched(const std::string& background, double x, double y, double w,
                                           double h) = 0;
    // The part [left, left + w) x [top, top + h) of a background (in its texels), drawn unscaled with
    // its top-left corner at (x, y): a backdrop drawn around something opaque, not beneath it.
    RT_NAME_LOOKUP("background") virtual void draw_background_part(const std::string& background, double left, double top, double w, double h,
                                      double x, double y) = 0;
    // Text placed by its top-left corner (or top-centre / top-right by the alignment).
    virtual void draw_text(double x, double y, const std::string& text) = 0;
    virtual void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) = 0;
    virtual double text_width(const std::string& text) = 0;

    // Every colour drawn from now on is multiplied by `factor` (0..1): what a veil of black at
    // opacity 1 - factor drawn over it later would make of it, for the price of nothing. 1 by
    // default; the engine sets it at the start of each frame.
    virtual void set_shade(double factor) { (void)factor; }

    // The same, by the handles the game took when it registered its kinds.
    void set_font(const FontRef& font) { set_font(font.name()); }
    void draw_sprite(const SpriteRef& sprite, double subimage, double x, double y) {
        draw_sprite(sprite.name(), subimage, x, y);
    }
    void draw_sprite_ext(const SpriteRef& sprite, double subimage, double x, double y, double xscale, double yscale,
                         double rotation_deg, int colour, double alpha) {
        draw_sprite_ext(sprite.name(), subimage, x, y, xscale, yscale, rotation_deg, colour, alpha);
    }
    void draw_background(const BackgroundRef& background, double x, double y) {
        draw_background(background.name(), x, y);
    }
    void draw_background_stretched(const BackgroundRef& background, double x, double y, double w, double h) {
        draw_background_stretched(background.name(), x, y, w, h);
    }
    void draw_background_part(const BackgroundRef& background, double left, double top, double w, double h, double x,
                              double y) {
        draw_background_part(background.name(), left, top, w, h, x, y);
    }

    // Writes the last finished frame as a PNG. False (with a message) when not possible.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
};

// Draws nothing; keeps the drawing state so that code reading it back behaves.
std::unique_ptr<Renderer> make_null_renderer();

}  // namespace rt
