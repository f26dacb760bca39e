// The OpenGL ES 3 backend: one shader, one vertex array filled on the CPU and drawn when the
// texture or a switch changes, textures loaded from the data folder on first use.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/gfx/basic_renderer.hpp"

namespace rt::gfx {

class GlContext;

struct FrameStats {
    int draw_calls = 0;
    int quads = 0;
};

// A text a frame drew, and how each of its characters came out, one letter per code point: 'a'
// from the font's own atlas, 'f' from the atlas of the characters beyond it (the system's fonts
// or the pre-rasterised one), 'b' as a box (no source has it), '?' as the font's '?', '-' not
// drawn at all, '\n' for a line break.
struct DrawnText {
    std::string text;
    std::string looks;
};

class GlRenderer : public BasicRenderer {
public:
    // What the last finished frame cost.
    virtual FrameStats last_frame_stats() const = 0;
    // The texts the last finished frame drew, in order: what the screen shows (a screen that
    // stands still is not drawn again). A few short strings a frame, kept for a page's test.
    virtual std::vector<DrawnText> last_frame_texts() const = 0;
    // Where frames land in the drawable: 640 x 960 scaled to fit, centred, bars around it.
    virtual void viewport(int& x, int& y, int& w, int& h) const = 0;
};

// Draws into the context's framebuffer; the context must outlive the renderer. Art is found by
// the names in `assets` under assets.data_dir, which is read when each file is first needed.
// Null with a message when the shader cannot be built.
//
// Screenshots read the last finished frame back from the context's framebuffer: take them after
// end_frame and before the window's present (offscreen, the frame stays until the next one).
std::unique_ptr<GlRenderer> make_gl_renderer(GlContext& context, const Assets& assets, std::string& error);

}  // namespace rt::gfx
