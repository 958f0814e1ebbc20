#pragma once
// The UI's reference canvas: widgets are authored on 1920 × 1080 pixels (origin top
// left) and the canvas is scaled uniformly to fit the window, each widget keeping its
// offset from its anchor point of the screen.
//
// A phone's screen (the shorter side under kCompactSide points, CSS pixels in a browser) is too
// small for that: the desktop's buttons would come out a few millimetres tall. There the canvas
// scales by the shorter side (1080 reference pixels across it, in either orientation) and a
// widget with a compact place takes it: the interface authors those so that every button is at
// least a finger's size there and the rows that would not fit across a portrait screen are
// rearranged.
#include <glm/vec2.hpp>

namespace ts {
struct UiRect;
}

namespace ts::render {

inline constexpr glm::vec2 kReferenceCanvas{1920.0f, 1080.0f};
// Points (CSS pixels): a window whose shorter side is under this is a phone's.
inline constexpr float kCompactSide = 500.0f;
// Points: the least a pressable widget measures each way on a phone (a fingertip).
inline constexpr float kFingerPoints = 44.0f;

struct ScreenRect {
    glm::vec2 min{0.0f}, max{0.0f};  // window pixels, origin top left
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
    }
};

// Whether the window is a phone's screen (see kCompactSide).
bool compactWindow(glm::vec2 window);
// Reference pixels to window pixels: the smaller of the two axis ratios, so the whole
// canvas fits; on a phone's screen the shorter side over the canvas's height.
float canvasScale(glm::vec2 window);
// Where a widget with this anchor, centre offset and size lands in the window.
ScreenRect placeOnScreen(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 window);
// At its compact place on a phone's screen when it has one.
ScreenRect placeOnScreen(const UiRect& rect, glm::vec2 window);

}  // namespace ts::render
