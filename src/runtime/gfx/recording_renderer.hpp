// A renderer that draws nothing and writes down every drawing call with the state it was made in:
// for tests, which check what the game drew, where, in which colour and under which camera, and
// for the window, which learns from it whether a frame would show anything new.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gfx/basic_renderer.hpp"

namespace rt::gfx {

struct TextDraw {
    double x, y;
    std::string text;
    int colour;
    double alpha;
    std::string font;
    HAlign halign;
};

struct SpriteDraw {
    std::string name;
    double subimage;
    double x, y;
    double xscale = 1, yscale = 1, rotation_deg = 0;
    int colour = colour_white;  // white for draw_sprite
    double alpha = 1;
    bool ext = false;  // drawn by draw_sprite_ext
};

struct BackgroundDraw {
    std::string name;
    double x, y;
    double w = 0, h = 0;  // only when stretched
    bool stretched = false;
    double alpha = 1;
    bool part = false;        // a part of it, drawn unscaled at (x, y), of size w x h:
    double left = 0, top = 0;  // its top-left corner in the background
};

struct RectangleDraw {
    double x1, y1, x2, y2;
    bool outline;
    int colour;
    double alpha;
};

enum class Primitive { box, floor, wall };

struct PrimitiveDraw {
    Primitive kind;
    double x1, y1, z1, x2, y2, z2;
    int texture;
    double hrepeat, vrepeat;
    Blend blend;
    int colour;
    double alpha;
    Mat4 transform;  // the world transform in force
    Switches switches;
};

struct ProjectionCall {
    bool perspective;
    // ortho: x, y, w, h, angle; perspective: from (3), to (3), up (3), fov, aspect, znear, zfar.
    std::vector<double> args;
};

class RecordingRenderer : public BasicRenderer {
public:
    void begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) override;
    void end_frame() override { ++frames_ended; }

    void set_projection_ortho(double x, double y, double w, double h, double angle_deg = 0) override;
    void set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                                    double xup, double yup, double zup, double fov_deg, double aspect, double znear,
                                    double zfar) override;

    void draw_box(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hrepeat,
                  double vrepeat) override;
    void draw_floor(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hrepeat,
                    double vrepeat) override;
    void draw_wall(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hrepeat,
                   double vrepeat) override;

    void draw_sprite(const std::string& sprite, double subimage, double x, double y) override;
    void draw_sprite_ext(const std::string& sprite, double subimage, double x, double y, double xscale, double yscale,
                         double rotation_deg, int colour, double alpha) override;
    void draw_background(const std::string& background, double x, double y) override;
    void draw_background_stretched(const std::string& background, double x, double y, double w, double h) override;
    void draw_background_part(const std::string& background, double left, double top, double w, double h, double x,
                              double y) override;
    void draw_text(double x, double y, const std::string& text) override;
    void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) override;
    double text_width(const std::string& text) override { return char_width * static_cast<double>(text.size()); }

    // Forgets everything recorded (the state stays).
    void clear();
    // A hash of everything recorded since the last clear: equal for two recordings of the same
    // calls with the same arguments and state. A sprite's sub-image counts as the image it picks
    // (by the catalogue's frame counts, when given): 3.1 and 3.2 draw the same one.
    uint64_t fingerprint(const Assets* catalogue = nullptr) const;

    double char_width = 8;  // what text_width answers per byte of text

    std::vector<TextDraw> texts;
    std::vector<SpriteDraw> sprites;
    std::vector<BackgroundDraw> backgrounds;
    std::vector<RectangleDraw> rectangles;
    std::vector<PrimitiveDraw> primitives;
    std::vector<ProjectionCall> projections;  // begin_frame's reset included
    std::vector<int> clear_colours;           // one per begin_frame
    int frames_ended = 0;

private:
    void record(Primitive kind, double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                double hrepeat, double vrepeat);
};

}  // namespace rt::gfx
