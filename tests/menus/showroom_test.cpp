// The showroom: delayed page steps over the ten cars, the locks read from the store, and the
// unlock by rewarded video with its success and failure messages.
#include "menus/showroom.h"

#include <gtest/gtest.h>

#include "flow/levels.h"
#include "menus/fake_ad_service.h"
#include "menus/menu_config.h"
#include "menus/panel_fixture.h"
#include "menus/register_menu_types.h"
#include "platform/engine_fixture.h"
#include "platform/store/key_value_store.h"

namespace ts {
namespace {

using ad_testing::FakeAdService;
using panel_testing::expectPage;
using panel_testing::json;
using panel_testing::PanelShape;

// The same shape builds the tree in makePanel and feeds expectPage, so the panel and the checks on
// it cannot drift apart.
const PanelShape kShowroom{
    "SelectCarPanel",         "Car", 10, 10, {{"OnSuccess", "OnSuccess"}, {"OnFailed", "OnFailed"}},
    {"OnSuccess", "OnFailed"}};

class ShowroomTest : public ts::testing::EngineTest {
  protected:
    ShowroomTest() {
        registerMenuTypes(engine_->types(), levelTable(*engine_));
        // The fake goes in before any panel exists, so the panel's first frame finds a service to
        // initialise. The engine holds it and ads_ only points at it.
        ads_ = &engine_->addSystem<FakeAdService>();
    }

    // Lock values that a test wants read must be in the store before this call, because the frame
    // run here is the one that reads them.
    SceneObject& makePanel() {
        panel_ = engine_->instantiateTree(panel_testing::panelTree(kShowroom), glm::vec3(0.0f),
                                          glm::quat(1, 0, 0, 0));
        EXPECT_NE(panel_, nullptr);
        frames(1);  // first-frame steps
        return *panel_;
    }
    SelectCarPanel& panel() { return *panel_->getComponent<SelectCarPanel>(); }
    // ASSERT_TRUE leaves only this helper, not the calling test, so after an unknown operation the
    // test goes on to its next line.
    void press(const std::string& op) {
        ASSERT_TRUE(engine_->callOperation(*panel_, "SelectCarPanel", op)) << op;
    }
    // Enough frames of 0.02 s for a step's 0.1 s wait to run out.
    void settle() { frames(7); }
    bool shown(const std::string& name) { return panel_->find(name)->shown(); }
    KeyValueStore& store() { return engine_->store(); }

