#pragma once
// Draws Dear ImGui's frame into the current framebuffer. The same picture as ImGui's own
// OpenGL backend, cheaper on a software rasteriser: the flat shapes (button slabs, panels,
// bars) are most of the UI's pixels, and they only ever sample the font atlas's white
// texel, so runs of them are drawn with a program that multiplies by nothing. Text and
// other textured runs keep the atlas lookup. Runs stay in ImGui's order, so the blending
// is the same.
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace ts::render {

class UiDraw {
  public:
    UiDraw();
    ~UiDraw();
    UiDraw(const UiDraw&) = delete;
    UiDraw& operator=(const UiDraw&) = delete;

    // False when a program failed to build (the caller then keeps ImGui's own backend).
    bool ok() const { return ok_; }

    // `whiteUv` is the atlas coordinate of its white texel (ImFontAtlas::TexUvWhitePixel).
    void render(const ImDrawData& data, float whiteU, float whiteV);

    struct Counts {
        int flatRuns = 0, texturedRuns = 0;
    };
    const Counts& lastCounts() const { return counts_; }

  private:
    struct Program {
        unsigned id = 0;
        int projection = -1, texture = -1;
    };
    Program flat_, textured_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    bool ok_ = false;
    std::vector<std::uint8_t> flatTriangle_;  // per triangle of the command being drawn
    Counts counts_;
};

}  // namespace ts::render
