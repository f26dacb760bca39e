// The null backend: keeps the drawing state so code that reads it back behaves, draws nothing.
#include "runtime/gfx/basic_renderer.hpp"

namespace rt {

std::unique_ptr<Renderer> make_null_renderer() { return std::make_unique<gfx::BasicRenderer>(); }

}  // namespace rt
