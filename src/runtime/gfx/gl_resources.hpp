// What the OpenGL ES 3 renderer makes and keeps on the GPU: its shader programs and its textures
// (with the placeholder a picture that cannot be read becomes), and the plain GL work of a frame's
// edges: the letterbox bars' sky and reading a finished frame back.
#pragma once
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gfx/image.hpp"

namespace rt::gfx::detail {

// A program of the renderer: the one vertex shader with one of the fragment shaders; each keeps
// its own copy of the projection.
struct GlProgram {
    GLuint id = 0;
    GLint u_mvp = -1;
    bool mvp_dirty = true;
};
// `opaque`: never discards a texel; `white`: takes the texels without the vertex colour.
bool make_program(GlProgram& p, bool opaque, bool white, std::string& error);

enum class TextureUse {
    surface,  // the numbered textures of 3D primitives: repeated and mipmapped
    image,    // sprites and backgrounds
    glyphs,   // font atlases
};

struct Texture {
    GLuint id = 0;
    int width = 1, height = 1;
    bool placeholder = false;
    bool mipmapped = false;
    bool opaque = false;  // every texel fully opaque
    int filter = -1;  // -1 not set yet, 0 nearest, 1 linear
    // Images: the parts that show (all of it for an opaque one); backgrounds draw only these.
    std::vector<TexelRect> parts;
};

GLuint upload(const Image& img, bool repeat, bool mipmaps);
// The picture at `path` as a texture for `use`; a placeholder where it cannot be read or is
// larger than `max_size`, with `warning` saying why.
Texture load_texture(const std::string& path, TextureUse use, GLint max_size, std::string& warning);
// A one-texel white texture, for untextured draws.
Texture white_texture();

struct Viewport {
    int x = 0, y = 0, w = 1, h = 1;
};
// The bars around the letterboxed game in a drawable of dw x dh pixels.
void fill_bars(const Viewport& vp, int dw, int dh);
// The viewport of the bound framebuffer read back as a 640 x 960 RGB picture, rows top-down.
bool read_frame_rgb(const Viewport& vp, std::vector<std::uint8_t>& rgb, std::string& error);

}  // namespace rt::gfx::detail
