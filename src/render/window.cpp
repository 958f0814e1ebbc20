/*
 * Tests whether a real X11 or Wayland display answers, and owns the SDL window with its OpenGL
 * context. The constructor works in stages (video subsystem, window, context, swap interval) and
 * stops at the first that fails, leaving its message in error_. The destructor undoes just the
 * stages that were reached. The size, swap and full-screen calls hand window_ straight to SDL, so
 * they need a window that opened.
 */
#include "render/window.h"
#include <algorithm>
#include <cstdlib>

#include <SDL2/SDL.h>

#include "render/gl.h"

namespace ts::render {

DisplayStatus probeDisplay() {
    DisplayStatus status;
    // Without either variable no X or Wayland display can answer; asking anyway makes the
    // Wayland client library print a complaint about XDG_RUNTIME_DIR.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    if ((!x || !*x) && (!wayland || !*wayland)) {
        status.reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return status;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        status.reason = SDL_GetError();
        if (status.reason.empty()) status.reason = "no video driver could be opened";
        return status;
    }
    const char* drv = SDL_GetCurrentVideoDriver();
    // Copied into a string here, before the subsystem that supplied the name is shut down.
    status.driver = drv ? drv : "";
    // SDL returns a negative number on error, so the test covers both a failed query and a driver
    // with no screens.
    status.available = SDL_GetNumVideoDisplays() > 0;
    if (!status.available) status.reason = "the video driver reports no displays";
    // Balances the init above; SDL counts these per subsystem, so a video user elsewhere keeps its
    // own.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return status;
}

Window::Window(const WindowSettings& s) {
#ifdef __EMSCRIPTEN__
    constexpr const char* kRealDisplays = "emscripten";  // the page's canvas
#else
    constexpr const char* kRealDisplays = "x11,wayland";
#endif
    // Hints are read when the subsystem starts, so this must precede the init. It also replaces
    // the driver list that probeDisplay leaves set.
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                s.videoDriver.empty() ? kRealDisplays : s.videoDriver.c_str());
    // Touch input is fed by finger events; synthetic mouse events would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("cannot start SDL video: ") + SDL_GetError();
        return;
    }
    // Set only after a successful init, so the destructor never quits a subsystem this object did
    // not start.
    sdlInit_ = true;
    driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
#ifdef __EMSCRIPTEN__
    // WebGL 2 on the page's canvas.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    // The context attributes, buffers and depth size must be set before SDL_CreateWindow, which
    // picks the pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               s.width, s.height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return;
    }
    // The swap interval below applies to the current context, so this comes first.
    SDL_GL_MakeCurrent(window_, context_);
#ifndef __EMSCRIPTEN__
    // Adaptive vsync first, plain vsync if the driver refuses it. (A page is shown once per
    // animation frame whatever is asked here: its frame loop sets that.)
    if (s.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // Asked for explicitly, because the interval a new context starts with depends on the driver.
    if (!s.vsync) SDL_GL_SetSwapInterval(0);
#endif
}

Window::~Window() {
    // The context goes before the window it was made for, and both before the video subsystem.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string Window::glVersion() const {
    // glGetString needs a current context, so a window that failed to open gives an empty string.
    if (!ok()) return {};
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(v ? v : "?") + " (" + (r ? r : "?") + ")";
}

void Window::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::size(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

void Window::setFullscreen(bool on) {
    if (on != fullscreen())
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the plain SDL_WINDOW_FULLSCREEN bit, so the non-zero
    // test is true for either kind of full screen.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setSize(int width, int height) {
    setFullscreen(false);
    // Each side is raised to its minimum separately: 200 × 400 becomes 320 × 400.
    SDL_SetWindowSize(window_, std::max(width, kMinWindowWidth),
                      std::max(height, kMinWindowHeight));
}

}  // namespace ts::render
