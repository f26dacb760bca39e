// Making OpenGL ES 3 contexts without a window: SDL's offscreen video driver, or EGL directly.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "runtime/gfx/gl_context.hpp"
#include "runtime/gfx/gl_context_parts.hpp"

namespace rt::gfx {

namespace {

using namespace detail;

// A colour and depth target of a fixed size, which stays readable after the frame is done.
struct FramebufferTarget {
    // 0 stands for not made yet, which destroy() relies on.
    GLuint fbo = 0, colour = 0, depth = 0;
    int width = 0, height = 0;

    // The owning context must be current. On failure the objects made so far stay in the fields,
    // and the owner's destructor frees them through destroy(). On success the framebuffer is left
    // bound.
    bool create(int w, int h, std::string& error) {
        width = w;
        height = h;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // Depth and stencil share one packed buffer, so it goes to the combined attachment point
        // below.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            error = "the offscreen framebuffer is incomplete (status " + std::to_string(status) + ")";
            return false;
        }
        return true;
    }

    // Object names mean something only in the context that made them, so that context must be
    // current here. Zeroing the names makes a second call do nothing.
    void destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colour) glDeleteRenderbuffers(1, &colour);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = colour = depth = 0;
    }
};

// Tested before any SDL or EGL set-up, so a bad size leaves nothing to undo. Both limits are
// included: 1 x 8192 passes, 0 x 960 does not.
bool valid_size(int w, int h, std::string& error) {
    if (w >= 1 && h >= 1 && w <= 8192 && h <= 8192) return true;
    error = "offscreen size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range";
    return false;
}

// --- SDL's offscreen video driver ------------------------------------------------------------

class SdlOffscreenContext : public GlContext {
public:
    SdlOffscreenContext(SDL_Window* w, SDL_GLContext gl) : window_(w), gl_(gl) {}
    // The order matters: the target goes while its context is current, the context before its
    // window, and the video subsystem last, balancing the one start made in make_sdl_offscreen.
    ~SdlOffscreenContext() override {
        // If the context cannot be made current the deletes are skipped, as they would otherwise
        // act on whatever context is current.
        if (make_current()) target_.destroy();
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(gl_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool make_current() override {
        // SDL trusts its own note of the current context, which a context made by EGL directly
        // on this thread leaves stale; ask EGL, and let go first so SDL really switches.
        if (eglGetCurrentContext() == static_cast<EGLContext>(gl_)) return true;
        SDL_GL_MakeCurrent(window_, nullptr);
        return SDL_GL_MakeCurrent(window_, gl_) == 0;
    }
    void drawable_size(int& w, int& h) const override {
        w = target_.width;
        h = target_.height;
    }
    unsigned framebuffer() const override { return target_.fbo; }
    void present() override {}
    const std::string& description() const override { return desc_; }

    // Filled in by make_sdl_offscreen after construction, since creating it needs the context to
    // be current already.
    FramebufferTarget target_;
    std::string desc_;

private:
    SDL_Window* window_;
    SDL_GLContext gl_;
};

std::unique_ptr<GlContext> make_sdl_offscreen(int width, int height, std::string& error) {
    // A running video subsystem cannot change its driver here, so any other than "offscreen" is
    // refused, and the game's window is left undisturbed.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "offscreen") != 0) {
            error = std::string("SDL video is already running with the \"") + (driver ? driver : "?") +
                    "\" driver, not \"offscreen\"";
            return nullptr;
        }
        // SDL counts these starts, so this adds one for the new context to give back; the earlier
        // user's video keeps running afterwards.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL video: ") + SDL_GetError();
            return nullptr;
        }
    } else {
        // Only for this start-up: whatever the environment names, a headless run has no display.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        const int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
        // Dropped at once, whether or not the start worked, so that a window opened later is not
        // forced offscreen.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (rc != 0) {
            error = std::string("SDL offscreen video driver: ") + SDL_GetError();
            return nullptr;
        }
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    set_es3_attributes();
    SDL_Window* window = SDL_CreateWindow("tavlorin offscreen", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // context_on takes over the window and the subsystem start, even a null window, and undoes
    // both on failure, so returning null is enough here.
    auto ctx = context_on<SdlOffscreenContext>(window, "SDL offscreen", error);
    if (!ctx) return nullptr;
    // From here the context's destructor cleans up, including a half-made target.
    if (!ctx->target_.create(width, height, error)) return nullptr;
    ctx->desc_ = "SDL offscreen video driver with EGL; " + gl_description();
    return ctx;
}

// --- EGL directly ----------------------------------------------------------------------------

bool has_extension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    // Only a whole word counts: looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image",
    // the first hit is followed by '_' and passed over, the second ends the list and matches. p[n]
    // is at worst the terminating zero.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// make_egl_offscreen fills the fields one by one. Each handle keeps its EGL_NO_ value until it is
