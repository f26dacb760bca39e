// The OpenGL ES 3 renderer's art: textures and fonts read on first use, sprites, text and rectangles.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "runtime/gfx/gl_renderer_impl.hpp"
#include "runtime/storage/storage.hpp"

namespace rt::gfx::detail {

// Loads a texture on first request and afterwards answers from the map under its relative path.
// Whatever load_texture returned is kept, even when it came with a warning, so a bad file is not
// read again for each draw, and `use` counts only on the call that loads. Callers pass the entry's
// address on to prepare.
Texture& GlRendererImpl::texture_file(const std::string& relative_path, TextureUse use) {
    auto it = textures_.find(relative_path);
    if (it != textures_.end()) return it->second;

    const std::string path = data_path(relative_path);
    std::string warning;
    Texture t = detail::load_texture(path, use, max_texture_size_, warning);
    if (!warning.empty()) warn_once(path, warning);
    return textures_.emplace(relative_path, t).first->second;
}

// Builds a font's metrics once per name and keeps them, failures included, so a missing
// description is not looked for again at each text.
const FontMetrics& GlRendererImpl::font_metrics(const std::string& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end()) return it->second.metrics;
    const FontInfo* info = assets_.font(name);
    const int size = info ? info->pixel_size : 16;
    Font f;
    // Starting from the fallback leaves usable metrics on the paths that never reach the parser:
    // the pen still advances, and an atlas width of 0 makes draw_text leave the text out.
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
            // False means the header was bad and the font draws nothing; true with a message means
            // only some glyph lines were skipped, so the text is still drawn.
            if (!parse_font_metrics(*text, size, f.metrics, message))
                warn_once("font:" + name, path + ": " + message + "; text in font " + name + " is left out");
            else if (!message.empty())
                warn_once("font:" + name, path + ": " + message);
        }
    }
    // Only a font with an atlas gets the extra source, as draw_text stops early for the others.
    // One SystemGlyphs serves all fonts.
    if (f.metrics.atlas_w > 0) {
        if (!system_glyphs_) system_glyphs_ = std::make_unique<SystemGlyphs>(data_path("fonts/fallback"));
        const int pixel_size = f.metrics.pixel_size, ascent = f.metrics.ascent;
        const double vertical_scale = info ? info->vertical_scale : 1.0;
        SystemGlyphs* glyphs = system_glyphs_.get();
        // The lambda copies the size, ascent and scale rather than referring to `f`, which is
        // moved into the map below. It holds a plain pointer, so system_glyphs_ must stay alive
        // while these metrics are in use. It never returns null.
        f.metrics.extra = [glyphs, pixel_size, ascent, vertical_scale](char32_t cp) {
            return &glyphs->glyph(cp, pixel_size, ascent, vertical_scale);
        };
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
    // At least 1, because the count is the divisor of the fmod below.
    const int frames = std::max(1, info->frames);
    double index = std::isfinite(subimage) ? std::floor(subimage) : 0;
    // Wraps the index both ways: with 4 frames, 5.7 floors to 5 and gives 1, while -0.5 floors to
    // -1 and becomes 3.
    index = std::fmod(index, frames);
    if (index < 0) index += frames;
    TexCoords tex;
    if (!t.placeholder) {
        // Sub-images lie side by side in one row. Frame 1 of a 32 pixel wide sprite in a 128 pixel
        // wide texture spans u 0.25 to 0.5.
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

// Lays the text out, records it for last_frame_texts, updates the system glyph texture, then
// batches the quads. Looking characters up can add glyphs to the system atlas, so the upload has
// to follow the layout. A text that returns early here is not recorded either.
void GlRendererImpl::draw_text(double x, double y, const std::string& text) {
    const FontMetrics& m = font_metrics(font_);
    if (m.atlas_w <= 0 || text.empty()) return;
    Texture& t = texture_file("fonts/" + font_ + ".png", TextureUse::glyphs);
    const Rgba c = shaded(colour_, alpha_);
    const auto placed = layout_text(m, x, y, halign_, text);
    {
        DrawnText drawn{text, {}};
        // Compared by address below to tell a substituted '?' from other glyphs. A '?' in the text
        // itself counts as 'a', since has_own is tested first.
        const Glyph* mark = m.has_own(U'?') ? m.find(U'?') : nullptr;
        for (const char32_t cp : decode_utf8(text)) {
            const Glyph* g = cp == U'\n' ? nullptr : m.find(cp);
            drawn.looks += cp == U'\n' ? '\n' : m.has_own(cp) ? 'a' : !g ? '-' : g->box ? 'b' : g == mark ? '?' : 'f';
        }
        texts_.push_back(std::move(drawn));
    }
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
        // Cleared only once the texture holds the new glyphs; until more are added, later texts
        // skip the flush and upload.
        system_glyphs_->clear_changed();
    }
    // Own and extra glyphs live in different textures, so prepare is called for each glyph; a text
    // mixing them can take several batches.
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
            // Divided by the atlas size the description gives, not the loaded image's: x 64 and w
            // 16 in a 256 wide atlas give u 0.25 to 0.3125.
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
    // At 2 units or less across, the border lines would cover the whole rectangle, and below 2
    // they would overlap, so it is filled as one quad.
    if (!outline || r - l <= 2 || b - t <= 2) {
        prepare(&white_, false, 1);
        append_rect(batch_, l, t, r, b, {}, c);
        return;
    }
    // One unit wide lines just inside the rectangle.
    prepare(&white_, false, 4);
    // The side lines stop short of the top and bottom ones, so no corner is blended twice when
    // alpha is below 1. For (0, 0)-(10, 5) the sides run from y 1 to 4.
    append_rect(batch_, l, t, r, t + 1, {}, c);
    append_rect(batch_, l, b - 1, r, b, {}, c);
    append_rect(batch_, l, t + 1, l + 1, b - 1, {}, c);
    append_rect(batch_, r - 1, t + 1, r, b - 1, {}, c);
}

}  // namespace rt::gfx::detail
