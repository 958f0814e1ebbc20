#pragma once
// A hidden offscreen window with a GL context and a renderer, for tests that draw real
// frames. SDL's "offscreen" driver gives Mesa a context without a display.
#include <memory>
#include <string>

#include "render/renderer.h"
#include "render/window.h"

namespace ts::render {

struct OffscreenGl {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;

    // Empty when both are ready; otherwise why no GL context could be had (tests skip).
    std::string open(int width, int height) {
        WindowSettings s;
        s.width = width;
        s.height = height;
        s.hidden = true;
        s.vsync = false;
        s.videoDriver = "offscreen";
        window = std::make_unique<Window>(s);
        if (!window->ok()) return "no OpenGL context available: " + window->error();
        renderer = std::make_unique<Renderer>();
        return {};
    }
};

}  // namespace ts::render
