// The recording renderer: every drawing call and the state it was made in, kept in public lists.
#include "runtime/gfx/recording_renderer.hpp"

#include <cmath>

namespace rt::gfx {

// Nothing is emptied here: the lists grow over several frames until clear() is called, so a caller
// that wants the record of one frame must clear between frames.
void RecordingRenderer::begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) {
    clear_colours.push_back(clear_colour);
    // The frame resets the projection: recorded once, as an orthographic one of the view.
    BasicRenderer::begin_frame(clear_colour, view_x, view_y, view_w, view_h);
    // The fifth argument is the angle, 0 here, so this entry has the same shape as one from
    // set_projection_ortho.
    projections.push_back({false, {view_x, view_y, view_w, view_h, 0}});
}

// The base class gets the call first to keep its state. The arguments are then stored as they were
// passed, so a width of 0 is recorded as 0.
void RecordingRenderer::set_projection_ortho(double x, double y, double w, double h, double angle_deg) {
    BasicRenderer::set_projection_ortho(x, y, w, h, angle_deg);
    projections.push_back({false, {x, y, w, h, angle_deg}});
}

void RecordingRenderer::set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto,
                                                   double zto, double xup, double yup, double zup, double fov_deg,
                                                   double aspect, double znear, double zfar) {
    BasicRenderer::set_projection_perspective(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup, fov_deg, aspect,
                                              znear, zfar);
    // The order must stay the one described at ProjectionCall, since readers find a value by its
    // position: the field of view is args[9], zfar args[12].
    projections.push_back({true, {xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup, fov_deg, aspect, znear, zfar}});
}

// Shared by box, floor and wall. The corners stay untransformed and the world matrix is stored
// beside them by value, so a later change of the transform or the switches leaves earlier entries
// as they were. The initialiser goes by position, so it must follow the field order of
// PrimitiveDraw.
void RecordingRenderer::record(Primitive kind, double x1, double y1, double z1, double x2, double y2, double z2,
                               int texture, double hrepeat, double vrepeat) {
    primitives.push_back({kind, x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat, switches_.blend, colour_, alpha_,
                          world_, switches_});
}

void RecordingRenderer::draw_box(double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                                 double hrepeat, double vrepeat) {
    record(Primitive::box, x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat);
}

void RecordingRenderer::draw_floor(double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                                   double hrepeat, double vrepeat) {
    record(Primitive::floor, x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat);
}

void RecordingRenderer::draw_wall(double x1, double y1, double z1, double x2, double y2, double z2, int texture,
                                  double hrepeat, double vrepeat) {
    record(Primitive::wall, x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat);
}

void RecordingRenderer::draw_sprite(const std::string& sprite, double subimage, double x, double y) {
    // A plain sprite takes its opacity from the current state but ignores the current colour: it
    // is recorded as white, unscaled and unturned.
    sprites.push_back({sprite, subimage, x, y, 1, 1, 0, colour_white, alpha_, false});
}

void RecordingRenderer::draw_sprite_ext(const std::string& sprite, double subimage, double x, double y,
                                        double xscale, double yscale, double rotation_deg, int colour, double alpha) {
    // Here colour and opacity come from the arguments, and the drawing state plays no part.
    sprites.push_back({sprite, subimage, x, y, xscale, yscale, rotation_deg, colour, alpha, true});
}

void RecordingRenderer::draw_background(const std::string& background, double x, double y) {
    backgrounds.push_back({background, x, y, 0, 0, false, alpha_});
}

void RecordingRenderer::draw_background_stretched(const std::string& background, double x, double y, double w,
                                                  double h) {
    backgrounds.push_back({background, x, y, w, h, true, alpha_});
}

void RecordingRenderer::draw_background_part(const std::string& background, double left, double top, double w,
                                             double h, double x, double y) {
    // Width and height give the size of the part, not a scaling, hence stretched is false while
    // part is true.
    backgrounds.push_back({background, x, y, w, h, false, alpha_, true, left, top});
}

void RecordingRenderer::draw_text(double x, double y, const std::string& text) {
    texts.push_back({x, y, text, colour_, alpha_, font_, halign_});
}

