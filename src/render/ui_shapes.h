#pragma once
// Filled rounded rectangles for the UI pass, as cheap for a software rasteriser as they can be
// made without changing a pixel.
#include <imgui.h>

namespace ts::render {

// What ImDrawList::AddRectFilled draws, with the inside joined differently. ImGui fills a
// convex shape as a fan from its first point: a rounded rectangle becomes dozens of long
// slivers from one corner across the whole shape, and a software rasteriser pays for every
// block each sliver crosses (on llvmpipe more than for the fill itself). The same points are
// joined instead as one octagon through the ends of the four corner arcs plus a small fan
// inside each corner. The triangles share their edges, so the rasteriser's fill rule gives
// every pixel to exactly one of them, all of one colour: the picture is the same.
void fillRounded(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 col, float rounding = 0.0f);

}  // namespace ts::render
