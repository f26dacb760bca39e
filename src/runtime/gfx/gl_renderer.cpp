// The OpenGL ES 3 renderer: batches of quads drawn when the texture or a switch changes.
#include "runtime/gfx/gl_renderer.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/gfx/font_atlas.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_resources.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/gfx/quad_batch.hpp"
#include "runtime/gfx/system_glyphs.hpp"
#include "runtime/storage/storage.hpp"

namespace rt::gfx {

namespace {

using detail::GlProgram;
using detail::Texture;
using detail::TextureUse;

// Quads per draw call: their vertices must be reachable by 16-bit indices.
constexpr std::size_t max_batch_quads = 65536 / 4;


class GlRendererImpl final : public GlRenderer {
public:
    GlRendererImpl(GlContext& ctx, const Assets& assets) : ctx_(ctx), assets_(assets) {}
    ~GlRendererImpl() override;

    bool init(std::string& error);

    void begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) override;
    void end_frame() override;

    void start_3d() override { change_depth([&] { switches_.in_3d = true; }); }
    void end_3d() override { change_depth([&] { switches_.in_3d = false; }); }
    void set_depth_test(bool on) override { change_depth([&] { switches_.depth_test = on; }); }
    void set_texture_interpolation(bool on) override {
        if (on == switches_.texture_interpolation) return;
        flush();
        switches_.texture_interpolation = on;
    }
    void set_alpha_blend(bool on) override {
        if (on == switches_.alpha_blend) return;
        flush();
        switches_.alpha_blend = on;
        apply_blend();
    }
    void set_blend(Blend mode) override {
        if (mode == switches_.blend) return;
        flush();
        switches_.blend = mode;
        apply_blend();
    }

    void set_projection_ortho(double x, double y, double w, double h, double angle_deg = 0) override {
        flush();
        BasicRenderer::set_projection_ortho(x, y, w, h, angle_deg);
        programs_need_mvp();
    }
    void set_projection_perspective(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                                    double xup, double yup, double zup, double fov_deg, double aspect, double znear,
                                    double zfar) override {
        flush();
        BasicRenderer::set_projection_perspective(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup, fov_deg, aspect,
                                                  znear, zfar);
        programs_need_mvp();
    }

    void draw_box(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hrepeat,
                  double vrepeat) override {
        prepare(&numbered_texture(texture), culling_3d(), box_quads);
        append_box(batch_, world_, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, shaded(colour_, alpha_));
    }
    void draw_floor(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hrepeat,
                    double vrepeat) override {
        prepare(&numbered_texture(texture), culling_3d(), 1);
        append_floor(batch_, world_, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, shaded(colour_, alpha_));
    }
    void draw_wall(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hrepeat,
                   double vrepeat) override {
        prepare(&numbered_texture(texture), culling_3d(), 1);
        append_wall(batch_, world_, x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, shaded(colour_, alpha_));
    }

    void draw_sprite(const std::string& sprite, double subimage, double x, double y) override {
        // As in the engines the game was made for: plain sprites ignore the drawing colour.
        draw_sprite_ext(sprite, subimage, x, y, 1, 1, 0, colour_white, alpha_);
    }
    void draw_sprite_ext(const std::string& sprite, double subimage, double x, double y, double xscale, double yscale,
                         double rotation_deg, int colour, double alpha) override;
    void draw_background(const std::string& background, double x, double y) override {
        Texture& t = background_texture(background);
        double w = t.width, h = t.height;
        if (t.placeholder) background_size(background, w, h);
        draw_background_stretched(background, x, y, w, h);
    }
    void draw_background_stretched(const std::string& background, double x, double y, double w, double h) override {
        Texture& t = background_texture(background);
        // Only what shows: a picture framing the screen leaves its clear middle undrawn.
        draw_texels(t, 0, 0, t.width, t.height, x, y, t.placeholder ? 1 : w / t.width, t.placeholder ? 1 : h / t.height,
                    w, h);
    }
    void draw_background_part(const std::string& background, double left, double top, double w, double h, double x,
                              double y) override {
        if (w <= 0 || h <= 0) return;
        draw_texels(background_texture(background), left, top, w, h, x, y, 1, 1, w, h);
    }
    void draw_text(double x, double y, const std::string& text) override;
    void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) override;
    double text_width(const std::string& text) override { return gfx::text_width(font_metrics(font_), text); }