// made, so the destructor can run after a failure at any stage.
class EglContext : public GlContext {
public:
    ~EglContext() override {
        // Without this test make_current() would succeed when no context is current, as both sides
        // of its comparison would be EGL_NO_CONTEXT, and GL would be called with none.
        if (context_ != EGL_NO_CONTEXT) {
            if (make_current()) target_.destroy();
            // EGL puts off destroying a context or surface that is still current, so both are
            // released first.
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        // The display is not terminated: EGL hands the same display to every user in the process
        // (SDL included), and terminating it would pull their contexts away too.
    }
    bool make_current() override {
        if (eglGetCurrentContext() == context_) return true;
        // surface_ may be EGL_NO_SURFACE here; make_egl_offscreen lets that through only with
        // EGL_KHR_surfaceless_context.
        return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
    }
    void drawable_size(int& w, int& h) const override {
        w = target_.width;
        h = target_.height;
    }
    unsigned framebuffer() const override { return target_.fbo; }
    void present() override {}
    const std::string& description() const override { return desc_; }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    FramebufferTarget target_;
    std::string desc_;
};

std::string egl_error(const char* what) {
    char code[16];
    // eglGetError tells of this thread's latest EGL call and resets the code as it is read. The
    // longest text is "0x" and eight digits, which fits the buffer.
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

std::unique_ptr<GlContext> make_egl_offscreen(int width, int height, std::string& error) {
    auto ctx = std::make_unique<EglContext>();
    std::string kind = "default display";

    // This asks for the extensions of EGL itself, before any display exists. Where that is not
    // supported the answer is null, which has_extension takes as an empty list.
    const char* client_ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // A non-null function address does not prove support, so the extension list must name the
    // platform too.
    if (get_platform_display && has_extension(client_ext, "EGL_MESA_platform_surfaceless")) {
        ctx->display_ = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (ctx->display_ != EGL_NO_DISPLAY && eglInitialize(ctx->display_, nullptr, nullptr))
            kind = "surfaceless platform";
        else
            ctx->display_ = EGL_NO_DISPLAY;
    }
    // Reached when the surfaceless platform is not offered or does not initialise; `kind` then
    // still says "default display".
    if (ctx->display_ == EGL_NO_DISPLAY) {
        ctx->display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (ctx->display_ == EGL_NO_DISPLAY || !eglInitialize(ctx->display_, nullptr, nullptr)) {
            error = egl_error("eglInitialize");
            return nullptr;
        }
    }
    // The bound API is per-thread state that decides what eglCreateContext makes, and other code
    // on this thread may have bound desktop OpenGL.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = egl_error("eglBindAPI(OpenGL ES)");
        return nullptr;
    }

    const EGLint with_pbuffer[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                   EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    // The 0 has to be spelled out: left unset, EGL_SURFACE_TYPE defaults to requiring window
    // support, which a headless driver may lack.
    const EGLint without_surface[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested as well.
    bool pbuffer = eglChooseConfig(ctx->display_, with_pbuffer, &config, 1, &count) && count > 0;
    if (!pbuffer && !(eglChooseConfig(ctx->display_, without_surface, &config, 1, &count) && count > 0)) {
        error = egl_error("eglChooseConfig (OpenGL ES 3)");
        return nullptr;
    }
    const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    ctx->context_ = eglCreateContext(ctx->display_, config, EGL_NO_CONTEXT, context_attribs);
    if (ctx->context_ == EGL_NO_CONTEXT) {
        error = egl_error("eglCreateContext (OpenGL ES 3)");
        return nullptr;
    }
    // Frames go to a framebuffer object; the surface only has to exist, so keep it tiny.
    if (pbuffer) {
        const EGLint pbuffer_attribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        ctx->surface_ = eglCreatePbufferSurface(ctx->display_, config, pbuffer_attribs);
    }
    // A failed pbuffer is not fatal where the driver can make a context current with no surface.
    if (ctx->surface_ == EGL_NO_SURFACE &&
        !has_extension(eglQueryString(ctx->display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        error = egl_error("eglCreatePbufferSurface (and no surfaceless contexts)");
        return nullptr;
    }
    // The version check, the target and the description below all make GL calls, which need a
    // current context.
    if (!ctx->make_current()) {
        error = egl_error("eglMakeCurrent");
        return nullptr;
    }
    if (!has_es3()) {
        error = "EGL context is not OpenGL ES 3: " + gl_description();
        return nullptr;
    }
    if (!ctx->target_.create(width, height, error)) return nullptr;
    ctx->desc_ = "EGL (" + kind + (ctx->surface_ != EGL_NO_SURFACE ? ", pbuffer" : ", no surface") + "); " +
                 gl_description();
    return ctx;
}

}  // namespace

// Each path writes to its own string, so a failed SDL attempt leaves `error` untouched when EGL
// then works. With `any` the final message joins both reasons with "; then "; with `egl` SDL is
// neither tried nor mentioned.
std::unique_ptr<GlContext> make_offscreen_context(std::string& error, OffscreenPath path, int width, int height) {
    if (!valid_size(width, height, error)) return nullptr;
    std::string sdl_error, egl_error_text;
    if (path != OffscreenPath::egl) {
        if (auto ctx = make_sdl_offscreen(width, height, sdl_error)) return ctx;
        if (path == OffscreenPath::sdl) {
            error = "no offscreen OpenGL ES 3 context: " + sdl_error;
            return nullptr;
        }
    }
    if (auto ctx = make_egl_offscreen(width, height, egl_error_text)) return ctx;
    error = "no offscreen OpenGL ES 3 context: ";
    if (path != OffscreenPath::egl) error += sdl_error + "; then ";
    error += egl_error_text;
    return nullptr;
}

}  // namespace rt::gfx
