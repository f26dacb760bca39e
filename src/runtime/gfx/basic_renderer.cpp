// The drawing state shared by every backend.
#include "runtime/gfx/basic_renderer.hpp"

#include "runtime/gfx/font_atlas.hpp"

namespace rt::gfx {

// The qualified call skips virtual dispatch, so an override of set_projection_ortho in a derived
// backend is not run from here. The clear colour is ignored.
void BasicRenderer::begin_frame(int, double view_x, double view_y, double view_w, double view_h) {
    BasicRenderer::set_projection_ortho(view_x, view_y, view_w, view_h, 0);
}

void BasicRenderer::set_projection_ortho(double x, double y, double w, double h, double angle_deg) {
    projection_ = ortho_projection(x, y, w, h, angle_deg);
}

void BasicRenderer::set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto,
                                               double zto, double xup, double yup, double zup, double fov_deg,
                                               double aspect, double znear, double zfar) {
    projection_ = perspective_projection({xfrom, yfrom, zfrom}, {xto, yto, zto}, {xup, yup, zup}, fov_deg, aspect,
                                         znear, zfar);
}

void BasicRenderer::set_alpha(double alpha) {
    // Every comparison with NaN is false, so a plain alpha < 0 would let it through to alpha_.
    if (!(alpha >= 0)) alpha = 0;  // NaN too
    alpha_ = alpha > 1 ? 1 : alpha;
}

double BasicRenderer::text_width(const std::string& text) {
    // The size is 16 whatever font_ names; with no glyphs each code point advances 16 / 2 = 8, so
    // "abc\nde" measures 24, its longer line.
    return gfx::text_width(fallback_font_metrics(16), text);
}

bool BasicRenderer::screenshot(const std::string&, std::string& error) {
    error = "this renderer draws nothing, so there is no picture to save (screenshots need the OpenGL renderer)";
    return false;
}

}  // namespace rt::gfx