    bool screenshot(const std::string& path, std::string& error) override;

    FrameStats last_frame_stats() const override { return last_stats_; }
    void viewport(int& x, int& y, int& w, int& h) const override {
        x = vp_.x;
        y = vp_.y;
        w = vp_.w;
        h = vp_.h;
    }

private:
    struct Font {
        FontMetrics metrics;
    };

    template <class Change>
    void change_depth(Change change) {
        flush();
        change();
        apply_depth();
    }
    bool culling_3d() const { return switches_.in_3d && switches_.culling; }

    // A vertex colour with the frame's shade applied.
    Rgba shaded(int colour, double alpha) const {
        Rgba c = rgba_of(colour, alpha);
        if (shade_ < 1) {
            c.r = static_cast<std::uint8_t>(std::lround(c.r * shade_));
            c.g = static_cast<std::uint8_t>(std::lround(c.g * shade_));
            c.b = static_cast<std::uint8_t>(std::lround(c.b * shade_));
        }
        return c;
    }
    void prepare(Texture* texture, bool cull, std::size_t quads) {
        if (!batch_.empty() &&
            (texture != batch_texture_ || cull != batch_cull_ || batch_.quads() + quads > max_batch_quads))
            flush();
        batch_texture_ = texture;
        batch_cull_ = cull;
    }
    void flush();
    void apply_depth();
    void apply_blend();
    struct BatchColours {
        bool opaque = true, white = true;  // every vertex's alpha 255; every vertex all 255
    };
    BatchColours batch_colours() const;
    void programs_need_mvp() {
        for (auto& row : programs_)
            for (GlProgram& p : row) p.mvp_dirty = true;
    }
    void apply_all_state();

    void warn_once(const std::string& key, const std::string& message) {
        if (warned_.insert(key).second) std::fprintf(stderr, "tavlorin: %s\n", message.c_str());
    }
    Texture& texture_file(const std::string& relative_path, TextureUse use);
    Texture& numbered_texture(int n) {
        return texture_file("textures/" + std::to_string(n) + ".png", TextureUse::surface);
    }
    // The texels [left, left + w) x [top, top + h) of a picture, as far as its visible parts reach,
    // placed with their top-left at (x, y) and scaled by (sx, sy). A placeholder (a picture that
    // could not be read) fills the place, out_w x out_h, in its plain colour.
    void draw_texels(Texture& t, double left, double top, double w, double h, double x, double y, double sx,
                     double sy, double out_w, double out_h) {
        const Rgba c = shaded(colour_white, alpha_);
        if (t.placeholder) {
            prepare(&t, false, 1);
            append_rect(batch_, x, y, x + out_w, y + out_h, {}, c);
            return;
        }
        prepare(&t, false, t.parts.size());
        for (const TexelRect& p : t.parts) {
            const double l = std::max<double>(p.x0, left), r = std::min<double>(p.x1, left + w);
            const double u = std::max<double>(p.y0, top), b = std::min<double>(p.y1, top + h);
            if (l >= r || u >= b) continue;
            const TexCoords tex{static_cast<float>(l / t.width), static_cast<float>(u / t.height),
                                static_cast<float>(r / t.width), static_cast<float>(b / t.height)};
            const double x0 = x + (l - left) * sx, y0 = y + (u - top) * sy, x1 = x + (r - left) * sx,
                         y1 = y + (b - top) * sy;
            append_rect(batch_, x0, y0, x1, y1, tex, c);
            if (whole_texels_on_whole_pixels(l, u, r, b, x0, y0, x1, y1)) ++batch_replicated_quads_;
        }
    }
    bool whole_texels_on_whole_pixels(double l, double u, double r, double b, double x0, double y0, double x1,
                                      double y1) const;
    Texture& background_texture(const std::string& name) {
        return texture_file("backgrounds/" + name + ".png", TextureUse::image);
    }
    void background_size(const std::string& name, double& w, double& h) {
        if (const BackgroundInfo* b = assets_.background(name)) {
            w = b->width;
            h = b->height;
        }
    }
    const FontMetrics& font_metrics(const std::string& name);
    std::string data_path(const std::string& relative) const {
        if (assets_.data_dir.empty()) return relative;
        return assets_.data_dir + "/" + relative;
    }

