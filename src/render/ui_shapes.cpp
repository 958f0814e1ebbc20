#include "render/ui_shapes.h"

namespace ts::render {

void fillRounded(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 col, float rounding) {
    const int firstIndex = dl->IdxBuffer.Size;
    const unsigned firstVertex = dl->_VtxCurrentIdx;
    dl->AddRectFilled(min, max, col, rounding);
    // With anti-aliased fill, an outline of n points is 2n vertices (inner, outer, in turn),
    // the inner fan's (n - 2) triangles first, then the fringe. Anything else is left as drawn.
    const int points = static_cast<int>(dl->_VtxCurrentIdx - firstVertex) / 2;
    const int arc = points / 4;
    if (points % 4 != 0 || arc < 3 ||
        dl->IdxBuffer.Size - firstIndex != (points - 2) * 3 + points * 6)
        return;
    ImDrawIdx* idx = dl->IdxBuffer.Data + firstIndex;
    const auto inner = [&](int k) { return static_cast<ImDrawIdx>(firstVertex + 2u * k); };
    if (idx[0] != inner(0) || idx[1] != inner(1) || idx[2] != inner(2)) return;
    int at = 0;
    const auto triangle = [&](int a, int b, int c) {
        idx[at++] = inner(a);
        idx[at++] = inner(b);
        idx[at++] = inner(c);
    };
    // The octagon of the arcs' first and last points, fanned from the first (six triangles).
    const int octagon[8] = {0,       arc - 1,     arc,     2 * arc - 1,
                            2 * arc, 3 * arc - 1, 3 * arc, 4 * arc - 1};
    for (int k = 1; k + 1 < 8; ++k) triangle(octagon[0], octagon[k], octagon[k + 1]);
    // Inside each corner, between its chord and its arc.
    for (int c = 0; c < 4; ++c)
        for (int k = 1; k + 1 < arc; ++k) triangle(c * arc, c * arc + k, c * arc + k + 1);
}

}  // namespace ts::render
