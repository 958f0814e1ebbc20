// The level selector: immediate page steps over the ladder's levels with their locks, and the
// load operations with the boot object's resume behind them.
#include "menus/level_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "flow/levels.h"
#include "flow/levels_fixture.h"
#include "menus/panel_fixture.h"
#include "menus/register_menu_types.h"

namespace ts {
namespace {

using panel_testing::expectPage;
using panel_testing::json;
using panel_testing::PanelShape;

class LevelSelectorTest : public flow_testing::LevelsTest {
  protected:
    LevelSelectorTest()
        : last_(ladder().count()),
          // One page per level of the ladder; the scenes' panel has its forward arrows to Next9.
          kSelector{"LevelSelector", "LevelImg",
                    last_,           std::max(last_, LevelSelector::kAuthoredForwardArrows),
                    json::object(),  {}} {
        registerMenuTypes(engine_->types(), ladder());
    }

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

    const int last_;  // the last level of the ladder
    const PanelShape kSelector;
};

TEST_F(LevelSelectorTest, AFreshInstallationPagesThroughLocksOnly) {
    SceneObject& panel = makePanel();
    auto none = [](int) { return false; };
    expectPage(panel, kSelector, 1, none, "at the start");
    for (int k = 2; k <= last_; ++k) {
        ASSERT_TRUE(call(panel, "Next" + std::to_string(k) + "c"));
        expectPage(panel, kSelector, k, none, "within the press");
    }
    EXPECT_FALSE(call(panel, "Next" + std::to_string(last_ + 1) + "c"))
        << "no page after the last level";
}

// A player who opened every level sees every select button, the last level's included, on the
// way there and back.
TEST_F(LevelSelectorTest, WithEveryLevelOpenEveryPageShowsItsSelectButton) {
    for (int k = 2; k <= last_; ++k) store().setInt(ladder().level(k)->unlockKey, 1);
    SceneObject& panel = makePanel();
    auto all = [](int) { return true; };
    for (int k = 2; k <= last_; ++k) {
        call(panel, "Next" + std::to_string(k) + "c");
        expectPage(panel, kSelector, k, all, "forward");
    }
    for (int k = last_ - 1; k >= 1; --k) {
        call(panel, "Back" + std::to_string(k) + "c");
        expectPage(panel, kSelector, k, all, "back");
    }
}

TEST_F(LevelSelectorTest, AfterAFastPassOnLevelTwoLevelThreeIsOpenTheWholeWayThereAndBack) {
    store().setInt("lockedlvl3", 1);
    store().setInt("lockedlvl5", 7);  // a damaged value: only 1 opens a level
    SceneObject& panel = makePanel();
    // The scenes' forward arrows past the last level are never switched, whatever their state.
    std::vector<std::pair<SceneObject*, bool>> beyond;
    for (int k = last_ + 1; k <= kSelector.nextUpTo; ++k) {
        beyond.emplace_back(panel.find("Next" + std::to_string(k)), k % 2 == 1);
        beyond.back().first->setShown(beyond.back().second);
    }
    auto open = [](int k) { return k == 3; };
    for (int k = 2; k <= last_; ++k) {
        call(panel, "Next" + std::to_string(k) + "c");
        expectPage(panel, kSelector, k, open, "forward");
    }
    for (int k = last_ - 1; k >= 1; --k) {
        call(panel, "Back" + std::to_string(k) + "c");
        expectPage(panel, kSelector, k, open, "back");
    }
    for (const auto& [arrow, shown] : beyond) EXPECT_EQ(arrow->shown(), shown) << arrow->name();
    const LevelSelector& selector = *panel.getComponent<LevelSelector>();
    EXPECT_EQ(selector.lockedlvl[3], 1);
    EXPECT_EQ(selector.lockedlvl[4], 0);
    EXPECT_EQ(selector.lockedlvl[5], 7);
}

TEST_F(LevelSelectorTest, LoadOperationsLoadTheirLevelByName) {
    for (int n = 1; n <= last_; ++n) {
        ASSERT_TRUE(engine_->loadSceneNow("Level5"));
        SceneObject& panel = makePanel();
        ASSERT_TRUE(call(panel, "LoadLVL" + std::to_string(n)));
        frames(1);
        EXPECT_EQ(scene(), sceneOf(n));
    }
    EXPECT_FALSE(call(makePanel(), "LoadLVL" + std::to_string(last_ + 1)));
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