    FakeAdService* ads_ = nullptr;
    SceneObject* panel_ = nullptr;
};

TEST_F(ShowroomTest, FirstFrameInitialisesTheAdServiceAndReadsTheLocks) {
    store().setInt("locked4", 1);
    store().setInt("locked9", 1);
    makePanel();
    ASSERT_EQ(ads_->initialized.size(), 1u);
    EXPECT_EQ(ads_->initialized[0].first, menuConfig(*engine_).primaryGameId);
    EXPECT_FALSE(ads_->initialized[0].second) << "test mode off";
    // Despite its name, locked holds 1 for an opened car and 0 for a closed one. The index is the
    // car number, and a car without a key, such as car 2, reads as 0.
    EXPECT_EQ(panel().locked[4], 1);
    EXPECT_EQ(panel().locked[9], 1);
    EXPECT_EQ(panel().locked[2], 0);
    expectPage(
        *panel_, kShowroom, 1, [](int) { return false; }, "at the start: no page is set");
}

TEST_F(ShowroomTest, TheWalkToCarTenAndBackShowsExactlyOnePageEachTime) {
    store().setInt("locked3", 1);
    store().setInt("locked10", 1);
    store().setInt("locked6", 11);  // a damaged value: only 1 opens a car
    makePanel();
    // Car 6 is left out although it has a stored value: 11 is not 1, so it counts as closed.
    auto open = [](int k) { return k == 3 || k == 10; };
    // The number in the operation is the page it leads to: Next2c is pressed on page 1, so until
    // the wait ends page k - 1 must still be the one shown.
    for (int k = 2; k <= 10; ++k) {
        press("Next" + std::to_string(k) + "c");
        expectPage(*panel_, kShowroom, k - 1, open, "within the press: the step waits 0.1 s");
        frames(4);
        expectPage(*panel_, kShowroom, k - 1, open, "0.08 s after the press");
        // Four frames make 0.08 s and these two bring it to 0.12 s, so the checks stand on either
        // side of the 0.1 s wait and none falls on the limit itself.
        frames(2);
        expectPage(*panel_, kShowroom, k, open, "forward");
    }
    for (int k = 9; k >= 1; --k) {
        press("Back" + std::to_string(k) + "c");
        settle();
        expectPage(*panel_, kShowroom, k, open, "back");
    }
    EXPECT_TRUE(shown("Select1"));
    EXPECT_FALSE(shown("OnSuccess"));
    EXPECT_FALSE(shown("OnFailed"));
}

// The panel takes a garage of more than ten cars: the eleventh page is one forward step from the
// tenth, its lock is its own ("locked11"), and the walk back ends on car 1.
TEST_F(ShowroomTest, AnEleventhCarHasItsOwnPageAndLock) {
    // Only the two counts differ from the ten-car shape; the message fields and objects are shared
    // with it.
    const PanelShape eleven{"SelectCarPanel",      "Car", 11, 11, kShowroom.extraFields,
                            kShowroom.extraObjects};
    panel_ = engine_->instantiateTree(panel_testing::panelTree(eleven), glm::vec3(0.0f),
                                      glm::quat(1, 0, 0, 0));
    ASSERT_NE(panel_, nullptr);
    frames(1);
    // All ten presses fall in one frame, so ten steps wait at once and one settle is enough for
    // the whole walk.
    for (int k = 2; k <= 11; ++k) press("Next" + std::to_string(k) + "c");
    settle();
    expectPage(
        *panel_, eleven, 11, [](int) { return false; }, "forward to the eleventh");
    press("Unlock11");
    ASSERT_TRUE(ads_->close(AdShowResult::Finished));
    // The store is read with no frame in between, so the key has to be written while the video's
    // close is being reported. The default of 0 means that a 1 can only come from that write.
    EXPECT_EQ(store().getInt("locked11", 0), 1);
    expectPage(
        *panel_, eleven, 11, [](int k) { return k == 11; }, "unlocked");
    for (int k = 10; k >= 1; --k) press("Back" + std::to_string(k) + "c");
    settle();
    expectPage(
        *panel_, eleven, 1, [](int k) { return k == 11; }, "back to car 1");
}

TEST_F(ShowroomTest, TwoQuickPressesOfOneArrowEndAsOneStep) {
    makePanel();
    press("Next2c");
    frames(2);
    // This press comes 0.04 s into the first wait, and the 0.14 s of settle then covers both.
    // Next2c leads to page 2 however often it runs; a step counted from the current page would end
    // on 3.
    press("Next2c");  // before the first step has run
    settle();
    expectPage(
        *panel_, kShowroom, 2, [](int) { return false; }, "after two presses");
}

TEST_F(ShowroomTest, QuickPressesTurnThePagesInTheOrderTheyCame) {
    makePanel();
    press("Next2c");
    press("Next3c");
    press("Next4c");
    // The three waits end together, so the order in which the steps run decides the last page. Any
    // order that did not finish with Next4c would leave page 2 or 3 showing.
    settle();
    expectPage(
        *panel_, kShowroom, 4, [](int) { return false; }, "three steps in one frame");
}

// Pairs the way a video ends with whether the car must then be open; the test derives the lock,
// the message and the stored key from that one flag.
struct UnlockEnd {
    AdShowResult result;
    bool unlocked;
};

class UnlockTest : public ShowroomTest, public ::testing::WithParamInterface<UnlockEnd> {};

TEST_P(UnlockTest, TheVideosEndDecidesTheLockAndTheMessage) {
    const UnlockEnd c = GetParam();
    makePanel();
    // Walks to page 5 first, because the checks below look at that page's own Locked5 and Select5
    // objects.
    for (int k = 2; k <= 5; ++k) press("Next" + std::to_string(k) + "c");
    settle();
    press("Unlock5");
    EXPECT_EQ(ads_->shown, std::vector<std::string>{"rewardedVideo"});
    EXPECT_FALSE(shown("OnSuccess")) << "nothing happens before the video closes";
    ASSERT_TRUE(ads_->close(c.result));

    EXPECT_EQ(shown("Locked5"), !c.unlocked);
    EXPECT_EQ(shown("Select5"), c.unlocked);
    EXPECT_EQ(shown("OnSuccess"), c.unlocked);
    EXPECT_EQ(shown("OnFailed"), !c.unlocked);
    EXPECT_EQ(panel().locked[5], c.unlocked ? 1 : 0);
    // Asking for the key's presence, not its value, tells "nothing written" apart from a stored 0,
    // so a skipped or failed video must leave no key at all.
    EXPECT_EQ(store().has("locked5"), c.unlocked);
    for (int other = 2; other <= 10; ++other)
        if (other != 5) {
            EXPECT_FALSE(store().has("locked" + std::to_string(other)));
        }

    // The next scene load shows car 5 as the video left it.
    engine_->destroy(*panel_);
    // Lets the destroyed panel go before makePanel builds its successor and points panel_ at it.
    frames(1);
    makePanel();
    for (int k = 2; k <= 5; ++k) press("Next" + std::to_string(k) + "c");
    settle();
    // The new panel shares nothing with the old one but the store, so an open car 5 here proves
    // that the unlock was saved and not just shown.
    expectPage(
        *panel_, kShowroom, 5, [&](int k) { return k == 5 && c.unlocked; }, "after a reload");
}

INSTANTIATE_TEST_SUITE_P(Results, UnlockTest,
                         ::testing::Values(UnlockEnd{AdShowResult::Finished, true},
                                           UnlockEnd{AdShowResult::Skipped, false},
                                           UnlockEnd{AdShowResult::Failed, false}));

TEST_F(ShowroomTest, EveryUnlockOperationAsksForTheRewardedVideoOfItsOwnCar) {
    makePanel();
    // No page is turned in this loop, so the car has to come from the operation's number and not
    // from the page on show. Closing the video inside the loop keeps two from being open at once.
    for (int car = 2; car <= 10; ++car) {
        press("Unlock" + std::to_string(car));
        ASSERT_TRUE(ads_->close(AdShowResult::Finished));
        EXPECT_EQ(store().getInt("locked" + std::to_string(car), 0), 1) << car;
        EXPECT_EQ(ads_->shown.back(), "rewardedVideo");
    }
    EXPECT_EQ(ads_->shown.size(), 9u);
}

TEST_F(ShowroomTest, AnUnlockWithNoVideoReadyDoesNothingAtAll) {
    makePanel();
    for (int k = 2; k <= 3; ++k) press("Next" + std::to_string(k) + "c");
    settle();
    ads_->ready = false;
    press("Unlock3");
    frames(5);
    // One query after five frames means the press asks once and does not keep retrying until a
    // video turns up.
    EXPECT_EQ(ads_->readinessQueries, std::vector<std::string>{"rewardedVideo"});
    EXPECT_TRUE(ads_->shown.empty());
    expectPage(
        *panel_, kShowroom, 3, [](int) { return false; }, "after the press");
    EXPECT_FALSE(shown("OnSuccess"));
    EXPECT_FALSE(shown("OnFailed"));

    ads_->ready = true;  // the player may press again
    press("Unlock3");
    // The refused press leaves nothing behind that would block this one: the same operation now
    // opens a single video.
    EXPECT_EQ(ads_->openVideos(), 1u);
}

TEST_F(ShowroomTest, WithoutAnAdServiceTheUnlockIsNeverOffered) {
    // A fresh engine with no ad service installed.
    ads_ = nullptr;
    EngineContext::Config config;
    config.assetsRoot = assets_;
    // Replacing the engine destroys the one the fixture made, together with its fake ad service,
    // which is why ads_ was cleared first.
    engine_ = std::make_unique<EngineContext>(config);
    engine_->log().setEchoToStderr(false);
    // The new engine has none of the fixture's registrations, so they are repeated before the
    // panel is built.
    registerMenuTypes(engine_->types(), levelTable(*engine_));
    registerWidgetTypes(engine_->types());
    makePanel();
    press("Unlock2");
    frames(3);
    EXPECT_FALSE(shown("OnFailed"));
    EXPECT_FALSE(store().has("locked2"));
}

}  // namespace
}  // namespace ts
