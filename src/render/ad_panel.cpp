/*
 * Turns the state of the local ad service's open video into text and paints it as one opaque,
 * window-sized ImGui window. Nothing is kept here between frames: the service is asked afresh on
 * each call, and drawAdPanel returns before it opens its window when no video is open. That window
 * takes no input, so the Close button is only a picture; adCloseRect gives the rectangle for both
 * drawing and hit test, and closeAdVideo does the ending.
 */
#include "render/ad_panel.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "platform/local_ad_service.h"
#include "render/canvas.h"
#include "render/ui_shapes.h"

namespace ts::render {

// Writes to out only when it returns true. The 1e-9 taken off before rounding up absorbs
// floating-point noise: 4.2 seconds left reads 5, while a hair over 4 still reads 4.
bool adPanelText(EngineContext& engine, AdPanelText& out) {
    const LocalAdService* ads = localAdService(engine);
    if (!ads || !ads->openVideo()) return false;
    const auto& video = *ads->openVideo();
    out.title = video.rewarded ? "Rewarded video" : "Video";
    out.placement = video.placement;
    // A countdown that reads 0 only once the time is up.
    out.countdown = std::to_string(static_cast<long>(std::ceil(ads->secondsLeft() - 1e-9)));
    out.testMode = video.testMode;
    return true;
}

bool adVideoOpen(EngineContext& engine) {
    const LocalAdService* ads = localAdService(engine);
    return ads && ads->openVideo();
}

void closeAdVideo(EngineContext& engine) {
    if (LocalAdService* ads = localAdService(engine)) ads->closeVideo();
}

namespace {

void centred(ImDrawList* dl, ImFont* font, float px, float cx, float y, ImU32 col,
             const std::string& text) {
    // A wrap width of 0 keeps the text on one line; cx is its middle and y its top edge.
    const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text.c_str());
    dl->AddText(font, px, ImVec2(cx - size.x * 0.5f, y), col, text.c_str());
}

}  // namespace

ScreenRect adCloseRect(glm::vec2 window) {
    const float scale = canvasScale(window);
    // A fingertip tall on a phone.
    const glm::vec2 size = glm::vec2(260.0f, compactWindow(window) ? 140.0f : 110.0f) * scale;
    const glm::vec2 min(window.x - size.x - 40.0f * scale, 40.0f * scale);
    return {min, min + size};
}

void drawAdPanel(EngineContext& engine, ImFont* font, float width, float height, bool closeHeld,
                 bool closeHover) {
    AdPanelText text;
    if (!adPanelText(engine, text)) return;
    const float scale = canvasScale({width, height});
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::SetNextWindowFocus();  // in front of everything else drawn
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(8, 9, 14, 255));
    ImGui::Begin("##adPanel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoInputs);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cx = width * 0.5f;
    centred(dl, font, 96.0f * scale, cx, height * 0.28f, IM_COL32_WHITE, text.title);
    centred(dl, font, 48.0f * scale, cx, height * 0.28f + 120.0f * scale,
            IM_COL32(170, 180, 200, 255), text.placement);
    centred(dl, font, 220.0f * scale, cx, height * 0.5f, IM_COL32(255, 200, 60, 255),
            text.countdown);
    if (text.testMode)
        centred(dl, font, 36.0f * scale, cx, height - 90.0f * scale, IM_COL32(170, 180, 200, 200),
                "test mode");

    // The Close button, pressed by the UI's own hit test on adCloseRect.
    const ScreenRect r = adCloseRect({width, height});
    // Held wins over hover, since a pressed button usually has the pointer on it too.
    const ImGuiCol col = closeHeld    ? ImGuiCol_ButtonActive
                         : closeHover ? ImGuiCol_ButtonHovered
                                      : ImGuiCol_Button;
    fillRounded(dl, ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), ImGui::GetColorU32(col),
                ImGui::GetStyle().FrameRounding);
    const float px = 48.0f * scale;
    const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.0f, "Close");
    dl->AddText(font, px, ImVec2(r.center().x - size.x * 0.5f, r.center().y - size.y * 0.5f),
                IM_COL32_WHITE, "Close");
    // End and PopStyleColor balance the Begin and PushStyleColor above; a return between them
    // would unbalance ImGui's stacks.
    ImGui::End();
    ImGui::PopStyleColor();
}

}  // namespace ts::render
