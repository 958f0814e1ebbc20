// The Dear ImGui pass: the scene's widgets, the dashboard, the telemetry overlay and the quit
// confirm.
//
// Index of this file:
// - Drawing helpers: colours, shadowed and centred text, button slabs, the focus ring
// - Construction and teardown: Ui, ~Ui
// - Events: processEvent
// - One frame: frame, drawnRect
// - The quit confirm: drawQuitConfirm
// - The scene's widgets: drawWidgets (the progress bar among them; a covering modal alone)
// - The dashboard: drawDashboard (only where it covers no button or panel, dashboardShown)
// - The telemetry overlay: drawTelemetry (with the live reload switch)
// - Live reload's error line: drawReloadError
#include "render/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/engine.h"
#include "platform/live_reload.h"
#include "platform/widgets.h"
#include "render/ad_panel.h"
#include "render/canvas.h"
#include "render/desktop_shell.h"
#include "render/hud.h"
#include "render/scene_pictures.h"
#include "render/shader_sources.h"
#include "render/ui_shapes.h"
#include "render/window.h"

namespace ts::render {
namespace {

ImU32 toU32(const glm::vec4& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}
ImVec2 toVec2(glm::vec2 v) {
    return ImVec2(v.x, v.y);
}

// Clamping matters because f may exceed 1: the hover factor 1.1 takes a channel of 0.95 to 1.045,
// which is held at 1. Alpha is left alone, so shading never changes transparency.
glm::vec4 shade(const glm::vec4& c, float f) {
    return glm::vec4(glm::clamp(glm::vec3(c) * f, 0.0f, 1.0f), c.a);
}

// A button that cannot be pressed keeps its own colour, dimmed: darker and a little greyer, so
// it reads as asleep while a level card's colour or a panel's navy still shows.
glm::vec4 dimmed(const glm::vec4& c) {
    const glm::vec3 rgb(c);
    const float grey = (rgb.r + rgb.g + rgb.b) / 3.0f;
    return glm::vec4(glm::mix(rgb, glm::vec3(grey), 0.3f) * 0.7f, c.a);
}

// Corners round with the slab's shorter side, up to a point: a panel's backdrop stays a panel
// rather than a pill.
float slabRounding(const ScreenRect& rect, float scale) {
    return std::min(std::min(rect.size().x, rect.size().y) * 0.32f, 40.0f * scale);
}

// Text with a soft drop shadow so it reads over a bright sky and a dark road alike.
void shadowedText(ImDrawList* dl, ImFont* font, float px, ImVec2 pos, ImU32 col, const char* text) {
    const float off = std::max(1.0f, px * 0.06f);
    // The shadow takes 55% of the text's own alpha, so faded text does not keep a full-strength
    // shadow: alpha 200 gives 110.
    const ImU32 shadow =
        IM_COL32(0, 0, 0, static_cast<int>(((col >> IM_COL32_A_SHIFT) & 0xFF) * 0.55f));
    dl->AddText(font, px, ImVec2(pos.x + off, pos.y + off), shadow, text);
    dl->AddText(font, px, pos, col, text);
}

void centredText(ImDrawList* dl, ImFont* font, float px, const ScreenRect& r, ImU32 col,
                 const char* text) {
    // FLT_MAX turns wrapping off. Text wider than the rectangle is neither shrunk nor cut here; it
    // spills equally past both sides.
    const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0.0f, text);
    const glm::vec2 c = r.center();
    shadowedText(dl, font, px, ImVec2(c.x - size.x * 0.5f, c.y - size.y * 0.5f), col, text);
}

// Whether a shown text widget sits anywhere below `o` (the button then shows that
// instead of its own label).
bool hasShownTextBelow(const SceneObject& o) {
    // A hidden child rules out its whole subtree, so text under it does not suppress the button's
    // label.
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        const SceneObject& c = o.child(i);
        if (!c.activeInHierarchy()) continue;
        if (c.getComponent<TextWidget>() || hasShownTextBelow(c)) return true;
    }
    return false;
}

