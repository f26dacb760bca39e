// What the window, the page's canvas and the offscreen contexts share in making an OpenGL ES 3
// context on SDL: the attributes asked for, the check of what was got, and the wrapping.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

namespace rt::gfx::detail {

// GL_VERSION (GL_RENDERER) of the current context.
std::string gl_description();
// Whether the current context is OpenGL ES 3 (WebGL 2 in the browser) or later.
bool has_es3();
// ES 3.0, 8-bit colour channels, a 24-bit depth buffer, double buffered.
void set_es3_attributes();

// Makes the OpenGL ES 3 context on an SDL window and wraps both in Ctx, which owns them from
// then on. On failure everything made so far is let go and `error` says what `what` lacked.
template <class Ctx>
std::unique_ptr<Ctx> context_on(SDL_Window* window, const std::string& what, std::string& error) {
    if (!window) {
        error = what + " window: " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        error = what + " OpenGL ES 3 context: " + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    auto ctx = std::make_unique<Ctx>(window, gl);  // owns them from here
    if (!ctx->make_current()) {
        error = what + " context cannot be made current: " + SDL_GetError();
        return nullptr;
    }
    if (!has_es3()) {
        error = what + " context is not OpenGL ES 3: " + gl_description();
        return nullptr;
    }
    return ctx;
}

}  // namespace rt::gfx::detail
