#pragma once
// The full-screen panel of an open video of the local ad service. While it is up it covers
// the whole game: the scene's widgets are neither drawn nor clickable and the game gets no
// device input; its Close button ends the video skipped.
#include <string>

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

// Draws the panel over everything (inside a UI frame). True when Close was pressed; the
// caller ends the video after the UI pass with closeAdVideo.
bool drawAdPanel(EngineContext& engine, ImFont* font, float width, float height);
void closeAdVideo(EngineContext& engine);

}  // namespace ts::render
