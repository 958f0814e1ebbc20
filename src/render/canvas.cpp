/*
 * Maps rectangles authored in reference pixels to window pixels; both placeOnScreen overloads end
 * in the same arithmetic, scaled by canvasScale.
 */
#include "render/canvas.h"

#include <algorithm>

#include "platform/widgets.h"

namespace ts::render {

bool compactWindow(glm::vec2 window) {
    const float shorter = std::min(window.x, window.y);
    // A window with a zero side is not compact and gets scale 0.
    return shorter > 0.0f && shorter < kCompactSide;
}

float canvasScale(glm::vec2 window) {
    if (compactWindow(window)) return std::min(window.x, window.y) / kReferenceCanvas.y;
    return std::min(window.x / kReferenceCanvas.x, window.y / kReferenceCanvas.y);
}

ScreenRect placeOnScreen(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 window) {
    const float s = canvasScale(window);
    // Only the offset is scaled: at 1280 × 720, anchor (1, 1) with offset (-240, -125) centres at
    // about (1120, 637).
    const glm::vec2 centre = anchor * window + position * s;
    const glm::vec2 half = size * s * 0.5f;
    return {centre - half, centre + half};
}

ScreenRect placeOnScreen(const UiRect& rect, glm::vec2 window) {
    if (rect.compact && compactWindow(window))
        return placeOnScreen(rect.compactAnchor, rect.compactPosition, rect.compactSize, window);
    return placeOnScreen(rect.anchor, rect.position, rect.size, window);
}

}  // namespace ts::render