// A large rounded button face with a darker slab under it, like a mobile game's buttons;
// returns how far the face sank (held), for the label on it.
glm::vec2 drawSlab(ImDrawList* dl, const ScreenRect& rect, const glm::vec4& base, bool held,
                   bool hover, float scale, bool shine = true) {
    const float rounding = slabRounding(rect, scale);
    const float lift = std::max(2.0f, 8.0f * scale);
    fillRounded(dl, toVec2(rect.min + glm::vec2(0, lift)), toVec2(rect.max + glm::vec2(0, lift)),
                toU32(shade(base, 0.55f)), rounding);
    const glm::vec2 press = held ? glm::vec2(0, lift * 0.6f) : glm::vec2(0);
    const glm::vec4 face = held ? shade(base, 0.9f) : hover ? shade(base, 1.1f) : base;
    fillRounded(dl, toVec2(rect.min + press), toVec2(rect.max + press), toU32(face), rounding);
    // Top highlight band, on the buttons one can press only.
    if (shine)
        fillRounded(
            dl, toVec2(rect.min + press + glm::vec2(rounding * 0.4f, lift * 0.5f)),
            toVec2(glm::vec2(rect.max.x - rounding * 0.4f, rect.min.y + rect.size().y * 0.42f) +
                   press),
            IM_COL32(255, 255, 255, 40), rounding * 0.8f);
    return press;
}

// The gamepad's focus: a bright ring just outside the button.
void drawFocusRing(ImDrawList* dl, const ScreenRect& rect, float scale) {
    const float pad = std::max(3.0f, 10.0f * scale);
    const float rounding = slabRounding(rect, scale) + pad;
    dl->AddRect(toVec2(rect.min - glm::vec2(pad)), toVec2(rect.max + glm::vec2(pad)),
                IM_COL32(255, 214, 64, 255), rounding, 0, std::max(2.0f, 7.0f * scale));
}

}  // namespace

Ui::Ui(Window& window, UiSettings settings) : settings_(std::move(settings)), window_(window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's working directory
    io.LogFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.glContext()) ||
        !ImGui_ImplOpenGL3_Init(glsl::kGlslVersion)) {
        warning_ = "the UI backends did not start";
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(settings_.fontPath, ec)) {
        small_ = io.Fonts->AddFontFromFileTTF(settings_.fontPath.c_str(), 20.0f);
        large_ = io.Fonts->AddFontFromFileTTF(settings_.fontPath.c_str(), 72.0f);
    }
    if (!small_ || !large_) {
        warning_ = "bold UI font not found at " + settings_.fontPath + "; using the built-in font";
        small_ = large_ = io.Fonts->AddFontDefault();
    }
    io.FontDefault = small_;

    ImGuiStyle& st = ImGui::GetStyle();
    ImGui::StyleColorsDark(&st);
    st.WindowRounding = 10.0f;
    st.FrameRounding = 8.0f;
    st.WindowBorderSize = 0.0f;
    st.DisabledAlpha = 0.75f;
    st.Colors[ImGuiCol_WindowBg] = ImVec4(0.05f, 0.06f, 0.09f, 0.78f);
    ok_ = true;
}

