// Canvas placement, device input into the input model, telemetry rings, frame-time summary.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/widgets.h"
#include "render/canvas.h"
#include "render/front_end.h"
#include "render/input_feed.h"
#include "render/render_frame.h"
#include "render/telemetry.h"

namespace ts::render {
namespace {

TEST(Canvas, ScalesTheReferenceCanvasAndKeepsOffsetsFromAnchors) {
    struct Case {
        const char* name;
        glm::vec2 window, anchor, position, size;
        glm::vec2 expectMin, expectMax;
    };
    const Case cases[] = {
        // At the reference size nothing scales.
        {"reference, centred",
         {1920, 1080},
         {0.5f, 0.5f},
         {0, 0},
         {300, 100},
         {810, 490},
         {1110, 590}},
        // Half size: everything halves.
        {"half size", {960, 540}, {0.5f, 0.5f}, {100, 0}, {300, 100}, {455, 245}, {605, 295}},
        // Wider window: height decides the scale (1), a top-right widget stays 150 px
        // from the right edge instead of drifting towards the middle.
        {"wide, top right", {2560, 1080}, {1, 0}, {-150, 80}, {200, 100}, {2310, 30}, {2510, 130}},
        // Taller window: width decides (0.5); bottom-left anchor.
        {"tall, bottom left",
         {960, 1080},
         {0, 1},
         {200, -100},
         {200, 100},
         {50, 1005},
         {150, 1055}},
        // A phone held upright: the shorter side decides (390 / 1080), not the width over the
        // canvas's 1920, so a button stays a fingertip tall.
        {"phone portrait, bottom centre",
         {390, 844},
         {0.5f, 1},
         {0, -360},
         {520, 140},
         {101.1111f, 688.7222f},
         {288.8889f, 739.2778f}},
        // The same phone on its side: the shorter side is the height, as on a desktop.
        {"phone landscape, top left",
         {844, 390},
         {0, 0},
         {170, 66},
         {280, 128},
         {10.8333f, 0.7222f},
         {111.9444f, 46.9444f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect r = placeOnScreen(c.anchor, c.position, c.size, c.window);
        EXPECT_NEAR(r.min.x, c.expectMin.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expectMin.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.expectMax.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.expectMax.y, 1e-3f);
    }
}

TEST(Canvas, AWidgetTakesItsCompactPlaceOnAPhonesScreenOnly) {
    UiRect r;
    r.anchor = {0.5f, 0.5f};
    r.position = {0, 0};
    r.size = {300, 100};
    r.compact = true;
    r.compactAnchor = {0, 1};
    r.compactPosition = {200, -100};
    r.compactSize = {300, 130};
    struct Case {
        const char* name;
        glm::vec2 window;
        bool compact;
    };
    const Case cases[] = {
        {"desktop 16:9", {1920, 1080}, false}, {"small desktop", {800, 500}, false},
        {"tall desktop", {720, 1280}, false},  {"phone portrait", {390, 844}, true},
        {"phone landscape", {844, 390}, true}, {"small phone", {320, 568}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compactWindow(c.window), c.compact);
        const ScreenRect got = placeOnScreen(r, c.window);
        const ScreenRect want =
            c.compact ? placeOnScreen(r.compactAnchor, r.compactPosition, r.compactSize, c.window)
                      : placeOnScreen(r.anchor, r.position, r.size, c.window);
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
    }
    // Without a compact place a widget keeps its own on a phone too.
    r.compact = false;
    const ScreenRect plain = placeOnScreen(r, {844, 390});
    EXPECT_EQ(plain.center(), glm::vec2(422, 195));
}

TEST(Projection, AWindowTallerThanWideWidensTheViewAndNoOtherChanges) {
    struct Case {
        const char* name;
        float fov, aspect, vertical;  // degrees, width over height, degrees seen
    };
    const Case cases[] = {
        {"desktop 16:9", 60, 16.0f / 9.0f, 60},
        {"square", 60, 1, 60},
        {"a little taller than wide: by its shape", 60, 0.8f, 71.6351f},
        {"a phone upright: by the most it widens", 60, 390.0f / 844.0f, 85.4611f},
        {"the boost's wider view on the phone", 70, 390.0f / 844.0f, 96.4963f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(verticalView(c.fov, c.aspect), c.vertical, 1e-3f);
        CameraView view;
        view.fieldOfView = c.fov;
        const glm::mat4 p = projectionMatrix(view, c.aspect);
        EXPECT_NEAR(p[1][1], 1.0f / std::tan(glm::radians(c.vertical) * 0.5f), 1e-4f);
        EXPECT_NEAR(p[0][0] * c.aspect, p[1][1], 1e-4f) << "square pixels";
    }
}

// Only the type tells press from release: key.state keeps its zero, which SDL defines as released,
// so a feed that went by state would miss the press.
SDL_Event keyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event mouseEvent(bool down, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    return e;
}

// Touch and finger ids stay 0, so a down and an up built here belong to the same finger.
SDL_Event fingerEvent(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    return e;
}

TEST(InputFeed, KeysArriveByTheirInputModelNames) {
    EXPECT_EQ(keyName(SDLK_LEFT), "left");
    EXPECT_EQ(keyName(SDLK_w), "w");
    EXPECT_EQ(keyName(SDLK_SPACE), "space");
    EXPECT_EQ(keyName(SDLK_LSHIFT), "left shift");
    EXPECT_EQ(keyName(SDLK_F3), "f3");
    EXPECT_EQ(keyName(SDLK_RETURN), "return");

    Input input;
    InputFeed feed(input);
    feed.handle(keyEvent(SDLK_UP, true));
    EXPECT_TRUE(input.key("up"));
    EXPECT_TRUE(input.keyDown("up"));
    EXPECT_EQ(input.axisRaw("Vertical"), 1.0f);
    // Ends the frame that saw the press; otherwise keyDown would still be true from it and the
    // repeat check below would fail.
    input.endFrame();
    // Key repeat must not look like a new press.
    feed.handle(keyEvent(SDLK_UP, true, true));
    EXPECT_FALSE(input.keyDown("up"));
    feed.handle(keyEvent(SDLK_UP, false));
    EXPECT_FALSE(input.key("up"));
    EXPECT_TRUE(input.keyUp("up"));
}

// A headless script takes exactly the key names the window's keyboard path takes, so a script
// that runs one way runs the other. Every name SDL gives a key, every single character, and
// the near misses (capitals, control and bidirectional characters) are asked both.
TEST(InputFeed, HeadlessScriptsTakeExactlyTheKeyNamesTheWindowTakes) {
    std::vector<std::string> names = {"Space",    "Left Shift",  "spacebar",
                                      "",         "left  shift", "\xe2\x80\xae",
                                      "\xc2\x85", "f25",         "keypad"};
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const std::string scancodeName = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
        names.push_back(scancodeName);
        names.push_back(keyName(SDL_GetKeyFromName(scancodeName.c_str())));
        names.push_back(keyName(SDL_SCANCODE_TO_KEYCODE(sc)));
    }
    for (char32_t c = 1; c < 0x3000; ++c) {
        std::string utf8;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xc0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0xd800 || c > 0xdfff) {
            utf8 += static_cast<char>(0xe0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            utf8 += static_cast<char>(0x80 | (c & 0x3f));
        }
        names.push_back(utf8);
    }
    for (const std::string& name : names) {
        const bool window = keyFromName(name) != SDLK_UNKNOWN;
        EXPECT_EQ(isKeyName(name), window)
            << "\"" << name << "\" (the window " << (window ? "takes" : "refuses") << " it)";
    }
    for (const char* taken : {"space", "left shift", "keypad enter", "f3", "a", "/", "\xc3\xa9"}) {
        EXPECT_TRUE(isKeyName(taken)) << taken;
        EXPECT_NE(keyFromName(taken), SDLK_UNKNOWN) << taken;
    }
}

TEST(InputFeed, PrimaryPointerIsHeldWhileAnySourceHoldsIt) {
    Input input;
    InputFeed feed(input);
    feed.handle(mouseEvent(true));
    EXPECT_TRUE(input.pointer());
    EXPECT_TRUE(input.pointerDown());
    input.endFrame();
    // Space joins, the mouse lets go: still held, and no release was reported.
    feed.handle(keyEvent(SDLK_SPACE, true));
    // The order matters: space is already down, so the pointer passes from one source to the other
    // without a gap. Were the mouse let go first, no source would hold it and a release would be
    // due.
    feed.handle(mouseEvent(false));
    EXPECT_TRUE(input.pointer());
    EXPECT_FALSE(input.pointerUp());
    EXPECT_FALSE(input.pointerDown()) << "a second source is not a second press";
    // A finger, then space up: still held by the finger.
    feed.handle(fingerEvent(true));
    feed.handle(keyEvent(SDLK_SPACE, false));
    EXPECT_TRUE(input.pointer());
    // The finger is the last holder, so this is the event that must produce the release.
    feed.handle(fingerEvent(false));
    EXPECT_FALSE(input.pointer());
    EXPECT_TRUE(input.pointerUp());
    // The right button is not the primary pointer.
    input.endFrame();
    feed.handle(mouseEvent(true, SDL_BUTTON_RIGHT));
    EXPECT_FALSE(input.pointer());
}

TEST(InputFeed, FocusLossReleasesHeldKeysAndPointer) {
    Input input;
    InputFeed feed(input);
    feed.handle(keyEvent(SDLK_a, true));
    feed.handle(keyEvent(SDLK_RIGHT, true));
    feed.handle(mouseEvent(true));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No up events are fed for the two keys or the button, so the focus event alone has to release
    // them.
    feed.handle(focus);
    EXPECT_FALSE(input.key("a"));
    EXPECT_FALSE(input.key("right"));
    EXPECT_FALSE(input.pointer());
}

TEST(TelemetryHistory, KeepsTheLastSamplesOldestFirst) {
    TelemetryHistory h;
    for (int i = 0; i < 5; ++i) h.push(TelemetrySample{.speed = static_cast<float>(i)});
    EXPECT_EQ(h.size(), 5u);
    EXPECT_EQ(h.at(TelemetryHistory::Speed, 0), 0.0f);
    EXPECT_EQ(h.latest(TelemetryHistory::Speed), 4.0f);
    // Seven more than fit: values 0 to n - 1 go in, 0 to 6 are overwritten, and index 0 then reads
    // 7.
    const std::size_t n = TelemetryHistory::kCapacity + 7;
    h.clear();
    for (std::size_t i = 0; i < n; ++i)
        h.push(TelemetrySample{.rpm = static_cast<float>(i), .gear = static_cast<int>(i % 6)});
    ASSERT_EQ(h.size(), TelemetryHistory::kCapacity);
    EXPECT_EQ(h.at(TelemetryHistory::Rpm, 0), 7.0f) << "the 7 oldest fell off";
    EXPECT_EQ(h.latest(TelemetryHistory::Rpm), static_cast<float>(n - 1));
    // The ring as ImGui reads it: data[(offset + i) % capacity] is the i-th oldest.
    const float* d = h.data(TelemetryHistory::Rpm);
    EXPECT_EQ(d[(h.offset() + 0) % TelemetryHistory::kCapacity], 7.0f);
    // Every channel is read back as float, so the integer gear is compared after conversion.
    EXPECT_EQ(h.latest(TelemetryHistory::Gear), static_cast<float>((n - 1) % 6));
}

TEST(FrameTimes, MeanAndNearestRank95thPercentile) {
    std::vector<double> ms(100);
    // Descending order catches a missing sort: the 95th element as stored is 6, not 95.
    for (int i = 0; i < 100; ++i) ms[static_cast<std::size_t>(i)] = 100.0 - i;  // 100 … 1, unsorted
    const auto s = summarizeFrameTimes(ms);
    EXPECT_DOUBLE_EQ(s.mean, 50.5);
    // Nearest rank takes the element at ceil(0.95 * n) in sorted order, with no interpolation: the
    // 95th of 100 here, and the first of one below.
    EXPECT_DOUBLE_EQ(s.p95, 95.0);
    const auto one = summarizeFrameTimes({7.0});
    EXPECT_DOUBLE_EQ(one.p95, 7.0);
    // No frames give a mean of 0 instead of the NaN of 0 / 0.
    EXPECT_DOUBLE_EQ(summarizeFrameTimes({}).mean, 0.0);
}

}  // namespace
}  // namespace ts::render
