// OpenGL ES 3 contexts: the game's window (the page's canvas in the browser), and an offscreen one
// for headless screenshots and tests.
#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace rt::gfx {

class GlContext {
public:
    virtual ~GlContext() = default;
    // Makes this context the one GL calls go to on this thread.
    virtual bool make_current() = 0;
    // The size in pixels of what frames are drawn into: the window's drawable or the offscreen target.
    virtual void drawable_size(int& width, int& height) const = 0;
    // The GL framebuffer frames are drawn into (0 for a window).
    virtual unsigned framebuffer() const = 0;
    // Shows the finished frame (windows); nothing offscreen, where the frame stays readable.
    virtual void present() = 0;
    // Waits until everything drawn so far is in the frame, to its last pixel, so that a frame
    // shown at a set moment costs only its swap then.
    virtual void finish() const;
    // The window, for the platform code to read its events; null offscreen.
    virtual SDL_Window* window() const { return nullptr; }
    // Which path made the context and what GL it got, for logs and reports.
    virtual const std::string& description() const = 0;
};

// A resizable 640 x 960 portrait window (scaled down to fit a smaller display) with an ES 3.0
// context and a depth buffer, swapping without waiting for the display: the loop paces itself.
// In the browser, the page's canvas at 640 x 960 with a WebGL 2 context, drawn at the canvas's
// own pixels. Null with a message when no window or context can be made.
std::unique_ptr<GlContext> make_window_context(const std::string& title, std::string& error);

// Offscreen contexts exist in the native build only.
enum class OffscreenPath {
    any,  // SDL's offscreen video driver, else EGL directly
    sdl,  // SDL's offscreen video driver with EGL only
    egl,  // EGL directly: a pbuffer, or no surface at all where the driver allows
};

// A context without a window, drawing into a framebuffer object of the given size.
// Null with a message naming every path tried when none works.
std::unique_ptr<GlContext> make_offscreen_context(std::string& error, OffscreenPath path = OffscreenPath::any,
                                                  int width = 640, int height = 960);

}  // namespace rt::gfx