// The backends reach their state through the current context, so they must shut down before it is
// destroyed.
Ui::~Ui() {
    if (ok_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext();
}

bool Ui::processEvent(const SDL_Event& event) {
    if (!ok_) return false;
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    // Keeps a quick tap from vanishing between two frames. A release that arrives before any frame
    // has shown the press is only noted; frame() shows one down frame, then lets go. Down, up,
    // down before the next frame cancels the noted release and reads as one continuing press.
    auto press = [&](bool down) {
        if (down) {
            pointerDown_ = true;
            downShown_ = false;
            releasePending_ = false;
        } else if (!downShown_) {
            releasePending_ = true;  // let the UI see the press for one frame first
        } else {
            pointerDown_ = false;
        }
    };
    switch (event.type) {
        case SDL_MOUSEMOTION:
            pointerX_ = static_cast<float>(event.motion.x);
            pointerY_ = static_cast<float>(event.motion.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Finger positions are 0 … 1 of the window as it is now: after a resize the UI's
            // display size is still last frame's until the next frame starts.
            int w = 0, h = 0;
            window_.size(w, h);
            pointerX_ = event.tfinger.x * static_cast<float>(w);
            pointerY_ = event.tfinger.y * static_cast<float>(h);
            // Motion moves the pointer without touching the pressed state; only finger down and up
            // go through press().
            if (event.type != SDL_FINGERMOTION) press(event.type == SDL_FINGERDOWN);
            return io.WantCaptureMouse;
        }
        default:
            break;
    }
    // SDL also sends made-up mouse buttons for touches. They are skipped here because the finger
    // events above have already been counted, and a second press would restart the tap's state.
    if ((event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
        event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
        pointerX_ = static_cast<float>(event.button.x);
        pointerY_ = static_cast<float>(event.button.y);
        press(event.type == SDL_MOUSEBUTTONDOWN);
    }
    // Only buttons and the wheel can be claimed for the UI; mouse motion always returns false, so
    // the caller may still use it.
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        default:
            return false;
    }
}

void Ui::frame(EngineContext& engine, int /*width*/, int /*height*/,
               const std::optional<TelemetrySample>& sample, const TelemetryHistory& history,
               float frameMs, DesktopShell* shell) {
    if (!ok_) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    {
        ImGuiIO& io = ImGui::GetIO();
        if (pointerX_ >= 0.0f) io.MousePos = ImVec2(pointerX_, pointerY_);
        io.MouseDown[0] = pointerDown_;
        downLastFrame_ = downThisFrame_;
        downThisFrame_ = pointerDown_;
        downShown_ = true;
        if (releasePending_ && pointerDown_) {
            pointerDown_ = false;  // shown down this frame, up the next
            releasePending_ = false;
        }
    }
    ImGui::NewFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const int w = static_cast<int>(display.x), h = static_cast<int>(display.y);

    // An open video covers the game: its widgets are neither drawn nor clickable.
    const bool covered = adVideoOpen(engine);
    const glm::vec2 win(display.x, display.y);
    if (!covered) {
        const SceneObject* modal = topModal(engine);
        const UiModal* m = modal ? modal->getComponent<UiModal>() : nullptr;
        if (!(m && m->covers)) drawSpeedLines(ImGui::GetBackgroundDrawList(), engine, win);
        drawWidgets(engine, w, h, shell);
    }
    if (settings_.showDashboard && sample && !covered && dashboardShown(engine, win))
        drawDashboard(*sample, w, h);
    bool closeVideo = false;
    if (covered) {
        // The video's Close, judged like the scene's buttons on this frame's rectangle.
        const ScreenRect close = adCloseRect({display.x, display.y});
        const bool over = pointerX_ >= 0.0f && close.contains({pointerX_, pointerY_});
        if (downThisFrame_ && !downLastFrame_) adClosePress_ = over;
        closeVideo = !downThisFrame_ && downLastFrame_ && over && adClosePress_;
        drawAdPanel(engine, large_, display.x, display.y, downThisFrame_ && adClosePress_, over);
    }
    if (!downThisFrame_) adClosePress_ = false;
    if (settings_.showTelemetry) drawTelemetry(engine, history, frameMs);
    drawReloadError(engine, {display.x, display.y});

    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    pressed_.clear();
    for (auto& ref : clicked_)
        if (const Button* b = ref.get()) pressed_.push_back({b, b->object().path()});
    // After the pass: an action may destroy widgets or request a scene load.
    for (auto& ref : clicked_)
        if (Button* b = ref.get()) b->click();
    clicked_.clear();
    if (closeVideo) closeAdVideo(engine);
    if (answer_ && shell) shell->answer(*answer_);
    answer_.reset();
}

ScreenRect Ui::drawnRect(const SceneObject& object, glm::vec2 window) const {
    return widgetRect(object, window);
}

void Ui::drawQuitConfirm(const DesktopShell& shell, ImDrawList* dl, glm::vec2 win) {
    const float scale = canvasScale(win);
    const QuitLayout l = quitConfirmLayout(win);
    fillRounded(dl, ImVec2(0, 0), toVec2(win), IM_COL32(0, 0, 0, 120));
    fillRounded(dl, toVec2(l.panel.min), toVec2(l.panel.max), IM_COL32(16, 20, 32, 235),
                36.0f * scale);
    const ScreenRect title{l.panel.min, {l.panel.max.x, l.yes.min.y}};
    centredText(dl, large_, 64.0f * scale, title, IM_COL32_WHITE, "Quit the game?");
    struct Choice {
        const ScreenRect& rect;
        const char* id;
        const char* label;
        glm::vec4 color;
        bool yes;
    };
    const Choice choices[] = {{l.yes, "##quit-yes", "Yes", {0.86f, 0.27f, 0.22f, 1.0f}, true},
                              {l.no, "##quit-no", "No", {0.16f, 0.55f, 0.95f, 1.0f}, false}};
    const glm::vec2 at(pointerX_, pointerY_);
    const bool pressNow = downThisFrame_ && !downLastFrame_;
    const bool releaseNow = !downThisFrame_ && downLastFrame_;
    for (const Choice& c : choices) {
        const int id = c.yes ? 1 : 2;
        const bool over = pointerX_ >= 0.0f && c.rect.contains(at);
        if (pressNow && over) quitPress_ = id;
        if (releaseNow && over && quitPress_ == id) answer_ = c.yes;
        const glm::vec2 press =
            drawSlab(dl, c.rect, c.color, downThisFrame_ && quitPress_ == id, over, scale);
        if (c.yes == shell.yesChosen()) drawFocusRing(dl, c.rect, scale);
        centredText(dl, large_, c.rect.size().y * 0.45f, {c.rect.min + press, c.rect.max + press},
                    IM_COL32_WHITE, c.label);
    }
    if (releaseNow || (pressNow && !l.yes.contains(at) && !l.no.contains(at))) quitPress_ = 0;
}

void Ui::drawWidgets(EngineContext& engine, int width, int height, DesktopShell* shell) {
    const glm::vec2 win(static_cast<float>(width), static_cast<float>(height));
    const float scale = canvasScale(win);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(win.x, win.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##canvas", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoInputs);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // The touch goes to the top button under the pointer, the one drawn last there, as on the
    // phone. The press and release are judged here, on the rectangles of this frame's window
    // size: ImGui's own hit test finds windows by last frame's rectangles, so the first press
    // after the window grew would be lost where the button is drawn. A press clicks when it is
    // released over the button it began on (wandering off and back still clicks), grey or not
    // decides only whether it runs.
    // While the quit confirm is up the scene's buttons take no presses.
    const bool asking = shell && shell->asking();
    Button* top = nullptr;
    if (pointerX_ >= 0.0f && !asking) top = buttonAt(engine, glm::vec2(pointerX_, pointerY_), win);
    const bool pressNow = downThisFrame_ && !downLastFrame_;
    const bool releaseNow = !downThisFrame_ && downLastFrame_;
    if (asking)
        held_ = {};
    else if (pressNow)
        held_ = Ref<Button>(top);

    // Hierarchy order, hidden subtrees skipped: later siblings and children draw on top.
    const SceneObject* skip = nullptr;  // drawn after the rest
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        if (!o.activeInHierarchy() || &o == skip) return;
        auto* button = o.getComponent<Button>();
        auto* text = o.getComponent<TextWidget>();
        const ScreenRect rect = drawnRect(o, win);
        auto* picture = o.getComponent<ScenePicture>();
        if (picture && picture->enabled()) {
            const unsigned texture = pictures_ ? pictures_->texture(picture->scene) : 0;
            if (texture) {
                dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)),
                             toVec2(rect.min), toVec2(rect.max), ImVec2(0, 0), ImVec2(1, 1),
                             toU32(picture->tint));
            } else {
                // Its tint, dark, until the picture is made (or in a run that makes none).
                dl->AddRectFilled(toVec2(rect.min), toVec2(rect.max),
                                  toU32(shade(picture->tint, 0.25f)));
                if (pictures_)
                    centredText(dl, large_, std::max(6.0f, 30.0f * scale), rect,
                                IM_COL32(220, 220, 220, 200), "PICTURE ON ITS WAY");
            }
        }
        if (const auto* bar = o.getComponent<ProgressBar>(); bar && bar->enabled())
            drawProgressBar(dl, *bar, rect, scale);
        // A widget with no area draws nothing (a button kept in the scene for its action only).
        const bool hasArea = rect.size().x > 0.0f && rect.size().y > 0.0f;
        if (hasArea && ((button && button->enabled()) || (text && text->enabled()))) {
            if (button && button->enabled()) {
                const bool live = button->interactable;
                const glm::vec4 base = live ? button->color : dimmed(button->color);
                const bool held = downThisFrame_ && held_.get() == button;
                const bool hover = button == top;
                const glm::vec2 press = drawSlab(dl, rect, base, held, hover && live, scale, live);
                // The label, unless a text widget of the button's own subtree says it.
                if (!button->label.empty() && !text && !hasShownTextBelow(o)) {
                    float px = std::min(rect.size().y * 0.45f, 64.0f * scale * 1.5f);
                    // A long label on a tall button (a phone's) shrinks to fit its width.
                    const float wide =
                        large_->CalcTextSizeA(px, FLT_MAX, 0.0f, button->label.c_str()).x;
                    if (wide > rect.size().x * 0.9f) px *= rect.size().x * 0.9f / wide;
                    ScreenRect lr{rect.min + press, rect.max + press};
                    centredText(dl, large_, px, lr,
                                live ? IM_COL32_WHITE : IM_COL32(220, 220, 220, 200),
                                button->label.c_str());
                }
            }
            if (text && text->enabled() && !text->text.empty()) {
                const float px = std::max(6.0f, text->fontSize * scale);
                centredText(dl, large_, px, rect, toU32(text->color), text->text.c_str());
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) self(self, o.child(i));
    };
    // A modal panel is drawn last, over the rest (darkened with `dims`); a covering one (the
    // photo finish) has the screen: nothing beneath it is drawn.
    const SceneObject* modal = topModal(engine);
    const UiModal* m = modal ? modal->getComponent<UiModal>() : nullptr;
    if (!(m && m->covers)) {
        skip = modal;
        for (const auto& root : engine.roots()) visit(visit, *root);
        skip = nullptr;
        if (m && m->dims) dl->AddRectFilled(ImVec2(0, 0), toVec2(win), IM_COL32(0, 0, 0, 120));
    }
    if (modal) visit(visit, *modal);
    if (releaseNow) {
        if (Button* b = held_.get(); b && b == top && b->interactable) clicked_.emplace_back(b);
        held_ = {};
    }
    if (shell && !asking)
        if (const Button* f = shell->focus(engine, win))
            drawFocusRing(dl, drawnRect(f->object(), win), scale);
    if (asking) drawQuitConfirm(*shell, dl, win);

    ImGui::End();
    ImGui::PopStyleVar();
}

