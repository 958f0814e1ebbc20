// The level selector: immediate page steps over the six levels with their locks, and the load
// operations with the boot object's resume behind them.
#include "menus/level_selector.h"

#include <gtest/gtest.h>

#include "flow/levels_fixture.h"
#include "menus/panel_fixture.h"
#include "menus/register_menu_types.h"

namespace ts {
namespace {

using panel_testing::expectPage;
using panel_testing::json;
using panel_testing::PanelShape;

// Calls the selector's operations by name on a panel built in code, then compares the shown
// members with the expected page, or the current scene with the expected level. Store flags go in
// before makePanel, whose single frame lets the behaviour read them. Page steps are checked with
// no frame in between, while loads are given frames to take effect. The shape has six entries but
// forward arrows up to Next9, so three arrows lie past the last page.
const PanelShape kSelector{"LevelSelector", "LevelImg", 6, 9, json::object(), {}};

class LevelSelectorTest : public flow_testing::LevelsTest {
  protected:
    LevelSelectorTest() { registerMenuTypes(engine_->types()); }

    SceneObject& makePanel() {
        SceneObject* panel = engine_->instantiateTree(panel_testing::panelTree(kSelector),
                                                      glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        EXPECT_NE(panel, nullptr);
        frames(1);  // the first-frame step reads the flags
        return *panel;
    }
    bool call(SceneObject& panel, const std::string& op) {
        return engine_->callOperation(panel, "LevelSelector", op);
    }
};

TEST_F(LevelSelectorTest, AFreshInstallationPagesThroughLocksOnly) {
    SceneObject& panel = makePanel();
    auto none = [](int) { return false; };
    expectPage(panel, kSelector, 1, none, "at the start");
    // The step to 2 must leave LevelImg2, Locked2, Next3 and Back1 shown; page 6 has no forward
    // arrow.
    for (int k = 2; k <= 6; ++k) {
        ASSERT_TRUE(call(panel, "Next" + std::to_string(k) + "c"));
        expectPage(panel, kSelector, k, none, "within the press");
    }
}

TEST_F(LevelSelectorTest, AfterAFastPassOnLevelTwoLevelThreeIsOpenTheWholeWayThereAndBack) {
    store().setInt("lockedlvl3", 1);
    store().setInt("lockedlvl5", 7);  // a damaged value: only 1 opens a level
    SceneObject& panel = makePanel();
    SceneObject* next7 = panel.find("Next7");
    next7->setShown(true);  // never switched by the selector, whatever its state
    auto open = [](int k) { return k == 3; };
    for (int k = 2; k <= 6; ++k) {
        call(panel, "Next" + std::to_string(k) + "c");
        expectPage(panel, kSelector, k, open, "forward");
    }
    // The forward loop ended on page 6, so Back5c comes first and Back1c last.
    for (int k = 5; k >= 1; --k) {
        call(panel, "Back" + std::to_string(k) + "c");
        expectPage(panel, kSelector, k, open, "back");
    }
    // expectPage skips arrows past entry 6, so they are checked here: Next7 keeps what the test
    // set, Next8 what the tree gave it.
    EXPECT_TRUE(next7->shown());
    EXPECT_FALSE(panel.find("Next8")->shown());
    EXPECT_EQ(panel.getComponent<LevelSelector>()->lockedlvl3, 1);
    EXPECT_EQ(panel.getComponent<LevelSelector>()->lockedlvl4, 0);
}

TEST_F(LevelSelectorTest, LoadOperationsLoadTheirLevelByName) {
    for (int n = 1; n <= 6; ++n) {
        // The panel is built after this load, so it lives in the scene that is current when its
        // operation is called.
        ASSERT_TRUE(engine_->loadSceneNow("Level5"));
        SceneObject& panel = makePanel();
        ASSERT_TRUE(call(panel, "LoadLVL" + std::to_string(n)));
        frames(1);
        EXPECT_EQ(scene(), levelSceneName(n));
    }
}

TEST_F(LevelSelectorTest, LoadingLevelOneResumesUnlessAHoldIsInForce) {
    store().setInt("levelreach", 4);
    launch();
    ASSERT_EQ(scene(), "Level4");
    SceneObject& panel = makePanel();
    call(panel, "LoadLVL1");
    // Level1 opens first and its boot object then moves on to Level4, so one frame would not cover
    // both steps.
    frames(3);
    EXPECT_EQ(scene(), "Level4") << "no hold: the recorded level wins";

    SceneObject& again = makePanel();
    theBoot().NextLVL();  // the settings panel's hold, pressed before the load
    call(again, "LoadLVL1");
    frames(3);
    EXPECT_EQ(scene(), "Level1");
}

}  // namespace
}  // namespace ts
