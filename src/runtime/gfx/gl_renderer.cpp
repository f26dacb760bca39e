// The OpenGL ES 3 renderer: batches of quads drawn when the texture or a switch changes.
#include "runtime/gfx/gl_renderer.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/gfx/gl_renderer_impl.hpp"
#include "runtime/gfx/image.hpp"

namespace rt::gfx::detail {

GlRendererImpl::~GlRendererImpl() {
    if (!ctx_.make_current()) return;
    for (auto& [path, t] : textures_) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &white_.id);
    if (system_texture_.id) glDeleteTextures(1, &system_texture_.id);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    for (auto& row : programs_)
        for (GlProgram& p : row) glDeleteProgram(p.id);
}

bool GlRendererImpl::init(std::string& error) {
    if (!ctx_.make_current()) {
        error = "the GL context cannot be made current";
        return false;
    }
    for (int opaque = 0; opaque < 2; ++opaque)
        for (int white = 0; white < 2; ++white)
            if (!detail::make_program(programs_[opaque][white], opaque, white, error)) return false;

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));

    // Every primitive is quads: one index buffer serves every batch.
    std::vector<GLushort> indices(max_batch_quads * 6);
    for (std::size_t q = 0; q < max_batch_quads; ++q) {
        const GLushort b = static_cast<GLushort>(q * 4);
        const GLushort quad[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2),
                                  b, static_cast<GLushort>(b + 2), static_cast<GLushort>(b + 3)};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);

    white_ = detail::white_texture();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    batch_.reserve(4096);

    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "GL error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    return true;
}

