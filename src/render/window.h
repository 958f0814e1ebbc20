#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (RAII).
#include <memory>
#include <string>

struct SDL_Window;

namespace ts::render {

struct DisplayStatus {
    bool available = false;
    std::string driver;  // SDL video driver that answered ("x11", "wayland")
    std::string reason;  // why not, when unavailable
};

// Whether a real display can be opened. SDL would silently fall back to its
// "offscreen" driver without one, so only real drivers are tried here.
DisplayStatus probeDisplay();

// Below this the interface's buttons and texts are too small to read or hit.
inline constexpr int kMinWindowWidth = 320, kMinWindowHeight = 180;

struct WindowSettings {
    int width = 1280, height = 720;  // pixels
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;
    // Empty: real display drivers only ("x11,wayland"); "offscreen" renders without
    // a display (screenshots and tests).
    std::string videoDriver;
    std::string title = "Trap Speed";
};

class Window {
  public:
    // Check ok() afterwards; error() says what failed.
    explicit Window(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return window_ != nullptr && context_ != nullptr; }
    const std::string& error() const { return error_; }
    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }
    const std::string& driver() const { return driver_; }
    std::string glVersion() const;

    // Drawable size in pixels (differs from the window size on high-density screens).
    void drawableSize(int& width, int& height) const;
    // Window size in points: the coordinates of mouse events and of the UI.
    void size(int& width, int& height) const;
    void swap();

    // Desktop full screen (the display's own mode, no mode switch) on or off.
    void setFullscreen(bool on);
    bool fullscreen() const;
    // A new size in points (leaves full screen first); the UI follows at the next frame.
    void setSize(int width, int height);

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlInit_ = false;
    std::string error_;
    std::string driver_;
};

}  // namespace ts::render
