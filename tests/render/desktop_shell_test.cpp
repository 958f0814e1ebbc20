// The window's desktop conventions on engine objects alone, without a window: which panel Esc
// closes and when it asks before quitting, which arrow the wheel presses, where the gamepad's
// focus goes and what its buttons do.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/levels.h"
#include "menus/register_menu_types.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"
#include "platform/widgets.h"
#include "render/ad_panel.h"
#include "render/desktop_shell.h"

namespace ts::render {
namespace {

constexpr glm::vec2 kWindow{1920.0f, 1080.0f};  // the reference canvas: rects read as authored

// A menu bar with the garage's opener and a play button; the garage (a pager with its arrows,
// a tune button and Close) and the tuning panel over it, both with backdrops that take presses
// and do nothing, as in the level scenes.
constexpr const char* kMenus = R"({"name": "Canvas", "children": [
  {"name": "Bar", "children": [
    {"name": "OpenGarage", "components": [
      {"type": "UiRect", "anchor": [0, 1], "position": [170, -420], "size": [280, 80]},
      {"type": "Button", "onClick": [{"target": "Bar/OpenGarage", "type": "PanelSwitch", "op": "Open"}]},
      {"type": "PanelSwitch", "Panel": "Garage", "Bar": "Bar"}]},
    {"name": "Play", "components": [
      {"type": "UiRect", "anchor": [0.5, 1], "position": [0, -200], "size": [400, 120]},
      {"type": "Button"}]}]},
  {"name": "Garage", "shown": false, "components": [
    {"type": "UiRect", "size": [1200, 820]}, {"type": "Button"}], "children": [
    {"name": "Back1", "shown": false, "components": [
      {"type": "UiRect", "position": [-460, 0], "size": [110, 160]}, {"type": "Button"}]},
    {"name": "Next2", "components": [
      {"type": "UiRect", "position": [460, 0], "size": [110, 160]}, {"type": "Button"}]},
    {"name": "Back2", "shown": false, "components": [
      {"type": "UiRect", "position": [-460, 0], "size": [110, 160]}, {"type": "Button"}]},
    {"name": "Next3", "shown": false, "components": [
      {"type": "UiRect", "position": [460, 0], "size": [110, 160]}, {"type": "Button"}]},
    {"name": "Tune", "components": [
      {"type": "UiRect", "position": [-420, 330], "size": [260, 90]},
      {"type": "Button", "onClick": [{"target": "Garage/Tune", "type": "PanelSwitch", "op": "Open"}]},
      {"type": "PanelSwitch", "Panel": "Tuning", "Bar": "Garage"}]},
    {"name": "Close", "components": [
      {"type": "UiRect", "position": [520, -330], "size": [90, 90]},
      {"type": "Button", "onClick": [{"target": "Garage/Close", "type": "PanelSwitch", "op": "Close"}]},
      {"type": "PanelSwitch", "Panel": "Garage", "Bar": "Bar"}]}]},
  {"name": "Tuning", "shown": false, "components": [
    {"type": "UiRect", "size": [1000, 600]}, {"type": "Button"}], "children": [
    {"name": "Close", "components": [
      {"type": "UiRect", "position": [0, 200], "size": [300, 100]},
      {"type": "Button", "onClick": [{"target": "Tuning/Close", "type": "PanelSwitch", "op": "Close"}]},
      {"type": "PanelSwitch", "Panel": "Tuning", "Bar": "Garage"}]}]}]})";

struct Menus : ::testing::Test {
    EngineContext engine{EngineContext::Config{}};
    SceneObject* canvas = nullptr;
    std::map<std::string, int> presses;  // path → times its counting action ran

