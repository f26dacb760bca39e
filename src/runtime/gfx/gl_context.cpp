// Making OpenGL ES 3 contexts on a window: the desktop's, or the page's canvas in the browser.
#include "runtime/gfx/gl_context.hpp"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "runtime/gfx/basic_renderer.hpp"
#include "runtime/gfx/gl_context_parts.hpp"

namespace rt::gfx {

void GlContext::finish() const { glFinish(); }

namespace detail {

std::string gl_description() {
    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

bool has_es3() {
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    return glGetError() == GL_NO_ERROR && major >= 3;
}

void set_es3_attributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace detail

namespace {

using namespace detail;

// --- the window -----------------------------------------------------------------------------

// A window's context: the desktop's window, or the page's canvas (whose pixels the page sets to
// follow the screen's, web/pre.js, and which the browser shows itself after each frame).
class WindowContext : public GlContext {
public:
    WindowContext(SDL_Window* w, SDL_GLContext gl) : window_(w), gl_(gl) {}
    ~WindowContext() override {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(gl_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool make_current() override { return SDL_GL_MakeCurrent(window_, gl_) == 0; }
    void drawable_size(int& w, int& h) const override {
#ifdef __EMSCRIPTEN__
        if (emscripten_get_canvas_element_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS) return;
#endif
        SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    unsigned framebuffer() const override { return 0; }
    void present() override { SDL_GL_SwapWindow(window_); }
    SDL_Window* window() const override { return window_; }
    const std::string& description() const override { return desc_; }

    std::string desc_;

private:
    SDL_Window* window_;
    SDL_GLContext gl_;
};

}  // namespace

#ifndef __EMSCRIPTEN__
namespace {

std::unique_ptr<GlContext> open_window_context(const std::string& title, std::string& error) {
    const char* asked_for = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the environment's SDL_VIDEODRIVER too
    const std::string asked = asked_for ? asked_for : "";
    bool hinted = false;
    if (asked.empty() && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("XDG_RUNTIME_DIR")) {
        // No Wayland compositor can be reached: leave its driver out, or its probe prints an error
        // of its own ahead of the game's message.
        std::string others;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const char* name = SDL_GetVideoDriver(i);
            if (std::strcmp(name, "wayland") == 0) continue;
            others += (others.empty() ? "" : ",") + std::string(name);
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
        hinted = true;
    }
    const int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (hinted) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) {
        error = std::string("there is no display (SDL video: ") + SDL_GetError() + ")";
        return nullptr;
    }
    // Without a display SDL falls back to its invisible drivers, and the game would run on unseen
    // until killed. They are used only when asked for by name (SDL_VIDEODRIVER=offscreen).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        if (asked.find(driver) == std::string::npos) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            error = "there is no display";
            return nullptr;
        }
    }
    set_es3_attributes();

    // Portrait 640 x 960, smaller where the display is: keep the shape, leave room for the title bar.
    int w = display_width_px, h = display_height_px;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const int title_bar_px = 40;
        const double scale = std::min({1.0, usable.w / double(w), (usable.h - title_bar_px) / double(h)});
        if (scale > 0.1) {
            w = static_cast<int>(w * scale);
            h = static_cast<int>(h * scale);
        }
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    auto ctx = context_on<WindowContext>(window, "SDL", error);
    if (!ctx) return nullptr;
    SDL_GL_SetSwapInterval(0);
    ctx->desc_ = "SDL window (" + std::string(SDL_GetCurrentVideoDriver()) + "); " + gl_description();
    return ctx;
}

}  // namespace

std::unique_ptr<GlContext> make_window_context(const std::string& title, std::string& error) {
    // On X11 the OpenGL ES context comes from GLX where it offers one (SDL itself takes EGL where
    // it does not): a software GLX hands each frame to the X server through shared memory, where
    // EGL's writes every frame's pixels down the X socket; under llvmpipe a song costs about a
    // fifth less CPU. Where GLX claims ES contexts but cannot make one, EGL is tried after all.
    // Other video drivers make EGL contexts either way.
    std::string glx_error;
    for (const char* force_egl : {"0", "1"}) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, force_egl);
        if (auto ctx = open_window_context(title, error)) return ctx;
        if (glx_error.empty()) glx_error = error;
    }
    error = glx_error;
    return nullptr;
}

#else
std::unique_ptr<GlContext> make_window_context(const std::string& title, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // OpenGL ES 3 is WebGL 2 here. The canvas is made at the game's own 640 x 960; the page scales
    // it to fit the screen with CSS and letterboxes it. Not resizable, so SDL leaves it alone.
    set_es3_attributes();
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), 0, 0, display_width_px, display_height_px, SDL_WINDOW_OPENGL);
    auto ctx = context_on<WindowContext>(window, "WebGL 2", error);
    if (!ctx) return nullptr;
    ctx->desc_ = "canvas; " + gl_description();
    return ctx;
}
#endif

}  // namespace rt::gfx
