#pragma once
// An offscreen colour and depth target the frame is drawn into and then copied to the
// window. What the window showed last can then be read back at any time, after the
// swap too (scripted screenshots), where the window's own back buffer is undefined.
#include <string>

#include "render/image.h"

namespace ts::render {

class FrameTarget {
  public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Binds the target for drawing, (re)allocating it at `width` × `height` pixels
    // (both positive). False when the driver refuses the target; error() says why.
    bool bind(int width, int height);
    // Copies the target into the window's framebuffer (bound afterwards).
    void copyToWindow() const;
    // The last frame drawn into the target (empty before the first).
    Image read() const;

    const std::string& error() const { return error_; }

  private:
    void release();

    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool drawn_ = false;
    std::string error_;
};

}  // namespace ts::render
