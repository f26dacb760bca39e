// The OpenGL ES 3 renderer's one class, whose work is shared by the files gl_renderer*.cpp.
#pragma once
#include <GLES3/gl3.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/gfx/font_atlas.hpp"
#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"
#include "runtime/gfx/gl_resources.hpp"
#include "runtime/gfx/quad_batch.hpp"
#include "runtime/gfx/system_glyphs.hpp"

namespace rt::gfx::detail {

// Quads per draw call: their vertices must be reachable by 16-bit indices.
constexpr std::size_t max_batch_quads = 65536 / 4;

// Collects textured quads in one batch and draws them together for as long as the texture, the
// culling and the other drawing state stay the same. A draw call fetches its texture, calls
// prepare, which may flush the batch, and then appends vertices that already carry the world
// transform and the colour. A state setter flushes before it changes anything, so queued quads are
// still drawn under the state they were queued with. The projection is applied later, in the
// shader programs, so a new one flushes the batch and marks their copies stale.
class GlRendererImpl final : public GlRenderer {
public:
    // Only binds the references; the work that can fail is left to init, which can return an error
    // text.
    GlRendererImpl(GlContext& ctx, const Assets& assets) : ctx_(ctx), assets_(assets) {}
    ~GlRendererImpl() override;

    bool init(std::string& error);

    void begin_frame(int clear_colour, double view_x, double view_y, double view_w, double view_h) override;
    void end_frame() override;

    void start_3d() override { change_depth([&] { switches_.in_3d = true; }); }
    void end_3d() override { change_depth([&] { switches_.in_3d = false; }); }
    void set_depth_test(bool on) override { change_depth([&] { switches_.depth_test = on; }); }
    // An unchanged value returns early and so does not break up the batch. Nothing is applied here
    // after the switch is stored, unlike in the blend setters, since filtering is recorded per
    // texture (Texture::filter).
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