    GlContext& ctx_;
    const Assets& assets_;
    // The programs that discard transparent texels, and those for wholly opaque draws;
    // [opaque][white], as detail::make_program makes them.
    GlProgram programs_[2][2];
    GlProgram* current_ = nullptr;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint max_texture_size_ = 2048;

    QuadBatch batch_;
    Texture* batch_texture_ = nullptr;
    bool batch_cull_ = false;
    // Quads of the batch whose texels each cover a whole block of pixels (see flush).
    std::size_t batch_replicated_quads_ = 0;

    std::unordered_map<std::string, Texture> textures_;
    Texture white_;
    std::unordered_map<std::string, Font> fonts_;
    // What the fonts' own atlases lack, from the system's fonts (none where FreeType is not built in).
    std::unique_ptr<SystemGlyphs> system_glyphs_ = SystemGlyphs::available() ? std::make_unique<SystemGlyphs>() : nullptr;
    Texture system_texture_;
    std::unordered_set<std::string> warned_;

    detail::Viewport vp_{0, 0, display_width_px, display_height_px};
    bool frame_open_ = false;
    bool frame_done_ = false;
    FrameStats stats_, last_stats_;
};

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
    frame_open_ = false;
    frame_done_ = true;
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) warn_once("gl-error-" + std::to_string(err), "GL error " + std::to_string(err) + " in a frame");
}

Texture& GlRendererImpl::texture_file(const std::string& relative_path, TextureUse use) {
    auto it = textures_.find(relative_path);
    if (it != textures_.end()) return it->second;

    const std::string path = data_path(relative_path);
    std::string warning;
    Texture t = detail::load_texture(path, use, max_texture_size_, warning);
    if (!warning.empty()) warn_once(path, warning);
    return textures_.emplace(relative_path, t).first->second;
}

const FontMetrics& GlRendererImpl::font_metrics(const std::string& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end()) return it->second.metrics;
    const FontInfo* info = assets_.font(name);
    const int size = info ? info->pixel_size : 16;
    Font f;
    f.metrics = fallback_font_metrics(size);
    if (name.empty()) {
        warn_once("font:", "text drawn with no font set; it is left out");
    } else {
        const std::string path = data_path("fonts/" + name + ".txt");
        std::string why;
        std::optional<std::string> text = read_whole_file(path, max_ini_file_bytes, &why);
        if (!text) {
            warn_once("font:" + name, "cannot read " + path + " (" + why + "); text in font " + name + " is left out");
        } else {
            std::string message;
            if (!parse_font_metrics(*text, size, f.metrics, message))
                warn_once("font:" + name, path + ": " + message + "; text in font " + name + " is left out");
            else if (!message.empty())
                warn_once("font:" + name, path + ": " + message);
        }
    }
    if (system_glyphs_ && f.metrics.atlas_w > 0) {
        const int pixel_size = f.metrics.pixel_size, ascent = f.metrics.ascent;
        SystemGlyphs* glyphs = system_glyphs_.get();
        f.metrics.extra = [glyphs, pixel_size, ascent](char32_t cp) { return &glyphs->glyph(cp, pixel_size, ascent); };
    }
    return fonts_.emplace(name, std::move(f)).first->second.metrics;
}