    void SetUp() override {
        engine.log().setEchoToStderr(false);
        registerWidgetTypes(engine.types());
        registerMenuTypes(engine.types(), levelTable(engine));
        canvas =
            engine.instantiateTree(nlohmann::json::parse(kMenus), {0, 0, 0}, glm::quat(1, 0, 0, 0));
        ASSERT_NE(canvas, nullptr);
        ASSERT_EQ(engine.log().count(LogLevel::Error), 0u) << engine.log().captured().front().text;
        for (const char* p :
             {"Bar/Play", "Garage/Back1", "Garage/Next2", "Garage/Back2", "Garage/Next3"})
            count(p);
    }
    // The button at `path` counts its presses (as a page arrow or the play button would act).
    void count(const std::string& path) {
        Button* b = button(path);
        ASSERT_NE(b, nullptr) << path;
        b->addAction([this, key = "Canvas/" + path] { ++presses[key]; });
    }
    Button* button(const std::string& path) {
        SceneObject* o = canvas->find(path);
        return o ? o->getComponent<Button>() : nullptr;
    }
    bool shown(const char* path) { return canvas->find(path)->activeInHierarchy(); }
    std::string focusPath(DesktopShell& shell) {
        const Button* f = shell.focus(engine, kWindow);
        return f ? f->object().path() : "none";
    }
    void openGarage() {
        ASSERT_TRUE(button("Bar/OpenGarage")->click());
        ASSERT_TRUE(shown("Garage"));
    }
};

TEST_F(Menus, EscClosesTheTopmostPanelThenAsksBeforeQuitting) {
    DesktopShell shell;
    openGarage();
    ASSERT_TRUE(button("Garage/Tune")->click());
    ASSERT_TRUE(shown("Tuning"));
    ASSERT_FALSE(shown("Garage"));

    // Tuning goes back to the garage, as its own Close does ...
    shell.back(engine);
    EXPECT_FALSE(shown("Tuning"));
    EXPECT_TRUE(shown("Garage"));
    EXPECT_FALSE(shell.asking());
    // ... then the garage closes and the bar comes back ...
    shell.back(engine);
    EXPECT_FALSE(shown("Garage"));
    EXPECT_TRUE(shown("Bar"));
    EXPECT_FALSE(shell.asking());
    // ... and on the main screen Esc asks; Esc again cancels, nothing quits.
    shell.back(engine);
    EXPECT_TRUE(shell.asking());
    shell.back(engine);
    EXPECT_FALSE(shell.asking());
    EXPECT_FALSE(shell.quitConfirmed());
    // Enter means Yes only while asking.
    shell.enter();
    EXPECT_FALSE(shell.quitConfirmed());
    shell.back(engine);
    shell.enter();
    EXPECT_TRUE(shell.quitConfirmed());
    EXPECT_FALSE(shell.asking());
}

TEST_F(Menus, NoIsACancelAndAskingNeverTouchesTheScene) {
    DesktopShell shell;
    shell.back(engine);
    ASSERT_TRUE(shell.asking());
    shell.answer(false);
    EXPECT_FALSE(shell.asking());
    EXPECT_FALSE(shell.quitConfirmed());
    EXPECT_TRUE(shown("Bar"));
    EXPECT_FALSE(shown("Garage"));
    EXPECT_TRUE(presses.empty());
}

TEST_F(Menus, ThePanelToCloseIsTheLastShownOneThatClosesItself) {
    EXPECT_EQ(topmostPanelClose(engine), nullptr) << "no panel open";
    openGarage();
    EXPECT_EQ(topmostPanelClose(engine), button("Garage/Close"));
    // Shown together (a scene may do it), the later one is drawn on top.
    canvas->find("Tuning")->setShown(true);
    EXPECT_EQ(topmostPanelClose(engine), button("Tuning/Close"));
    // A grey Close cannot be pressed, so Esc cannot press it either.
    button("Tuning/Close")->interactable = false;
    EXPECT_EQ(topmostPanelClose(engine), button("Garage/Close"));
    // A button that closes another panel (an opener binds Open; this one binds Close of the
    // garage from the tuning panel) is not its panel's Close.
    button("Tuning/Close")->interactable = true;
    button("Tuning/Close")->authored.front().target =
        Ref<SceneObject>(canvas->find("Garage/Close"));
    EXPECT_EQ(topmostPanelClose(engine), button("Garage/Close"));
}

