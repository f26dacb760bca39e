// The OpenGL ES 3 renderer's shader programs, textures, letterbox bars and frame read-back.
#include "runtime/gfx/gl_resources.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "runtime/gfx/basic_renderer.hpp"

namespace rt::gfx::detail {

namespace {

const char* const vertex_shader_source = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_texcoord;
layout(location = 2) in vec4 a_colour;
uniform mat4 u_mvp;
out vec2 v_texcoord;
out vec4 v_colour;
void main() {
    v_texcoord = a_texcoord;
    v_colour = a_colour;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

// The fragment shaders, by what a draw needs. highp: the floor repeats its texture hundreds of
// times along the highway, beyond what mediump texture coordinates can tell apart.
//  - A fully transparent texel must not hide what lies behind it in the depth buffer, so it is
//    discarded; a draw whose every texel and vertex is opaque has none, and a shader that never
//    discards lets a software rasterizer test and write depth before shading, and skip the
//    shading of what is hidden.
//  - A draw whose vertices are all white takes its texels as they are: a software rasterizer
//    then neither interpolates nor multiplies the colour at each pixel.
std::string fragment_shader_source(bool opaque, bool white) {
    std::string s = R"(#version 300 es
precision highp float;
in vec2 v_texcoord;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
)";
    s += white ? "    vec4 c = texture(u_texture, v_texcoord);\n" : "    vec4 c = texture(u_texture, v_texcoord) * v_colour;\n";
    if (!opaque) s += "    if (c.a < 0.004) discard;\n";
    s += "    o_colour = c;\n}\n";
    return s;
}

bool all_opaque(const Image& img) {
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return false;
    return true;
}

GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool make_program(GlProgram& p, bool opaque, bool white, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_shader_source, error);
    if (!vs) return false;
    const std::string fragment_source = fragment_shader_source(opaque, white);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source.c_str(), error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        return false;
    }
    p.u_mvp = glGetUniformLocation(p.id, "u_mvp");
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "u_texture"), 0);
    return true;
}

GLuint upload(const Image& img, bool repeat, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

Texture load_texture(const std::string& path, TextureUse use, GLint max_size, std::string& warning) {
    Image img;
    std::string error;
    bool placeholder = false;
    if (!load_image(path, img, error)) {
        placeholder = true;
    } else if (img.width > max_size || img.height > max_size) {
        error = path + " is " + std::to_string(img.width) + " x " + std::to_string(img.height) +
                ", larger than this GPU's textures (" + std::to_string(max_size) + ")";
        placeholder = true;
    }
    if (placeholder) {
        warning = error + "; drawing a placeholder";
        img = placeholder_image();
    } else {
        if (use == TextureUse::glyphs) coverage_to_alpha(img);
        bleed_transparent_edges(img);
    }
    Texture t;
    t.width = img.width;
    t.height = img.height;
    t.placeholder = placeholder;
    if (use == TextureUse::image && !placeholder) t.parts = visible_parts(img);
    t.opaque = use != TextureUse::glyphs && all_opaque(img);
    t.mipmapped = use == TextureUse::surface;
    // Placeholders repeat so that their checker shows at any size.
    t.id = upload(img, use == TextureUse::surface || placeholder, t.mipmapped);
    return t;
}

Texture white_texture() {
    Image white;
    white.width = white.height = 1;
    white.source_channels = 4;
    white.rgba = {255, 255, 255, 255};
    Texture t;
    t.id = upload(white, false, false);
    t.opaque = true;
    return t;
}

// The bars around the letterboxed game (above and below on a screen taller than 2:3) show the
// game's night sky rather than black: the menu sky's colour with a field of small stars, fixed to
// the screen. Each star is a scissored clear, drawn only outside the game's own rectangle.
void fill_bars(const Viewport& vp, int dw, int dh) {
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);
    glClearColor(bar_sky_red / 255.f, bar_sky_green / 255.f, bar_sky_blue / 255.f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    const double scale = vp.w / double(display_width_px);
    const int cell = std::max(8, static_cast<int>(std::lround(56 * scale)));
    const int size = std::max(1, static_cast<int>(std::lround(2 * scale)));
    for (int cy = 0; cy * cell < dh; ++cy)
        for (int cx = 0; cx * cell < dw; ++cx) {
            // A fixed hash of the cell: whether it has a star, where, and how bright.
            uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            if (h % 100 >= 45) continue;
            const int x = cx * cell + static_cast<int>((h >> 8) % static_cast<uint32_t>(cell));
            const int y = cy * cell + static_cast<int>((h >> 16) % static_cast<uint32_t>(cell));
            if (x + size > vp.x && x < vp.x + vp.w && y + size > vp.y && y < vp.y + vp.h) continue;
            const float light = (150 + (h >> 24) % 106) / 255.f;
            glScissor(x, y, (h & 1) ? size : size + 1, (h & 1) ? size : size + 1);
            glClearColor(light, light, std::min(1.f, light + 0.08f), 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
}

bool read_frame_rgb(const Viewport& vp, std::vector<std::uint8_t>& rgb, std::string& error) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(vp.w) * vp.h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp.x, vp.y, vp.w, vp.h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
        error = "reading the frame back failed (GL error " + std::to_string(err) + ")";
        return false;
    }
    // GL's rows run bottom-up; the picture is always 640 x 960, whatever the window's size.
    const int W = display_width_px, H = display_height_px;
    rgb.assign(static_cast<std::size_t>(W) * H * 3, 0);
    for (int y = 0; y < H; ++y) {
        const int sy = vp.h - 1 - static_cast<int>(static_cast<long long>(y) * vp.h / H);
        for (int x = 0; x < W; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * vp.w / W);
            const std::uint8_t* s = &rgba[(static_cast<std::size_t>(sy) * vp.w + sx) * 4];
            std::uint8_t* d = &rgb[(static_cast<std::size_t>(y) * W + x) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    return true;
}

}  // namespace rt::gfx::detail
