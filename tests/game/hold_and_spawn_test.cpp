// The speed hold and the speed effect, the car spawning table and the level scene's bad inputs.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "game_fixture.h"

namespace ts::game_testing {
namespace {

class HoldSpeedTest : public GameTest {
  protected:
    void SetUp() override {
        load();
        ASSERT_NE(car(), nullptr);
        hold_ = car()->object().getComponent<HoldSpeed>();
        driver_ = car()->object().getComponent<VTX_AICarController>();
        body_ = car()->object().getComponent<RigidBody>();
        ASSERT_TRUE(hold_ && driver_ && body_);
    }
    void press(bool down) {
        engine_->input().setPointer(down);
        frames(1);
    }
    float fov() { return tagged("PlayerCam").getComponent<Camera>()->fieldOfView; }
    bool lines() { return tagged("SpeedEffect").getComponent<ParticleEffect>()->playing(); }

    HoldSpeed* hold_ = nullptr;
    VTX_AICarController* driver_ = nullptr;
    RigidBody* body_ = nullptr;
};

TEST_F(HoldSpeedTest, TouchesBeforePlayDoNothing) {
    EXPECT_TRUE(body_->isKinematic);
    const glm::vec3 at = car()->object().position();
    press(true);
    press(false);
    press(true);
    seconds(1.0f);
    EXPECT_TRUE(body_->isKinematic);
    EXPECT_TRUE(shown("UIButtons"));
    EXPECT_TRUE(driver_->limitSpeed);
    EXPECT_FALSE(hold_->screenpressed);
    EXPECT_LT(glm::length(car()->object().position() - at), 1e-3f);
}

// Play arms the hold: the speed effect runs at once, the first press releases the car and lifts
// the limit, a release restores it.
TEST_F(HoldSpeedTest, PlayArmsTheFirstPressReleasesAndTheFingerSwitchesTheLimit) {
    tagged("PlayerCam").getComponent<Camera>()->fieldOfView = 65.0f;
    ASSERT_TRUE(buttonOf("PlayBut").click());
    EXPECT_FALSE(shown("PlayBut"));
    EXPECT_FALSE(shown("PlayButdoi"));
    EXPECT_TRUE(hold_->canpress);
    EXPECT_TRUE(hold_->screenpressed);
    frames(1);
    EXPECT_FLOAT_EQ(fov(), 60.0f) << "at 0 km/h with the screen counted as held";
    EXPECT_FALSE(lines());
    EXPECT_TRUE(body_->isKinematic) << "still held until the first touch";

    press(true);
    EXPECT_FALSE(body_->isKinematic);
    EXPECT_FALSE(shown("UIButtons"));
    EXPECT_FALSE(driver_->limitSpeed);
    seconds(2.0f);
    EXPECT_GT(car()->speed, 10.0f) << "the AI driver drives the released car";
    press(false);
    EXPECT_TRUE(driver_->limitSpeed);
    EXPECT_FALSE(hold_->screenpressed);
    press(true);
    EXPECT_FALSE(driver_->limitSpeed) << "later presses lift the limit again";
}

TEST_F(HoldSpeedTest, SpeedLinesAndAWiderViewAbove100OnlyWhileHeld) {
    buttonOf("PlayBut").click();
    press(true);
    car()->speed = 150.0f;
    car()->SpeedEffectStep();
    EXPECT_TRUE(lines());
    EXPECT_FLOAT_EQ(fov(), 70.0f);
    car()->speed = 100.0f;
    tagged("PlayerCam").getComponent<Camera>()->fieldOfView = 66.0f;
    car()->SpeedEffectStep();
    EXPECT_FLOAT_EQ(fov(), 66.0f) << "exactly 100 changes nothing";
    EXPECT_TRUE(lines());
    hold_->screenpressed = false;
    car()->speed = 150.0f;
    car()->SpeedEffectStep();
    EXPECT_FALSE(lines());
    EXPECT_FLOAT_EQ(fov(), 66.0f) << "released: the view keeps its value";
    // A fractional blend approaches the target by that share each frame.
    hold_->screenpressed = true;
    car()->t = 0.5f;
    car()->SpeedEffectStep();
    EXPECT_FLOAT_EQ(fov(), 68.0f);
}

// The speed limit: full throttle to 90 % of maximumSpeed, none at it, unchanged when lifted.
TEST_F(HoldSpeedTest, TheLimitTakesTheThrottleAwayFromNinetyPercentOfMaximumSpeed) {
    const struct {
        float kmh, share;
    } table[] = {{0.0f, 1.0f},  {90.0f, 1.0f},  {95.0f, 0.5f},
                 {99.0f, 0.1f}, {100.0f, 0.0f}, {180.0f, 0.0f}};
    driver_->limitSpeed = true;
    for (auto row : table)
        EXPECT_NEAR(driver_->throttleLimit(row.kmh), row.share, 1e-5f) << row.kmh;
    driver_->maximumSpeed = 200.0f;
    EXPECT_NEAR(driver_->throttleLimit(190.0f), 0.5f, 1e-5f);
    driver_->limitSpeed = false;
    EXPECT_EQ(driver_->throttleLimit(500.0f), 1.0f);
}

// Released after the first touch, the car holds about the limit; the finish switches the hold
// off, so a later touch changes nothing.
TEST_F(HoldSpeedTest, AReleasedScreenHoldsTheCarBelowTheLimitAndTheFinishSwitchesTheHoldOff) {
    buttonOf("PlayBut").click();
    press(true);
    press(false);
    seconds(20.0f);
    EXPECT_GT(car()->speed, 80.0f);
    EXPECT_LT(car()->speed, 101.0f);
    leave("Finish1", car()->speed);
    press(true);
    EXPECT_TRUE(driver_->limitSpeed);
    EXPECT_FALSE(hold_->screenpressed);
}

class SpawnTest : public GameTest {};

TEST_F(SpawnTest, TheStoredCarNumberPicksTheTemplateAndOutsideTheTableNoCar) {
    const struct {
        int stored;
        bool car;
    } table[] = {{0, true},   {1, true},   {2, true},         {10, true},
                 {11, false}, {-1, false}, {kMaxCars, false}, {kMaxCars + 1, false}};
    for (auto row : table) {
        store().setInt("carselected", row.stored);
        engine_->log().takeCaptured();
        load();
        EXPECT_EQ(car() != nullptr, row.car) << row.stored;
        // The dashboard reads the placed car through the selector.
        const CarSelector* selector = engine_->findComponents<CarSelector>().front();
        EXPECT_EQ(selector->telemetry().hasEngine, row.car) << row.stored;
        if (!row.car) {
            // The selector stays silent; the one error is the tuning's, which finds no car to
            // apply the stored suspension to.
            EXPECT_EQ(engine_->log().count(LogLevel::Error), 1u) << row.stored;
            EXPECT_EQ(errorsNaming("Vehicle is missing!"), 1u) << row.stored;
            frames(5);  // the level runs without its car
        } else {
            car()->speed = 123.0f;
            EXPECT_EQ(selector->telemetry().speed, 123.0f);
            SceneObject& spawn = tagged("SpawnPoint");
            EXPECT_LT(glm::length(car()->object().position() - spawn.position()), 1e-4f);
        }
    }
    EXPECT_FALSE(store().has("carselected") && store().getInt("carselected", 0) == 0);
}

TEST_F(SpawnTest, SelectStoresTheChoiceAndReloadsTheSceneEvenForTheSameCar) {
    load();
    auto* selector = engine_->findComponents<CarSelector>().front();
    selector->Select(3);
    EXPECT_EQ(store().getInt("carselected", 0), 3);
    car()->Cash = 5;  // gone with the reload
    frames(1);
    EXPECT_EQ(car()->Cash, 0);
    engine_->findComponents<CarSelector>().front()->Select(3);
    frames(1);
    EXPECT_EQ(engine_->activeSceneName(), "Level1");
    EXPECT_NE(car(), nullptr);
}

// Bad input in the level scene and the store: every missing tag is one error line naming it,
// and the scene still plays; negative cash buys nothing.
class BadInputTest : public GameTest {
  protected:
    ~BadInputTest() override {
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    }
    // A copy of the assets whose level interface has no object tagged with one of `drop` (the
    // objects stay, untagged, so a group keeps its children), and the engine over it.
    void useInterfaceWithout(const std::vector<std::string>& drop) {
        scratch_ = std::filesystem::temp_directory_path() /
                   ("ts_game_missing_" + std::to_string(::getpid()));
        std::filesystem::remove_all(scratch_);
        std::filesystem::copy(std::string(TS_SOURCE_DIR) + "/assets", scratch_,
                              std::filesystem::copy_options::recursive);
        const auto file = scratch_ / "Scenes" / "LevelInterface.json";
        nlohmann::json ui = nlohmann::json::parse(std::ifstream(file));
        std::function<void(nlohmann::json&)> prune = [&](nlohmann::json& list) {
            for (auto& o : list) {
                if (std::find(drop.begin(), drop.end(), o.value("tag", "")) != drop.end())
                    o.erase("tag");
                if (o.contains("children")) prune(o["children"]);
            }
        };
        prune(ui["objects"]);
        std::ofstream(file) << ui.dump();
        engine_->destroyAllObjects();
        engine_->resources().setRoot(scratch_);
    }
    std::filesystem::path scratch_;
};

TEST_F(BadInputTest, EachMissingTaggedObjectIsOneErrorNamingItAndTheRunStillPlays) {
    const std::vector<std::string> missing = {"CashText",  "PlayButdoi",   "FinishSpeed",
                                              "nextdoi",   "BoostUpgFree", "SpeedEffect",
                                              "UIButtons", "Confetti2",    "CollectRewardedButton"};
    useInterfaceWithout(missing);
    engine_->log().takeCaptured();
    load();
    ASSERT_NE(car(), nullptr);
    for (const std::string& tag : missing) EXPECT_EQ(errorsNaming("\"" + tag + "\""), 1u) << tag;
    EXPECT_EQ(errorsNaming("tagged"), missing.size()) << "no other lookup failed";
    // The run goes on: play, hold, finish, collect.
    ASSERT_TRUE(buttonOf("PlayBut").click());
    engine_->input().setPointer(true);
    seconds(1.0f);
    seconds(0.2f);
    leave("Finish1", 200.0f);
    EXPECT_TRUE(shown("FinishPanel"));
    EXPECT_EQ(text("RewardText"), "306");
    ASSERT_TRUE(buttonOf("CollectCoinsButton").click());
    EXPECT_EQ(store().getInt("Cash", 0), 306);
    // A fast pass without its next-level button unlocks all the same.
    leave("Finish1", 215.0f);
    EXPECT_EQ(store().getInt("levelreach", 0), 2);
    seconds(0.2f);
    // The collect reloads Level1, whose boot object sends the player on to the level reached.
    EXPECT_EQ(engine_->activeSceneName(), "Level2");
    EXPECT_EQ(car()->Cash, 306);
}

TEST_F(BadInputTest, NegativeCashIsShownAsIsAndBuysNothing) {
    store().setInt("Cash", -120);
    load();
    seconds(0.3f);
    EXPECT_EQ(text("CashText"), "-120 $");
    // The engine's free offer is open (its button shows the video); the others cannot be paid.
    EXPECT_TRUE(shown("EngineUpgFree"));
    for (const char* b : {"BoostUpgradeBut", "EarningsUpgradeBut"}) {
        EXPECT_FALSE(buttonOf(b).interactable) << b;
        EXPECT_FALSE(buttonOf(b).click()) << b;
    }
    car()->EngineUpg();  // a scripted call still checks the cash
    EXPECT_EQ(car()->Cash, -120);
    EXPECT_EQ(car()->EngineLevel, 0);
}

}  // namespace
}  // namespace ts::game_testing