TEST_F(Menus, TheWheelPressesTheOpenPagersShownArrow) {
    DesktopShell shell;
    shell.wheel(engine, 1.0f);
    EXPECT_TRUE(presses.empty()) << "no pager open: the wheel does nothing";
    openGarage();
    shell.wheel(engine, 1.0f);  // down: the shown NextK
    EXPECT_EQ(presses["Canvas/Garage/Next2"], 1);
    shell.wheel(engine, -1.0f);  // up: no BackK shown on the first page
    EXPECT_EQ(presses.count("Canvas/Garage/Back1"), 0u);
    // The page turned: the arrows of the next page are the shown ones.
    canvas->find("Garage/Next2")->setShown(false);
    canvas->find("Garage/Next3")->setShown(true);
    canvas->find("Garage/Back2")->setShown(true);
    shell.wheel(engine, -1.0f);
    shell.wheel(engine, 2.0f);  // two notches in one event: two presses
    EXPECT_EQ(presses["Canvas/Garage/Back2"], 1);
    EXPECT_EQ(presses["Canvas/Garage/Next3"], 2);
    EXPECT_EQ(presses["Canvas/Garage/Next2"], 1);
    // A trackpad's fractions add up to whole notches.
    shell.wheel(engine, 0.4f);
    shell.wheel(engine, 0.4f);
    EXPECT_EQ(presses["Canvas/Garage/Next3"], 2);
    shell.wheel(engine, 0.4f);
    EXPECT_EQ(presses["Canvas/Garage/Next3"], 3);
    // A grey arrow is not pressed.
    button("Garage/Next3")->interactable = false;
    shell.wheel(engine, 1.0f);
    EXPECT_EQ(presses["Canvas/Garage/Next3"], 3);
}

TEST_F(Menus, PanelBackdropsAndCoveredButtonsTakeNoFocus) {
    openGarage();
    std::vector<std::string> paths;
    for (const Button* b : focusableButtons(engine, kWindow)) paths.push_back(b->object().path());
    // Not the backdrop (no actions), not the hidden bar's buttons, not the hidden Back1.
    EXPECT_EQ(paths, (std::vector<std::string>{"Canvas/Garage/Next2", "Canvas/Garage/Tune",
                                               "Canvas/Garage/Close"}));
    // The tuning panel's backdrop covers the garage's arrow where it is pressed.
    canvas->find("Tuning")->setShown(true);
    paths.clear();
    for (const Button* b : focusableButtons(engine, kWindow)) paths.push_back(b->object().path());
    EXPECT_EQ(paths, (std::vector<std::string>{"Canvas/Garage/Tune", "Canvas/Garage/Close",
                                               "Canvas/Tuning/Close"}));
    EXPECT_EQ(buttonAt(engine, kWindow * 0.5f + glm::vec2(460, 0), kWindow), button("Tuning"));
}

TEST_F(Menus, APadHoldsWithoutAFocusAndPressesWithOne) {
    DesktopShell shell;
    shell.padButton(engine, PadButton::A, true, kWindow);
    EXPECT_TRUE(shell.padHolds());
    shell.padButton(engine, PadButton::A, false, kWindow);
    EXPECT_FALSE(shell.padHolds());
    // The right trigger holds from half way and lets go under a third, so a trigger resting
    // near the middle does not flicker.
    shell.padAxis(engine, PadAxis::RightTrigger, 0.6f, kWindow);
    EXPECT_TRUE(shell.padHolds());
    shell.padAxis(engine, PadAxis::RightTrigger, 0.4f, kWindow);
    EXPECT_TRUE(shell.padHolds());
    shell.padAxis(engine, PadAxis::RightTrigger, 0.2f, kWindow);
    EXPECT_FALSE(shell.padHolds());

    // The d-pad gives the bar's play button the focus (down from the middle); A then presses
    // it instead of holding.
    shell.padButton(engine, PadButton::Down, true, kWindow);
    ASSERT_EQ(focusPath(shell), "Canvas/Bar/Play");
    shell.padButton(engine, PadButton::A, true, kWindow);
    EXPECT_FALSE(shell.padHolds());
    EXPECT_EQ(presses["Canvas/Bar/Play"], 1);
    shell.padButton(engine, PadButton::A, false, kWindow);
    // B is Esc: on the main screen it asks, and while it asks A answers with the chosen Yes.
    shell.padButton(engine, PadButton::B, true, kWindow);
    ASSERT_TRUE(shell.asking());
    shell.padButton(engine, PadButton::Right, true, kWindow);  // to No
    EXPECT_FALSE(shell.yesChosen());
    shell.padButton(engine, PadButton::A, true, kWindow);
    EXPECT_FALSE(shell.asking());
    EXPECT_FALSE(shell.quitConfirmed());
    EXPECT_EQ(presses["Canvas/Bar/Play"], 1) << "the answer pressed nothing underneath";
    shell.padButton(engine, PadButton::B, true, kWindow);
    shell.padButton(engine, PadButton::A, true, kWindow);  // Yes is where the confirm starts
    EXPECT_TRUE(shell.quitConfirmed());
}

