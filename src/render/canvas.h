#pragma once
// The UI's reference canvas: widgets are authored on 1920 × 1080 pixels (origin top
// left) and the canvas is scaled uniformly to fit the window, each widget keeping its
// offset from its anchor point of the screen.
#include <glm/vec2.hpp>

namespace ts {
struct UiRect;
}

namespace ts::render {

inline constexpr glm::vec2 kReferenceCanvas{1920.0f, 1080.0f};

struct ScreenRect {
    glm::vec2 min{0.0f}, max{0.0f};  // window pixels, origin top left
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
    }
};

// Reference pixels to window pixels: the smaller of the two axis ratios, so the whole
// canvas fits.
float canvasScale(glm::vec2 window);
// Where a widget with this anchor, centre offset and size lands in the window.
ScreenRect placeOnScreen(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 window);
ScreenRect placeOnScreen(const UiRect& rect, glm::vec2 window);

}  // namespace ts::render