void GlRendererImpl::apply_depth() {
    if (switches_.in_3d && switches_.depth_test) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void GlRendererImpl::apply_blend() {
    if (!switches_.alpha_blend) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // The frame's own alpha is kept opaque-ish either way; only colour is composed.
    if (switches_.blend == Blend::additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRendererImpl::apply_all_state() {
    current_ = &programs_[0][0];
    glUseProgram(current_->id);
    glBindVertexArray(vao_);
    apply_depth();
    apply_blend();
    // Both projections mirror the world (y downward on the screen; +y to the right when looking
    // along +x), so faces wound counter-clockwise in the world arrive clockwise: those are the fronts.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    batch_cull_ = false;
    programs_need_mvp();
}

// Whether the texels [l, r) x [u, b), placed at (x0, y0)-(x1, y1) in the room, land on whole pixels
// of the viewport, each texel on a whole number of pixels across and down, through a plain
// orthographic projection (no turn). Sampled at the pixels' centres, such a picture shows each
// texel as a block of pixels.
bool GlRendererImpl::whole_texels_on_whole_pixels(double l, double u, double r, double b, double x0, double y0,
                                                  double x1, double y1) const {
    const Mat4& p = projection_;
    if (p.at(3, 0) != 0 || p.at(3, 1) != 0 || p.at(3, 2) != 0 || p.at(3, 3) != 1 || p.at(0, 1) != 0 ||
        p.at(1, 0) != 0)
        return false;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
    if (!whole(l) || !whole(u) || !whole(r) || !whole(b) || r <= l || b <= u) return false;
    const double px0 = (p.at(0, 0) * x0 + p.at(0, 3) + 1) * 0.5 * vp_.w;
    const double px1 = (p.at(0, 0) * x1 + p.at(0, 3) + 1) * 0.5 * vp_.w;
    const double py0 = (p.at(1, 1) * y0 + p.at(1, 3) + 1) * 0.5 * vp_.h;
    const double py1 = (p.at(1, 1) * y1 + p.at(1, 3) + 1) * 0.5 * vp_.h;
    if (!whole(px0) || !whole(px1) || !whole(py0) || !whole(py1)) return false;
    const double across = std::fabs(px1 - px0) / (r - l), down = std::fabs(py1 - py0) / (b - u);
    return across >= 1 - 1e-6 && down >= 1 - 1e-6 && whole(across) && whole(down);
}

GlRendererImpl::BatchColours GlRendererImpl::batch_colours() const {
    BatchColours c;
    for (const Vertex& v : batch_.vertices()) {
        c.opaque = c.opaque && v.a == 255;
        c.white = c.white && (v.r & v.g & v.b & v.a) == 255;
        if (!c.opaque) break;  // not white either
    }
    return c;
}

void GlRendererImpl::flush() {
    if (batch_.empty()) return;
    if (!frame_open_) {
        // Drawn outside a frame: it must not land on the finished one that screenshots read.
        batch_.clear();
        batch_replicated_quads_ = 0;
        return;
    }
    Texture* t = batch_texture_ ? batch_texture_ : &white_;
    // Wholly opaque with the usual blend: blending would give back the drawn colour, so it is
    // left off, and the program that never discards draws it.
    const BatchColours colours = batch_colours();
    const bool opaque =
        t->opaque && colours.opaque && (!switches_.alpha_blend || switches_.blend == Blend::normal);
    GlProgram& program = programs_[opaque][colours.white];
    if (current_ != &program) {
        glUseProgram(program.id);
        current_ = &program;
    }
    if (program.mvp_dirty) {
        const auto m = projection_.to_float();
        glUniformMatrix4fv(program.u_mvp, 1, GL_FALSE, m.data());
        program.mvp_dirty = false;
    }
    if (opaque && switches_.alpha_blend) glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t->id);
    // Placeholders stay sharp so that they read as missing art, not as a blurry picture.
    // A picture laid texel for texel on whole blocks of pixels (a background at the display's own
    // scale or a whole multiple of it) is sampled nearest: at each pixel's centre the filter would
    // only blend in a quarter of the neighbouring texel where a texel spans two pixels, and
    // filtering is what costs a software rasterizer most of a full-screen picture's pixels.
    const bool replicated = batch_replicated_quads_ == batch_.quads();
    const int filter = switches_.texture_interpolation && !t->placeholder && !replicated ? 1 : 0;
    if (t->filter != filter) {
        GLint min = filter ? (t->mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR)
                           : (t->mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
        t->filter = filter;
    }
    if (batch_cull_)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    const auto& v = batch_.vertices();
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_.quads() * 6), GL_UNSIGNED_SHORT, nullptr);
    if (opaque && switches_.alpha_blend) glEnable(GL_BLEND);
    ++stats_.draw_calls;
    stats_.quads += static_cast<int>(batch_.quads());
    batch_.clear();
    batch_replicated_quads_ = 0;
}

void GlRendererImpl::begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) {
    ctx_.make_current();
    batch_.clear();
    batch_replicated_quads_ = 0;
    stats_ = {};
    texts_.clear();
    frame_open_ = true;
    frame_done_ = false;

    int dw = display_width_px, dh = display_height_px;
    ctx_.drawable_size(dw, dh);
    if (dw < 1) dw = 1;
    if (dh < 1) dh = 1;
    // Keep the display's shape: scale to fit, centre, and fill the bars on the other axis.
    const double scale = std::min(dw / double(display_width_px), dh / double(display_height_px));
    vp_.w = std::max(1, static_cast<int>(std::lround(display_width_px * scale)));
    vp_.h = std::max(1, static_cast<int>(std::lround(display_height_px * scale)));
    vp_.w = std::min(vp_.w, dw);
    vp_.h = std::min(vp_.h, dh);
    vp_.x = (dw - vp_.w) / 2;
    vp_.y = (dh - vp_.h) / 2;

    glBindFramebuffer(GL_FRAMEBUFFER, ctx_.framebuffer());
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearDepthf(1);
    if (vp_.w != dw || vp_.h != dh) detail::fill_bars(vp_, dw, dh);
    glViewport(vp_.x, vp_.y, vp_.w, vp_.h);
    glScissor(vp_.x, vp_.y, vp_.w, vp_.h);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(colour_red_of(clear_colour) / 255.f, colour_green_of(clear_colour) / 255.f,
                 colour_blue_of(clear_colour) / 255.f, 1);
    // The stencil is never used, but depth and stencil share their words: clearing both is a plain
    // fill, where clearing the depth alone must keep each word's stencil bits.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    apply_all_state();
    BasicRenderer::set_projection_ortho(view_x, view_y, view_w, view_h, 0);
}

void GlRendererImpl::end_frame() {
    flush();
    last_stats_ = stats_;
    last_texts_.swap(texts_);
    texts_.clear();
    frame_open_ = false;
    frame_done_ = true;
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) warn_once("gl-error-" + std::to_string(err), "GL error " + std::to_string(err) + " in a frame");
}

bool GlRendererImpl::screenshot(const std::string& path, std::string& error) {
    if (!frame_done_) {
        error = frame_open_ ? "a frame is being drawn; a screenshot takes the last finished one"
                            : "no frame has been drawn yet";
        return false;
    }
    if (!ctx_.make_current()) {
        error = "the GL context cannot be made current";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, ctx_.framebuffer());
    std::vector<std::uint8_t> rgb;
    if (!detail::read_frame_rgb(vp_, rgb, error)) return false;
    return write_png_rgb(path, display_width_px, display_height_px, rgb, error);
}

}  // namespace rt::gfx::detail

namespace rt::gfx {

std::unique_ptr<GlRenderer> make_gl_renderer(GlContext& context, const Assets& assets, std::string& error) {
    auto r = std::make_unique<detail::GlRendererImpl>(context, assets);
    if (!r->init(error)) return nullptr;
    return r;
}

}  // namespace rt::gfx
