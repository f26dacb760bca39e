// The GL renderers of the loops.
#include "app/renderers.hpp"

#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_renderer.hpp"

namespace app {

namespace {
// Builds an offscreen GL context with a renderer over it and hands both out as one owner, behind
// an interface that exposes just the renderer. The context comes first because the renderer is
// made from it.
class OffscreenGlImpl : public OffscreenGl {
public:
    OffscreenGlImpl(std::unique_ptr<rt::gfx::GlContext> context, std::unique_ptr<rt::gfx::GlRenderer> renderer)
        : context_(std::move(context)), renderer_(std::move(renderer)) {}
    ~OffscreenGlImpl() override { renderer_.reset(); }  // before its context
    rt::Renderer& renderer() override { return *renderer_; }

private:
    // Members are destroyed in reverse order, so the context must stay declared above the renderer
    // that uses it.
    std::unique_ptr<rt::gfx::GlContext> context_;
    std::unique_ptr<rt::gfx::GlRenderer> renderer_;
};
}  // namespace

std::unique_ptr<OffscreenGl> make_offscreen_gl(const rt::Assets& assets, std::string& error) {
    std::unique_ptr<rt::gfx::GlContext> context = rt::gfx::make_offscreen_context(error);
    if (!context) return nullptr;
    std::unique_ptr<rt::gfx::GlRenderer> renderer = rt::gfx::make_gl_renderer(*context, assets, error);
    if (!renderer) return nullptr;
    return std::make_unique<OffscreenGlImpl>(std::move(context), std::move(renderer));
}

}  // namespace app
