// The OpenGL ES 3 backend: one shader, one vertex array filled on the CPU and drawn when the
// texture or a switch changes, textures loaded from the data folder on first use.
#pragma once
#include <memory>
#include <string>

#include "runtime/assets.hpp"
#include "runtime/gfx/basic_renderer.hpp"

namespace rt::gfx {

class GlContext;

struct FrameStats {
    int draw_calls = 0;
    int quads = 0;
};

class GlRenderer : public BasicRenderer {
public:
    // What the last finished frame cost.
    virtual FrameStats last_frame_stats() const = 0;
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