void Ui::drawDashboard(const TelemetrySample& s, int width, int height) {
    const float scale = canvasScale({static_cast<float>(width), static_cast<float>(height)});
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const ScreenRect place = dashboardRect({static_cast<float>(width), static_cast<float>(height)});
    const glm::vec2 min = place.min, max = place.max;
    fillRounded(dl, toVec2(min), toVec2(max), IM_COL32(10, 12, 20, 170), 24.0f * scale);

    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::max(0.0f, s.speed));
    const float big = 110.0f * scale;
    const ImVec2 sz = large_->CalcTextSizeA(big, FLT_MAX, 0.0f, buf);
    const glm::vec2 speedPos(max.x - 150.0f * scale - sz.x, min.y + 12.0f * scale);
    shadowedText(dl, large_, big, toVec2(speedPos), IM_COL32_WHITE, buf);
    shadowedText(dl, large_, 34.0f * scale, ImVec2(max.x - 135.0f * scale, min.y + 70.0f * scale),
                 IM_COL32(200, 210, 230, 255), "km/h");
    if (!s.hasEngine) return;

    const char* gear = nullptr;
    if (s.gear < 0)
        gear = "R";
    else if (s.gear == 0)
        gear = "N";
    std::snprintf(buf, sizeof buf, "%s", gear ? gear : std::to_string(s.gear).c_str());
    shadowedText(dl, large_, 60.0f * scale, ImVec2(min.x + 24.0f * scale, min.y + 28.0f * scale),
                 IM_COL32(255, 200, 60, 255), buf);
    // Rev bar along the bottom, red in the last tenth.
    const glm::vec2 barMin(min.x + 24.0f * scale, max.y - 44.0f * scale);
    const glm::vec2 barMax(max.x - 24.0f * scale, max.y - 24.0f * scale);
    const float frac = s.maxRpm > 0 ? glm::clamp(s.rpm / s.maxRpm, 0.0f, 1.0f) : 0.0f;
    fillRounded(dl, toVec2(barMin), toVec2(barMax), IM_COL32(255, 255, 255, 40), 6.0f * scale);
    fillRounded(dl, toVec2(barMin), ImVec2(barMin.x + (barMax.x - barMin.x) * frac, barMax.y),
                frac > 0.9f ? IM_COL32(240, 60, 50, 255) : IM_COL32(90, 200, 255, 255),
                6.0f * scale);
    std::snprintf(buf, sizeof buf, "%.0f rpm", s.rpm);
    shadowedText(dl, large_, 26.0f * scale, ImVec2(barMin.x, barMin.y - 32.0f * scale),
                 IM_COL32(200, 210, 230, 255), buf);
}

