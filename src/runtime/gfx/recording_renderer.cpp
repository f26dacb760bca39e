// The recording renderer: every drawing call and the state it was made in, kept in public lists.
#include "runtime/gfx/recording_renderer.hpp"

namespace rt::gfx {

// Each call becomes one entry appended to the list for its kind, so order is kept within a list
// but not between, say, sprites and texts. Frame and projection calls also go on to BasicRenderer,
// while the drawing calls only append. Entries take their colour, alpha, font and transform from
// the inherited state at the moment of the call, so a later change of state leaves earlier entries
// as they were. The lists grow across frames until clear() empties them.
void RecordingRenderer::begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) {
    clear_colours.push_back(clear_colour);
    // The frame resets the projection: recorded once, as an orthographic one of the view.
    BasicRenderer::begin_frame(clear_colour, view_x, view_y, view_w, view_h);
    projections.push_back({false, {view_x, view_y, view_w, view_h, 0}});
}

void RecordingRenderer::set_projection_ortho(double x, double y, double w, double h, double angle_deg) {
    BasicRenderer::set_projection_ortho(x, y, w, h, angle_deg);
    projections.push_back({false, {x, y, w, h, angle_deg}});
}

void RecordingRenderer::set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto,
                                                   double zto, double xup, double yup, double zup, double fov_deg,
                                                   double aspect, double znear, double zfar) {
    BasicRenderer::set_projection_perspective(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup, fov_deg, aspect,
                                              znear, zfar);
    // The order of the arguments is what gives them meaning: the three points fill args[0] to
    // args[8], then fov is args[9], aspect args[10], znear args[11] and zfar args[12].
    projections.push_back({true, {xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup, fov_deg, aspect, znear, zfar}});
}

void RecordingRenderer::record(Primitive kind, double x1, double y1, double z1, double x2, double y2, double z2,
                               int texture, double hrepeat, double vrepeat) {
    // The corners are stored as passed, with world_ beside them rather than applied to them. The
    // initialiser is positional, so it must follow the field order of PrimitiveDraw.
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
    // Plain sprites ignore the current colour but keep the current alpha.
    sprites.push_back({sprite, subimage, x, y, 1, 1, 0, colour_white, alpha_, false});
}

void RecordingRenderer::draw_sprite_ext(const std::string& sprite, double subimage, double x, double y,
                                        double xscale, double yscale, double rotation_deg, int colour, double alpha) {
    // Here the colour and alpha arguments stand alone: the current alpha_ is neither stored nor
    // multiplied in.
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
    // The stored order differs from the call's: left 16, top 32, w 64, h 48, x 100, y 200 is kept
    // as x 100, y 200, w 64, h 48, then left 16, top 32 at the end.
    backgrounds.push_back({background, x, y, w, h, false, alpha_, true, left, top});
}

void RecordingRenderer::draw_text(double x, double y, const std::string& text) {
    // x is kept as given, not shifted for the alignment, which is stored beside it.
    texts.push_back({x, y, text, colour_, alpha_, font_, halign_});
}

void RecordingRenderer::draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
    rectangles.push_back({x1, y1, x2, y2, outline, colour_, alpha_});
}

void RecordingRenderer::clear() {
    // A list added to the class has to be emptied here too, or its entries outlive the reset.
    texts.clear();
    sprites.clear();
    backgrounds.clear();
    rectangles.clear();
    primitives.clear();
    projections.clear();
    clear_colours.clear();
    frames_ended = 0;
}

}  // namespace rt::gfx