TEST_F(Menus, TheFocusFollowsAPageTurnAndGoesWithItsPanel) {
    DesktopShell shell;
    openGarage();
    shell.padButton(engine, PadButton::Right, true, kWindow);
    ASSERT_EQ(focusPath(shell), "Canvas/Garage/Next2");
    shell.padButton(engine, PadButton::A, true, kWindow);
    EXPECT_EQ(presses["Canvas/Garage/Next2"], 1);
    // The page turns: the next page's arrow, drawn where the last one was, has the focus.
    canvas->find("Garage/Next2")->setShown(false);
    canvas->find("Garage/Next3")->setShown(true);
    EXPECT_EQ(focusPath(shell), "Canvas/Garage/Next3");
    // Closed with the panel: nothing is drawn there now, so A holds again.
    shell.back(engine);
    ASSERT_FALSE(shown("Garage"));
    EXPECT_EQ(focusPath(shell), "none");
    shell.padButton(engine, PadButton::A, true, kWindow);
    EXPECT_TRUE(shell.padHolds());
}

TEST_F(Menus, WhileAVideoCoversTheGameNothingUnderItIsPressedAndBClosesIt) {
    LocalAdService& ads = engine.addSystem<LocalAdService>(engine);
    DesktopShell shell;
    openGarage();
    shell.padButton(engine, PadButton::Right, true, kWindow);
    ASSERT_EQ(focusPath(shell), "Canvas/Garage/Next2");
    ads.setVideoSeconds(30.0);
    ads.show("rewardedVideo", AdShowOptions{[](AdShowResult) {}, nullptr});
    ASSERT_TRUE(adVideoOpen(engine));
    shell.padButton(engine, PadButton::A, true, kWindow);
    shell.padButton(engine, PadButton::A, false, kWindow);
    shell.wheel(engine, 1.0f);
    EXPECT_TRUE(presses.empty()) << "pressed under the video";
    // B (Esc) ends the video, as its Close does, and leaves the garage open under it.
    shell.padButton(engine, PadButton::B, true, kWindow);
    EXPECT_FALSE(adVideoOpen(engine));
    EXPECT_TRUE(shown("Garage"));
    EXPECT_FALSE(shell.asking());
    shell.padButton(engine, PadButton::A, true, kWindow);
    EXPECT_EQ(presses["Canvas/Garage/Next2"], 1);
}

TEST_F(Menus, TheStickStepsOncePerPush) {
    DesktopShell shell;
    openGarage();
    shell.padAxis(engine, PadAxis::LeftX, -0.9f, kWindow);  // left from the middle: Tune
    EXPECT_EQ(focusPath(shell), "Canvas/Garage/Tune");
    shell.padAxis(engine, PadAxis::LeftX, 0.9f, kWindow);  // swung across: still one push
    EXPECT_EQ(focusPath(shell), "Canvas/Garage/Tune");
    shell.padAxis(engine, PadAxis::LeftX, 0.0f, kWindow);
    shell.padAxis(engine, PadAxis::LeftY, -0.8f, kWindow);  // up (stick y grows downwards)
    EXPECT_EQ(focusPath(shell), "Canvas/Garage/Next2");
    shell.padAxis(engine, PadAxis::LeftY, -0.4f, kWindow);  // not back to rest yet
    shell.padAxis(engine, PadAxis::LeftY, -0.9f, kWindow);
    EXPECT_EQ(focusPath(shell), "Canvas/Garage/Next2");
    shell.padAxis(engine, PadAxis::LeftY, 0.0f, kWindow);
    shell.padAxis(engine, PadAxis::LeftY, -0.9f, kWindow);
    EXPECT_EQ(focusPath(shell), "Canvas/Garage/Close");
}

