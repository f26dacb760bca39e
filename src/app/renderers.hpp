// The GL renderers the loops draw through: offscreen for headless screenshots, a window otherwise.
#pragma once
#include <memory>
#include <string>

#include "runtime/assets.hpp"
#include "runtime/gfx/renderer.hpp"

namespace app {

// An offscreen GL context and the renderer drawing into it.
class OffscreenGl {
public:
    virtual ~OffscreenGl() = default;
    virtual rt::Renderer& renderer() = 0;
};

// Null (with the reason in `error`) when no offscreen context can be made.
std::unique_ptr<OffscreenGl> make_offscreen_gl(const rt::Assets& assets, std::string& error);

}  // namespace app