void RecordingRenderer::draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
    rectangles.push_back({x1, y1, x2, y2, outline, colour_, alpha_});
}

void RecordingRenderer::clear() {
    texts.clear();
    sprites.clear();
    backgrounds.clear();
    rectangles.clear();
    primitives.clear();
    projections.clear();
    clear_colours.clear();
    // The count of ended frames restarts too, though fingerprint() does not include it.
    frames_ended = 0;
}

namespace {

// FNV-1a over the values themselves (no padding bytes).
struct Hash {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        // The product wraps modulo 2^64, as unsigned arithmetic does. Each step depends on the one
        // before, so the order of the values counts.
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    Hash& operator<<(double v) {
        // The two zeros compare equal but differ in their sign bit, which hashing the raw bytes
        // would otherwise pick up.
        if (v == 0) v = 0;  // -0 and 0 draw alike
        bytes(&v, sizeof v);
        return *this;
    }
    Hash& operator<<(int v) {
        bytes(&v, sizeof v);
        return *this;
    }
    Hash& operator<<(bool v) { return *this << static_cast<int>(v); }
    // The length goes in first so that neighbouring strings cannot run together: "ab" then "c"
    // hashes other bytes than "a" then "bc".
    Hash& operator<<(const std::string& s) {
        *this << static_cast<int>(s.size());
        bytes(s.data(), s.size());
        return *this;
    }
    // Switches are hashed field by field, so a new one affects the fingerprint only once it is
    // added here.
    Hash& operator<<(const Switches& s) {
        return *this << s.in_3d << s.depth_test << s.lighting << s.culling << s.shading_smooth
                     << s.texture_interpolation << s.alpha_blend << static_cast<int>(s.blend);
    }
};

}  // namespace

// Walks the lists one after another, so order counts within a list, but not between calls that
// went to different lists.
uint64_t RecordingRenderer::fingerprint(const Assets* catalogue) const {
    Hash h;
    auto image_of = [&](const SpriteDraw& s) {
        // A sub-image that is NaN or infinite counts as image 0.
        double index = std::isfinite(s.subimage) ? std::floor(s.subimage) : 0;
        const SpriteInfo* info = catalogue ? catalogue->sprite(s.name) : nullptr;
        if (info && info->frames > 0) {
            // Wraps the index into the sprite's frames. With 4 frames, 5.7 floors to 5 and gives
            // 1; -0.5 floors to -1, which fmod keeps negative, and adding 4 gives 3. Without a
            // catalogue or a known frame count the floored index is used unwrapped, so 1 and 5
            // then differ.
            index = std::fmod(index, info->frames);
            if (index < 0) index += info->frames;
        }
        return index;
    };
    for (const TextDraw& t : texts) h << t.x << t.y << t.text << t.colour << t.alpha << t.font << static_cast<int>(t.halign);
    // The negative markers separate the lists, so that the end of one and the start of the next
    // are not hashed as one unbroken run.
    h << -1;
    for (const SpriteDraw& s : sprites)
        h << s.name << image_of(s) << s.x << s.y << s.xscale << s.yscale << s.rotation_deg << s.colour << s.alpha << s.ext;
    h << -2;
    for (const BackgroundDraw& b : backgrounds)
        h << b.name << b.x << b.y << b.w << b.h << b.stretched << b.alpha << b.part << b.left << b.top;
    h << -3;
    for (const RectangleDraw& r : rectangles) h << r.x1 << r.y1 << r.x2 << r.y2 << r.outline << r.colour << r.alpha;
    h << -4;
    for (const PrimitiveDraw& p : primitives) {
        h << static_cast<int>(p.kind) << p.x1 << p.y1 << p.z1 << p.x2 << p.y2 << p.z2 << p.texture << p.hrepeat
          << p.vrepeat << static_cast<int>(p.blend) << p.colour << p.alpha << p.switches;
        for (double v : p.transform.m) h << v;
    }
    h << -5;
    for (const ProjectionCall& c : projections) {
        // The flag also fixes how many arguments follow, 5 or 13, so their count need not be
        // hashed.
        h << c.perspective;
        for (double v : c.args) h << v;
    }
    h << -6;
    for (int c : clear_colours) h << c;
    return h.h;
}

}  // namespace rt::gfx
