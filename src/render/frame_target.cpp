/*
 * Keeps one framebuffer object with a colour and a depth renderbuffer and rebuilds all three when
 * the requested size changes. A frame starts with bind(), which leaves the target bound for
 * drawing; copyToWindow() then blits the colour, and read() fetches the same pixels. The GL names,
 * the size and the drawn flag change together, so a zero framebuffer name means there is nothing
 * to copy or read. A GL context must be current throughout, in the destructor too.
 */
#include "render/frame_target.h"

#include "render/gl.h"

namespace ts::render {

FrameTarget::~FrameTarget() {
    release();
}

// Zeroing the names makes a second call harmless. error_ is left alone, so bind() can set its
// message and then release.
void FrameTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
    drawn_ = false;
}

bool FrameTarget::bind(int width, int height) {
    if (width <= 0 || height <= 0) {
        error_ = "the offscreen frame target needs a positive size";
        return false;
    }
    if (fbo_ == 0 || width != width_ || height != height_) {
        release();
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            error_ =
                "the offscreen frame target is incomplete (status " + std::to_string(status) + ")";
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            release();
            return false;
        }
        // The size is stored once the target is complete, so a failed attempt is retried by the
        // next bind().
        width_ = width;
        height_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    drawn_ = true;
    return true;
}

void FrameTarget::copyToWindow() const {
    if (!fbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);  // the blit honours the scissor box the UI pass may leave
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image FrameTarget::read() const {
    if (!fbo_ || !drawn_) return Image{};
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    // Just the read binding is switched and put back, so a capture between draws leaves the draw
    // target alone.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    Image img = readFramebuffer(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return img;
}

}  // namespace ts::render
