#include "render/ad_panel.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "platform/local_ad_service.h"
#include "render/canvas.h"

namespace ts::render {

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
    const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text.c_str());
    dl->AddText(font, px, ImVec2(cx - size.x * 0.5f, y), col, text.c_str());
}

}  // namespace

bool drawAdPanel(EngineContext& engine, ImFont* font, float width, float height) {
    AdPanelText text;
    if (!adPanelText(engine, text)) return false;
    const float scale = canvasScale({width, height});
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::SetNextWindowFocus();  // in front of the scene's canvas, taking every click
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(8, 9, 14, 255));
    ImGui::Begin("##adPanel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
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

    const ImVec2 buttonSize(260.0f * scale, 110.0f * scale);
    ImGui::SetCursorScreenPos(ImVec2(width - buttonSize.x - 40.0f * scale, 40.0f * scale));
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(std::max(0.2f, 48.0f * scale / font->FontSize));
    const bool close = ImGui::Button("Close", buttonSize);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor();
    return close;
}

}  // namespace ts::render