// A 3 × 2 grid of buttons 400 apart across and 300 down, plus one off the grid's rows.
constexpr const char* kGrid = R"({"name": "Grid", "children": [
  {"name": "A1", "components": [{"type": "UiRect", "position": [-400, -150], "size": [200, 100]}, {"type": "Button"}]},
  {"name": "B1", "components": [{"type": "UiRect", "position": [0, -150], "size": [200, 100]}, {"type": "Button"}]},
  {"name": "C1", "components": [{"type": "UiRect", "position": [400, -150], "size": [200, 100]}, {"type": "Button"}]},
  {"name": "A2", "components": [{"type": "UiRect", "position": [-400, 150], "size": [200, 100]}, {"type": "Button"}]},
  {"name": "B2", "components": [{"type": "UiRect", "position": [0, 150], "size": [200, 100]}, {"type": "Button"}]},
  {"name": "C2", "components": [{"type": "UiRect", "position": [400, 150], "size": [200, 100]}, {"type": "Button"}]},
  {"name": "Far", "components": [{"type": "UiRect", "position": [250, 420], "size": [100, 60]}, {"type": "Button"}]}]})";

TEST(FocusNavigation, GoesToTheNearestButtonThatWayKeepingToTheRow) {
    EngineContext engine{EngineContext::Config{}};
    engine.log().setEchoToStderr(false);
    registerWidgetTypes(engine.types());
    SceneObject* grid =
        engine.instantiateTree(nlohmann::json::parse(kGrid), {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(grid, nullptr);
    std::vector<Button*> all;
    for (const char* n : {"A1", "B1", "C1", "A2", "B2", "C2", "Far"}) {
        all.push_back(grid->find(n)->getComponent<Button>());
        all.back()->addAction([] {});
    }
    auto centre = [&](const char* n) { return widgetRect(*grid->find(n), kWindow).center(); };
    struct Case {
        const char* from;
        Direction direction;
        const char* to;  // nullptr: nothing that way
    };
    const Case cases[] = {
        {"B1", Direction::Right, "C1"},
        {"B1", Direction::Left, "A1"},
        {"B1", Direction::Down, "B2"},
        {"B2", Direction::Up, "B1"},
        {"A1", Direction::Up, nullptr},
        {"C1", Direction::Right, nullptr},
        // From A2 to the right B2 (400 straight) beats Far (650 across, 270 down).
        {"A2", Direction::Right, "B2"},
        // From B2 to the right C2 (400 straight) beats Far, nearer (250 across) but 270
        // down: a sideways offset counts double.
        {"B2", Direction::Right, "C2"},
        // Down from C2 the only button below is Far, off the column.
        {"C2", Direction::Down, "Far"},
        {"Far", Direction::Up, "C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " → " + (c.to ? c.to : "nothing"));
        const Button* got = nearestInDirection(all, centre(c.from), c.direction, kWindow);
        if (!c.to) {
            EXPECT_EQ(got, nullptr) << got->object().path();
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->object().name(), c.to);
        }
    }
    // The same grid in a window of another shape: the order on screen is the same.
    const glm::vec2 small{800, 600};
    EXPECT_EQ(nearestInDirection(all, widgetRect(*grid->find("A2"), small).center(),
                                 Direction::Right, small),
              all[4]);
}

TEST(QuitConfirm, ItsButtonsSitInsideThePanelApartAtAnyWindowSize) {
    for (const glm::vec2 w : {glm::vec2(1920, 1080), glm::vec2(640, 360), glm::vec2(800, 1000),
                              glm::vec2(2560, 1080), glm::vec2(390, 844), glm::vec2(844, 390)}) {
        SCOPED_TRACE(std::to_string(w.x) + " x " + std::to_string(w.y));
        const QuitLayout l = quitConfirmLayout(w);
        for (const ScreenRect& b : {l.yes, l.no}) {
            EXPECT_GE(b.min.x, l.panel.min.x);
            EXPECT_GE(b.min.y, l.panel.min.y);
            EXPECT_LE(b.max.x, l.panel.max.x);
            EXPECT_LE(b.max.y, l.panel.max.y);
            EXPECT_GT(b.size().x, 0.0f);
        }
        EXPECT_LT(l.yes.max.x, l.no.min.x) << "Yes left of No, apart";
        if (compactWindow(w)) {
            for (const ScreenRect& b : {l.yes, l.no}) {
                EXPECT_GE(b.size().x, kFingerPoints) << "an answer narrower than a finger";
                EXPECT_GE(b.size().y, kFingerPoints) << "an answer shorter than a finger";
            }
        }
        EXPECT_GE(l.panel.min.x, 0.0f);
        EXPECT_LE(l.panel.max.x, w.x);
        EXPECT_LE(l.panel.max.y, w.y);
    }
}

}  // namespace
}  // namespace ts::render