void Ui::drawTelemetry(EngineContext& engine, const TelemetryHistory& history, float frameMs) {
    ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (!ImGui::Begin("Telemetry (F3)", nullptr,
                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                          ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::End();
        return;
    }
    ImGui::Text("frame %.2f ms", frameMs);
    const int n = static_cast<int>(history.size());
    const int off = static_cast<int>(history.offset());
    struct Row {
        TelemetryHistory::Channel channel;
        const char* name;
        const char* format;
        float lo, hi;
    };
    static constexpr Row rows[] = {
        {TelemetryHistory::Speed, "speed", "%.0f km/h", 0.0f, FLT_MAX},
        {TelemetryHistory::Rpm, "rpm", "%.0f rpm", 0.0f, FLT_MAX},
        {TelemetryHistory::Gear, "gear", "gear %.0f", -1.0f, 8.0f},
        {TelemetryHistory::Throttle, "throttle", "throttle %.2f", 0.0f, 1.0f},
        {TelemetryHistory::Clutch, "clutch", "clutch %.2f", 0.0f, 1.0f},
        {TelemetryHistory::Slip, "slip", "slip %.2f", 0.0f, FLT_MAX},
    };
    char overlay[48];
    for (const Row& r : rows) {
        std::snprintf(overlay, sizeof overlay, r.format, history.latest(r.channel));
        ImGui::PlotLines(r.name, history.data(r.channel), n, off, overlay, r.lo, r.hi,
                         ImVec2(360, 46));
    }
    // The switch a content maker turns on while editing cars and levels beside the game.
    if (LiveReload* reload = engine.system<LiveReload>()) {
        bool on = reload->watching();
        if (ImGui::Checkbox("live reload (F5 loads the scene again)", &on)) reload->setWatching(on);
    }
    ImGui::End();
}

// One line across the top naming the file that failed to load, over everything else: the
// person editing it is looking at the game, not at the log.
void Ui::drawReloadError(EngineContext& engine, glm::vec2 win) {
    const LiveReload* reload = engine.system<LiveReload>();
    if (!reload || reload->errorLine().empty()) return;
    const std::string& line = reload->errorLine();
    const float scale = canvasScale(win);
    const float px = std::max(13.0f, 26.0f * scale);
    const float pad = std::max(3.0f, 7.0f * scale);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(win.x, px + 2 * pad), IM_COL32(150, 24, 24, 225));
    // Cut to the window's width, with an ellipsis when cut.
    const char* begin = line.c_str();
    const char* end = begin + line.size();
    const char* fits = end;
    small_->CalcTextSizeA(px, win.x - 2 * pad, 0.0f, begin, end, &fits);
    std::string shown(begin, fits);
    if (fits != end) {
        const char* shorter = fits;
        small_->CalcTextSizeA(px,
                              win.x - 2 * pad - small_->CalcTextSizeA(px, FLT_MAX, 0.0f, "...").x,
                              0.0f, begin, end, &shorter);
        shown.assign(begin, shorter);
        shown += "...";
    }
    shadowedText(dl, small_, px, ImVec2(pad, pad), IM_COL32_WHITE, shown.c_str());
}

}  // namespace ts::render