    // The flush has to come before the base class stores the new projection, or quads already
    // queued would be drawn through it.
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
        // The world transform and the colour go into the vertices as they are appended, so boxes
        // that differ only in these can share a batch. The texture and culling cannot vary within
        // one, hence prepare first.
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
        // A placeholder has its own small size, not the picture's, so the size comes from the
        // assets. If they do not know the name, the placeholder's size stays.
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
        // Clipping against the visible parts would drop an empty area anyway, but a placeholder is
        // drawn without clipping and needs this check.
        if (w <= 0 || h <= 0) return;
        draw_texels(background_texture(background), left, top, w, h, x, y, 1, 1, w, h);
    }
    void draw_text(double x, double y, const std::string& text) override;
    void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) override;
    // The gfx:: is needed: inside the class, the plain name finds this member and hides the free
    // function.
    double text_width(const std::string& text) override { return gfx::text_width(font_metrics(font_), text); }

    bool screenshot(const std::string& path, std::string& error) override;

    FrameStats last_frame_stats() const override { return last_stats_; }
    std::vector<DrawnText> last_frame_texts() const override { return last_texts_; }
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

    // Runs flush, then the change, then apply_depth, in that order: the queued quads must go out
    // before the switches move. There is no check for an unchanged value, so even a repeated call
    // ends the batch.
    template <class Change>
    void change_depth(Change change) {
        flush();
        change();
        apply_depth();
    }
    // The culling switch counts only in 3D mode; 2D draws pass false to prepare themselves.
    bool culling_3d() const { return switches_.in_3d && switches_.culling; }

    // A vertex colour with the frame's shade applied.
    Rgba shaded(int colour, double alpha) const {
        // Shading scales the three colours and leaves alpha alone: at a shade of 0.5, a red of 255
        // gives 127.5 and is rounded to 128.
        Rgba c = rgba_of(colour, alpha);
        if (shade_ < 1) {
            c.r = static_cast<std::uint8_t>(std::lround(c.r * shade_));
            c.g = static_cast<std::uint8_t>(std::lround(c.g * shade_));
            c.b = static_cast<std::uint8_t>(std::lround(c.b * shade_));
        }
        return c;
    }
    // Call this before appending, with the largest number of quads that may follow. It flushes
    // when the texture or culling differs or the batch would overflow: with 16384 quads queued,
    // one more starts a new batch, as its vertices would pass index 65535. A single request above
    // the limit is not split.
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
    // Only marks the programs: each has its own u_mvp, and glUniform calls reach just the program
    // in use, so one upload could not serve all four.
    void programs_need_mvp() {
        for (auto& row : programs_)
            for (GlProgram& p : row) p.mvp_dirty = true;
    }
    void apply_all_state();

    // The key alone decides: a second message under the same key is dropped, even if its text
    // differs.
    void warn_once(const std::string& key, const std::string& message) {
        if (warned_.insert(key).second) std::fprintf(stderr, "tavlorin: %s\n", message.c_str());
    }
    Texture& texture_file(const std::string& relative_path, TextureUse use);
    // Number 3 reads textures/3.png. The surface use makes it repeat, which lets hrepeat and
    // vrepeat above 1 tile it.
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
        // An upper bound, as clipping may skip parts. Only textures loaded as TextureUse::image
        // have parts; another kind would draw nothing here.
        prepare(&t, false, t.parts.size());
        for (const TexelRect& p : t.parts) {
            // Clips the part to the requested area. With a part spanning 10 to 50, left 20 and w
            // 20, l is 20 and r is 40; at x 100 and sx 2 that lands on 100 to 140, and in a
            // texture 80 wide it samples 0.25 to 0.5.
            const double l = std::max<double>(p.x0, left), r = std::min<double>(p.x1, left + w);
            const double u = std::max<double>(p.y0, top), b = std::min<double>(p.y1, top + h);
            if (l >= r || u >= b) continue;
            const TexCoords tex{static_cast<float>(l / t.width), static_cast<float>(u / t.height),
                                static_cast<float>(r / t.width), static_cast<float>(b / t.height)};
            const double x0 = x + (l - left) * sx, y0 = y + (u - top) * sy, x1 = x + (r - left) * sx,
                         y1 = y + (b - top) * sy;
            append_rect(batch_, x0, y0, x1, y1, tex, c);
            // Counted after prepare, so the quad is credited to the batch it joins and not to one
            // just flushed.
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
        // Without this case an empty directory would give a path starting with a slash, at the
        // root of the file system.
        if (assets_.data_dir.empty()) return relative;
        return assets_.data_dir + "/" + relative;
    }

    // Both are held by reference and must outlive the renderer.
    GlContext& ctx_;
    const Assets& assets_;
    // The programs that discard transparent texels, and those for wholly opaque draws;
    // [opaque][white], as detail::make_program makes them.
    GlProgram programs_[2][2];
    GlProgram* current_ = nullptr;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    // 2048 is the smallest limit that OpenGL ES 3.0 allows a GPU to have.
    GLint max_texture_size_ = 2048;

    QuadBatch batch_;
    Texture* batch_texture_ = nullptr;
    bool batch_cull_ = false;
    // Quads of the batch whose texels each cover a whole block of pixels (see flush).
    std::size_t batch_replicated_quads_ = 0;

    // Rehashing an unordered_map does not move its elements, so a pointer to one, such as
    // batch_texture_ keeps, survives the loading of further textures; erasing that element would
    // leave it dangling.
    std::unordered_map<std::string, Texture> textures_;
    Texture white_;
    std::unordered_map<std::string, Font> fonts_;
    // What the fonts' own atlases lack: from the system's fonts, else the pre-rasterised atlas
    // (made with the first font read).
    std::unique_ptr<SystemGlyphs> system_glyphs_;
    Texture system_texture_;
    std::unordered_set<std::string> warned_;

    detail::Viewport vp_{0, 0, display_width_px, display_height_px};
    bool frame_open_ = false;
    bool frame_done_ = false;
    // The last_ copies are what callers get, apart from the values of the frame in progress.
    FrameStats stats_, last_stats_;
    std::vector<DrawnText> texts_, last_texts_;
};

}  // namespace rt::gfx::detail
