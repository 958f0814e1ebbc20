#pragma once
// The windowed game: opens the window, runs the engine's frame loop in real time,
// draws the scene and the UI, feeds input, writes screenshots and measures frames.
#include <string>
#include <vector>

namespace ts {
class EngineContext;
}

namespace ts::render {

struct FrontEndOptions {
    int width = 1280, height = 720;  // window size, pixels
    bool fullscreen = false;
    bool mute = false;             // for the audio backend; the renderer ignores it
    std::string screenshotPath;    // non-empty: write a PNG after `screenshotAfter` and exit
    float screenshotAfter = 0.0f;  // game seconds
    int benchFrames = 0;           // > 0: measure this many frames, print, exit
    // Empty: a real display ("x11,wayland"); when there is none and a screenshot is
    // asked for, "offscreen" is used. Set to force a driver.
    std::string videoDriver;
};

inline constexpr int kFrontEndNoDisplay = 3;  // exit code: no display / no GL context

// Runs until the window closes (0), a screenshot was written (0, 1 if it could not be
// written), or the bench finished (0). Messages go to the engine's log.
int runWindowed(EngineContext& engine, const FrontEndOptions& options);

// Mean and 95th percentile of a list of frame times (milliseconds).
struct FrameTimeSummary {
    double mean = 0.0, p95 = 0.0;
};
FrameTimeSummary summarizeFrameTimes(std::vector<double> ms);

}  // namespace ts::render