void GlRendererImpl::draw_sprite_ext(const std::string& sprite, double subimage, double x, double y, double xscale,
                                     double yscale, double rotation_deg, int colour, double alpha) {
    Texture& t = texture_file("sprites/" + sprite + ".png", TextureUse::image);
    const SpriteInfo* info = assets_.sprite(sprite);
    SpriteInfo fallback;
    if (!info) {
        warn_once("sprite:" + sprite, "sprite " + sprite + " is not in the catalogue; drawn as one whole image");
        fallback.width = t.width;
        fallback.height = t.height;
        info = &fallback;
    }
    const int frames = std::max(1, info->frames);
    double index = std::isfinite(subimage) ? std::floor(subimage) : 0;
    index = std::fmod(index, frames);
    if (index < 0) index += frames;
    TexCoords tex;
    if (!t.placeholder) {
        tex.u0 = static_cast<float>(index * info->width / t.width);
        tex.u1 = static_cast<float>((index + 1) * info->width / t.width);
        tex.v1 = static_cast<float>(double(info->height) / t.height);
        if (frames * info->width > t.width || info->height > t.height)
            warn_once("sprite-size:" + sprite, "sprites/" + sprite + ".png is smaller than its " +
                                                   std::to_string(frames) + " sub-images of " +
                                                   std::to_string(info->width) + " x " + std::to_string(info->height));
    }
    prepare(&t, false, 1);
    append_image(batch_, x, y, info->width, info->height, info->xorigin, info->yorigin, xscale, yscale, rotation_deg,
                 tex, shaded(colour, alpha));
}

void GlRendererImpl::draw_text(double x, double y, const std::string& text) {
    const FontMetrics& m = font_metrics(font_);
    if (m.atlas_w <= 0 || text.empty()) return;
    Texture& t = texture_file("fonts/" + font_ + ".png", TextureUse::glyphs);
    const Rgba c = shaded(colour_, alpha_);
    const auto placed = layout_text(m, x, y, halign_, text);
    if (system_glyphs_ && system_glyphs_->changed()) {
        // New characters from the system's fonts: the quads batched so far keep their texels (the
        // atlas only grows), and the texture takes the new ones before this text is batched.
        flush();
        if (system_texture_.id == 0) {
            system_texture_.id = detail::upload(system_glyphs_->atlas(), false, false);
            system_texture_.width = system_texture_.height = SystemGlyphs::atlas_size;
        } else {
            glBindTexture(GL_TEXTURE_2D, system_texture_.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SystemGlyphs::atlas_size, SystemGlyphs::atlas_size, GL_RGBA,
                            GL_UNSIGNED_BYTE, system_glyphs_->atlas().rgba.data());
        }
        system_glyphs_->clear_changed();
    }
    for (const PlacedGlyph& p : placed) {
        const Glyph& g = *p.glyph;
        if (p.extra) {
            constexpr double size = SystemGlyphs::atlas_size;
            const TexCoords tex{static_cast<float>(g.x / size), static_cast<float>(g.y / size),
                                static_cast<float>((g.x + g.w) / size), static_cast<float>((g.y + g.h) / size)};
            prepare(&system_texture_, false, 1);
            append_rect(batch_, p.x, p.y, p.x + g.w, p.y + g.h, tex, c);
            continue;
        }
        TexCoords tex;
        if (!t.placeholder) {
            tex = {static_cast<float>(double(g.x) / m.atlas_w), static_cast<float>(double(g.y) / m.atlas_h),
                   static_cast<float>(double(g.x + g.w) / m.atlas_w), static_cast<float>(double(g.y + g.h) / m.atlas_h)};
        }
        prepare(&t, false, 1);
        append_rect(batch_, p.x, p.y, p.x + g.w, p.y + g.h, tex, c);
    }
}

void GlRendererImpl::draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
    const Rgba c = shaded(colour_, alpha_);
    const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    if (!outline || r - l <= 2 || b - t <= 2) {
        prepare(&white_, false, 1);
        append_rect(batch_, l, t, r, b, {}, c);
        return;
    }
    // One unit wide lines just inside the rectangle.
    prepare(&white_, false, 4);
    append_rect(batch_, l, t, r, t + 1, {}, c);
    append_rect(batch_, l, b - 1, r, b, {}, c);
    append_rect(batch_, l, t + 1, l + 1, b - 1, {}, c);
    append_rect(batch_, r - 1, t + 1, r, b - 1, {}, c);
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

}  // namespace

std::unique_ptr<GlRenderer> make_gl_renderer(GlContext& context, const Assets& assets, std::string& error) {
    auto r = std::make_unique<GlRendererImpl>(context, assets);
    if (!r->init(error)) return nullptr;
    return r;
}

}  // namespace rt::gfx
