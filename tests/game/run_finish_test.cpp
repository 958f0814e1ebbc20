// The run on Level1: the play button, the finish display and fast pass, the ways out and their
// credits, with the ad service's answers scripted.
#include <cmath>

#include "game_fixture.h"

namespace ts::game_testing {
namespace {

class RunFinishTest : public GameTest {
  protected:
    void SetUp() override {
        load();
        ASSERT_NE(car(), nullptr);
    }
    std::size_t rewardedActions() { return buttonOf("CollectRewardedButton").actionCount(); }
};

// Leaving "Finish1" at 212 km/h with earnings 2: the worked example, its fast pass and the
// next-level credit.
TEST_F(RunFinishTest, WorkedExampleShowsTheNumbersUnlocksAndCreditsTheNextLevel) {
    car()->earnings = 2.0f;
    car()->Cash = 100;
    leave("Finish1", 212.0f);
    EXPECT_TRUE(shown("FinishPanel"));
    EXPECT_EQ(text("FinishSpeed"), "212 km/h");
    EXPECT_EQ(text("RewardText"), "324");
    EXPECT_EQ(text("BonusText"), "424");
    EXPECT_EQ(text("CollectText"), "748");
    EXPECT_EQ(text("RewardedText"), "2993");
    EXPECT_FALSE(shown("CollectCoinsButton"));
    EXPECT_TRUE(shown("nextdoi"));
    EXPECT_FALSE(shown("nexttrei"));
    // Dumps and scripts read the button by its member's name.
    const FieldInfo* nextButton = car()->typeInfo()->field("NextLvl2But");
    ASSERT_NE(nextButton, nullptr);
    EXPECT_EQ(nextButton->write(*car()), anyTagged("nextdoi")->path());
    EXPECT_EQ(store().getInt("lockedlvl2", 0), 1);
    EXPECT_EQ(store().getInt("levelreach", 0), 2);
    EXPECT_EQ(car()->Cash, 100) << "the display credits nothing";
    // The speed hold is off: touches no longer reach the AI driver.
    EXPECT_FALSE(car()->object().getComponent<HoldSpeed>()->enabled());

    ASSERT_TRUE(buttonOf("nextdoi").click());
    EXPECT_EQ(store().getInt("Cash", 0), 848);
    frames(1);
    EXPECT_EQ(engine_->activeSceneName(), "Level2");
}

// The fast pass shows the panel twice, so one press of collect ×4 asks twice; the service
// grants one video and fails the other: one credit of four times the total, and a reload.
TEST_F(RunFinishTest, FastPassCollectTimesFourCreditsOnceForTheOneVideoGranted) {
    car()->earnings = 2.0f;
    leave("Finish1", 212.0f);
    EXPECT_EQ(rewardedActions(), 2u);
    ads_->ready = true;
    ASSERT_TRUE(buttonOf("CollectRewardedButton").click());
    EXPECT_EQ(ads_->shows, 2);
    EXPECT_EQ(ads_->queries, (std::vector<std::string>{"rewardedVideo", "rewardedVideo"}));
    ads_->answer(AdShowResult::Finished);
    ads_->answer(AdShowResult::Failed);
    EXPECT_EQ(store().getInt("Cash", -1), 2993);
    frames(1);
    EXPECT_EQ(engine_->activeSceneName(), "Level1");
    EXPECT_EQ(car()->Cash, 2993) << "the reloaded car reads the credit back";
}

// Two finished answers for one press still credit the run once.
TEST_F(RunFinishTest, TwoFinishedVideosForOneRunCreditOnce) {
    car()->earnings = 2.0f;
    leave("Finish1", 212.0f);
    ads_->ready = true;
    buttonOf("CollectRewardedButton").click();
    ads_->answer(AdShowResult::Finished);
    ads_->answer(AdShowResult::Finished);
    EXPECT_EQ(store().getInt("Cash", -1), 2993);
}

TEST_F(RunFinishTest, SkippedOrFailedVideosAndAServiceNotReadyChangeNothing) {
    leave("Finish1", 150.0f);
    EXPECT_EQ(rewardedActions(), 1u) << "a slow pass appends collect x4 once";
    EXPECT_EQ(text("BonusText"), "0") << "no earnings upgrade yet";
    EXPECT_EQ(text("CollectText"), text("RewardText"));
    buttonOf("CollectRewardedButton").click();
    EXPECT_EQ(ads_->shows, 0) << "not ready: no request";
    ads_->ready = true;
    for (AdShowResult r : {AdShowResult::Skipped, AdShowResult::Failed}) {
        buttonOf("CollectRewardedButton").click();
        ads_->answer(r);
    }
    EXPECT_TRUE(shown("FinishPanel"));
    EXPECT_EQ(car()->Cash, 0);
    frames(2);
    EXPECT_EQ(car()->Cash, 0);
    EXPECT_TRUE(buttonOf("CollectCoinsButton").click()) << "the panel still works";
}

// Each finish line of the ladder opens the level after it, and its line is strict: at it the
// pass is slow, just above it fast.
TEST_F(RunFinishTest, EveryFinishLineIsAStrictLowerBoundOfItsFastPass) {
    store().setInt("starts", 1);  // a resume hold: the first level's boot object stays put
    for (int level = 1; level < ladder().count(); ++level) {
        const LevelRow& row = *ladder().level(level);
        const LevelRow& next = *ladder().level(level + 1);
        SCOPED_TRACE(row.finishTag);
        load();
        leave(row.finishTag, row.fastPass);
        EXPECT_TRUE(shown("FinishPanel"));
        EXPECT_TRUE(shown("CollectCoinsButton")) << "at the line the pass is slow";
        EXPECT_FALSE(shown(next.nextButtonTag));
        EXPECT_EQ(store().getInt(next.unlockKey, 0), 0);
        EXPECT_EQ(rewardedActions(), 1u);

        leave(row.finishTag, std::nextafter(row.fastPass, 1000.0f));
        EXPECT_FALSE(shown("CollectCoinsButton"));
        EXPECT_TRUE(shown(next.nextButtonTag));
        EXPECT_EQ(store().getInt(next.unlockKey, 0), 1);
        EXPECT_EQ(store().getInt("levelreach", 0), level + 1);
        EXPECT_EQ(rewardedActions(), 3u) << "one more for each display";
        // Its button takes the player on, crediting the run.
        ASSERT_TRUE(buttonOf(next.nextButtonTag).click());
        frames(1);
        EXPECT_EQ(engine_->activeSceneName(), next.scene);
    }
    // A later fast pass on an earlier level sets the resume level back.
    load();
    leave(ladder().level(1)->finishTag, ladder().level(1)->fastPass + 5.0f);
    EXPECT_EQ(store().getInt("levelreach", 0), 2);
}

TEST_F(RunFinishTest, NitroAndUnknownVolumesNeverShowThePanel) {
    leave("NitroObj", 150.0f);
    leave("Untagged", 250.0f);
    leave("finish1", 250.0f);
    EXPECT_FALSE(shown("FinishPanel"));
}

// "F0" shows halves away from zero; the credit rounds them to even.
TEST_F(RunFinishTest, ATotalOfOneHundredAndAHalfShows101AndCredits100) {
    // At 50 km/h, the bonus factor that makes the total exactly 100.5 in single precision.
    const float kmh = 50.0f;
    float factor = 0.47f;
    while (factor < 0.49f && kmh * 1.53f + kmh * factor != 100.5f)
        factor = std::nextafter(factor, 1.0f);
    ASSERT_EQ(kmh * 1.53f + kmh * factor, 100.5f);
    car()->earnings = factor;
    leave("Finish1", kmh);
    EXPECT_EQ(car()->total_coins, 100.5f);
    EXPECT_EQ(text("CollectText"), "101");
    buttonOf("CollectCoinsButton").click();
    EXPECT_EQ(store().getInt("Cash", -1), 100);
    EXPECT_FALSE(shown("FinishPanel"));
    // The reload comes 0.1 s later.
    frames(2);
    EXPECT_EQ(engine_->activeSceneName(), "Level1");
    seconds(0.12f);
    EXPECT_EQ(car()->Cash, 100);
    EXPECT_EQ(text("CashText"), "100 $");
}

// A second pass repeats the display without a credit; disani stops the panel's animator
// 1.1 s after each display.
TEST_F(RunFinishTest, ASecondPassRepeatsTheDisplayAndTheAnimatorStopsAfterOnePointOneSeconds) {
    leave("Finish1", 120.0f);
    auto* animator = anyTagged("FinishPanel")->getComponent<AnimatorController>();
    ASSERT_NE(animator, nullptr);
    seconds(1.0f);
    EXPECT_TRUE(animator->enabled());
    seconds(0.2f);
    EXPECT_FALSE(animator->enabled());
    leave("Finish1", 130.0f);
    EXPECT_EQ(text("FinishSpeed"), "130 km/h");
    EXPECT_EQ(car()->Cash, 0);
    auto* confetti = tagged("Confetti1").getComponent<ParticleEffect>();
    EXPECT_TRUE(confetti->playing());
}

// The panel slides in from above each time it shows, its texts and buttons with it.
TEST_F(RunFinishTest, TheFinishPanelSlidesInWithItsContents) {
    SceneObject& panel = *anyTagged("FinishPanel");
    const glm::vec2 home = panel.getComponent<UiRect>()->position;
    const glm::vec2 collectHome = anyTagged("CollectCoinsButton")->getComponent<UiRect>()->position;
    leave("Finish1", 120.0f);
    const glm::vec2 start = panel.getComponent<UiRect>()->position;
    EXPECT_LT(start.y, home.y - 500.0f) << "starts above its place";
    frames(5);
    const glm::vec2 mid = panel.getComponent<UiRect>()->position;
    EXPECT_GT(mid.y, start.y);
    EXPECT_LT(mid.y, home.y);
    EXPECT_FLOAT_EQ(anyTagged("CollectCoinsButton")->getComponent<UiRect>()->position.y - mid.y,
                    collectHome.y - home.y)
        << "the subtree moves together";
    seconds(0.5f);
    EXPECT_FLOAT_EQ(panel.getComponent<UiRect>()->position.y, home.y);
}

// An answer that arrives after its scene was reloaded reaches nobody, even from a service that
// breaks its contract and delivers it.
TEST_F(RunFinishTest, AnAnswerAfterTheSceneReloadedCreditsNothingAndCrashesNothing) {
    ads_->ready = true;
    ads_->deliverToGone = true;
    leave("Finish1", 150.0f);
    buttonOf("CollectRewardedButton").click();
    ASSERT_TRUE(engine_->loadScene("Level1"));
    frames(1);
    ads_->answer(AdShowResult::Finished);
    EXPECT_FALSE(store().has("Cash") && store().getInt("Cash", 0) != 0);
    EXPECT_EQ(car()->Cash, 0);
}

// Overlapping pickups stack and each takes back its own share.
TEST_F(RunFinishTest, TwoOverlappingNitroPickupsStackAndUnwindExactly) {
    VTX_CarControllerV3& c = *car();
    ASSERT_FLOAT_EQ(c.boost, 2.0f);
    ASSERT_FLOAT_EQ(c.engineTorque, 800.0f);
    leave("NitroObj", 100.0f);
    EXPECT_FLOAT_EQ(c.engineTorque, 1352.0f);
    auto* flame = tagged("NitroExh1").getComponent<ParticleEffect>();
    EXPECT_TRUE(flame->playing());
    seconds(1.0f);
    leave("NitroObj", 100.0f);
    EXPECT_FLOAT_EQ(c.engineTorque, 1904.0f);
    seconds(1.1f);
    EXPECT_FLOAT_EQ(c.engineTorque, 1352.0f);
    seconds(1.0f);
    EXPECT_EQ(c.engineTorque, 800.0f);
    EXPECT_FALSE(flame->playing());
}

TEST_F(RunFinishTest, BoostUpgradesLengthenAndStrengthenThePickup) {
    VTX_CarControllerV3& c = *car();
    c.boost = 2.2f;
    leave("NitroObj", 100.0f);
    EXPECT_FLOAT_EQ(c.engineTorque, 800.0f + 552.2f);
    seconds(2.1f);
    EXPECT_FLOAT_EQ(c.engineTorque, 1352.2f) << "still on after 2.1 s";
    seconds(0.2f);
    EXPECT_FLOAT_EQ(c.engineTorque, 800.0f);
}

}  // namespace
}  // namespace ts::game_testing
