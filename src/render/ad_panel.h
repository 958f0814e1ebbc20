#pragma once
// The full-screen panel of an open video of the local ad service. While it is up it covers
// the whole game: the scene's widgets are neither drawn nor clickable and the game gets no
// device input; its Close button ends the video skipped.
#include <string>

#include <glm/vec2.hpp>

#include "render/canvas.h"

struct ImFont;

namespace ts {
class EngineContext;
}

namespace ts::render {

// What the panel says about the open video.
struct AdPanelText {
    std::string title;      // "Rewarded video", or "Video" for the plain video
    std::string placement;  // the placement's name
    std::string countdown;  // whole seconds left, rounded up
    bool testMode = false;  // the service was last initialised for test videos
};

// The panel's text for the engine's open video; nothing when none is open (or the engine's
// ad service is not the local one).
bool adPanelText(EngineContext& engine, AdPanelText& out);

// Whether a video covers the game now.
bool adVideoOpen(EngineContext& engine);

// Where the panel's Close button is in a window of `window` points (top right).
ScreenRect adCloseRect(glm::vec2 window);

// Draws the panel over everything (inside a UI frame), its Close held or under the pointer as
// told. The UI judges the presses on adCloseRect and ends the video after its pass with
// closeAdVideo.
void drawAdPanel(EngineContext& engine, ImFont* font, float width, float height, bool closeHeld,
                 bool closeHover);
void closeAdVideo(EngineContext& engine);

}  // namespace ts::render
