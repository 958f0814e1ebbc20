// fillRounded must fill exactly the shape ImGui's AddRectFilled fills, from the same vertices:
// its triangles tile the inner outline (no gap, no overlap) whatever the size and rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <imgui.h>

#include "render/ui_shapes.h"

namespace ts::render {
namespace {

// Draws each rectangle twice inside one headless ImGui frame, once through fillRounded and once
// through AddRectFilled, and compares the raw vertex and index buffers. ImGuiFrame keeps the
// context and an open window alive for the whole test, so both draw lists stay valid until it is
// destroyed. Vertices and fringe indices must match exactly, while the interior triangles may
// differ in order and are judged by signed area through twiceArea.
struct ImGuiFrame {
    ImGuiFrame() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 720);
        // A null name keeps ImGui from reading or writing a settings file.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas, which no renderer backend does here before
        // NewFrame; the pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        ImGui::Begin("shapes");
    }
    ~ImGuiFrame() {
        ImGui::End();
        ImGui::EndFrame();
        ImGui::DestroyContext();
    }
};

// Signed cross product, so the sign gives the winding: (0,0), (2,0), (0,2) yields 4, and swapping
// two corners yields -4. Widened to double before subtracting to keep rounding error out of the
// sums.
double twiceArea(ImVec2 a, ImVec2 b, ImVec2 c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
}

TEST(FillRounded, TilesTheSameOutlineFromTheSameVertices) {
    const ImGuiFrame frame;
    struct Case {
        ImVec2 min, max;
        float rounding;
    } cases[] = {
        {{10, 10}, {200, 70}, 19.0f}, {{0, 0}, {420, 190}, 24.0f}, {{5, 5}, {60, 300}, 17.6f},
        {{3, 4}, {90, 40}, 18.0f},    {{0, 0}, {50, 50}, 25.0f},   {{1, 1}, {300, 120}, 2.0f},
        {{1, 1}, {300, 120}, 0.0f},
    };
    int rewritten = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rounding);
        ImDrawList* ours = ImGui::GetWindowDrawList();
        ImDrawList* imgui = ImGui::GetForegroundDrawList();
        // Both lists keep the geometry of earlier cases, so each case looks only at what lies past
        // these starting sizes.
        const int oursIdx = ours->IdxBuffer.Size, oursVtx = ours->VtxBuffer.Size;
        const int theirsIdx = imgui->IdxBuffer.Size, theirsVtx = imgui->VtxBuffer.Size;
        const ImU32 col = IM_COL32(200, 100, 50, 255);
        fillRounded(ours, c.min, c.max, col, c.rounding);
        imgui->AddRectFilled(c.min, c.max, col, c.rounding);
        const int vertices = ours->VtxBuffer.Size - oursVtx;
        ASSERT_EQ(vertices, imgui->VtxBuffer.Size - theirsVtx);
        ASSERT_EQ(ours->IdxBuffer.Size - oursIdx, imgui->IdxBuffer.Size - theirsIdx);
        for (int v = 0; v < vertices; ++v) {
            const ImDrawVert &a = ours->VtxBuffer[oursVtx + v],
                             &b = imgui->VtxBuffer[theirsVtx + v];
            ASSERT_EQ(a.pos.x, b.pos.x);
            ASSERT_EQ(a.pos.y, b.pos.y);
            ASSERT_EQ(a.col, b.col);
        }
        // The inside: every triangle turns the same way and their areas add up to the inner
        // outline's, so they cover it once (a convex outline cannot be covered otherwise).
        const int points = vertices / 2;
        // A fan over n points has n - 2 triangles. At rounding 0 ImGui emits a plain quad: 4
        // vertices give points = 2 and fill = 0, so the area loop is skipped and the last loop
        // compares all six indices.
        const int fill = (points - 2) * 3;
        // Indices count from the start of each list, so they are compared relative to the shape's
        // first index.
        const ImDrawIdx baseO = ours->IdxBuffer[oursIdx], baseT = imgui->IdxBuffer[theirsIdx];
        const auto pos = [&](const ImDrawList* dl, int vtx, int idx, ImDrawIdx base) {
            return dl->VtxBuffer[vtx + (idx - base)].pos;
        };
        double oursArea = 0, theirArea = 0;
        std::vector<double> areas;
        bool differs = false;
        for (int i = 0; i < fill; i += 3) {
            const ImDrawIdx* o = &ours->IdxBuffer[oursIdx + i];
            const ImDrawIdx* t = &imgui->IdxBuffer[theirsIdx + i];
            differs = differs || o[0] - baseO != t[0] - baseT || o[1] - baseO != t[1] - baseT ||
                      o[2] - baseO != t[2] - baseT;
            // Inner and fringe vertices alternate, inner ones at even offsets.
            for (int k = 0; k < 3; ++k) EXPECT_EQ((o[k] - baseO) % 2, 0) << "an inner vertex";
            const double a =
                twiceArea(pos(ours, oursVtx, o[0], baseO), pos(ours, oursVtx, o[1], baseO),
                          pos(ours, oursVtx, o[2], baseO));
            areas.push_back(a);
            oursArea += a;
            theirArea +=
                twiceArea(pos(imgui, theirsVtx, t[0], baseT), pos(imgui, theirsVtx, t[1], baseT),
                          pos(imgui, theirsVtx, t[2], baseT));
        }
        EXPECT_NEAR(oursArea, theirArea, 1e-3 * std::abs(theirArea));
        // The sign of ImGui's total sets the expected winding; the small tolerance admits slivers
        // of zero area.
        for (std::size_t k = 0; k < areas.size(); ++k)
            EXPECT_GE(areas[k] * (theirArea < 0 ? -1 : 1), -1e-3)
                << "triangle " << k << " turns the other way";
        // The fringe is ImGui's, index for index.
        for (int i = fill; i < ours->IdxBuffer.Size - oursIdx; ++i)
            ASSERT_EQ(ours->IdxBuffer[oursIdx + i] - baseO,
                      imgui->IdxBuffer[theirsIdx + i] - baseT);
        rewritten += differs;
    }
    EXPECT_GE(rewritten, 4) << "the rounded cases must take the new triangulation";
}

}  // namespace
}  // namespace ts::render
