// The test car on the test track under full throttle, driven the way the AI driver drives it:
// the launch timer with the real frame routine, and the automatic gearbox shifting up at the
// speeds its gear tables give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/fixed_pedal_driver.h"
#include "vehicle/register_vehicle_types.h"
#include "vehicle_engine.h"

namespace ts {
namespace {

class TestTrackRun : public ::testing::Test {
  protected:
    TestTrackRun() { engine_ = vehicle_testing::makeVehicleEngine(); }

    VehicleController* spawn() {
        if (!engine_->loadSceneNow("TestTrack")) return nullptr;
        SceneObject* at = engine_->findWithTag("SpawnPoint");
        if (!at) return nullptr;
        SceneObject* made = engine_->instantiate("Cars/TestCar", at->position(), at->rotation());
        if (!made) return nullptr;
        driver_ = &made->addComponent<FixedPedalDriver>();
        driver_->gas = 1.0f;
        return made->getComponent<VehicleController>();
    }

    float dt() const { return engine_->time().fixedDeltaTime; }

    std::unique_ptr<EngineContext> engine_;
    FixedPedalDriver* driver_ = nullptr;
};

TEST_F(TestTrackRun, LaunchTimerGrowsWithTheGasAndShrinksWithoutIt) {
    VehicleController* car = spawn();
    ASSERT_NE(car, nullptr);
    engine_->frame(dt());  // first frame: the driver takes over, the throttle opens
    // Each frame with the gas fully open adds the frame time; released, it drains at the same
    // rate, and it stays within 0 … 1.
    float expected = dt();
    for (int i = 0; i < 60; ++i) {
        ASSERT_NEAR(car->launched, std::min(expected, 1.0f), 1e-4f) << "frame " << i;
        engine_->frame(dt());
        expected += dt();
    }
    EXPECT_EQ(car->launched, 1.0f);
    driver_->gas = 0.0f;
    for (int i = 0; i < 49; ++i) engine_->frame(dt());
    EXPECT_NEAR(car->launched, 0.02f, 1e-4f);
    engine_->frame(dt());
    engine_->frame(dt());
    EXPECT_EQ(car->launched, 0.0f);
}

TEST_F(TestTrackRun, FullThrottleShiftsUpAtTheTableSpeedsAndStaysUnderMaxspeed) {
    VehicleController* car = spawn();
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->totalGears, 6);
    // The template's maxspeed 240 and threshold 0.85: up at 0.9 × 240 × 0.85 × (i + 1) / 6.
    const std::vector<float> table{30.6f, 61.2f, 91.8f, 122.4f, 153.0f};

    struct Shift {
        int from;
        float speed;
    };
    std::vector<Shift> shifts;
    bool wasChanging = false;
    float topSpeed = 0.0f, largestGain = 0.0f, previous = 0.0f;
    // 40 s: all changes are done by about 15 s, and the 3 km road ends after about a minute.
    for (int i = 0; i < static_cast<int>(40.0f / dt()); ++i) {
        engine_->frame(dt());
        if (car->changingGear && !wasChanging) shifts.push_back({car->currentGear, car->speed});
        wasChanging = car->changingGear;
        topSpeed = std::max(topSpeed, car->speed);
        largestGain = std::max(largestGain, car->speed - previous);
        previous = car->speed;
    }

    // Every change is an up-shift out of the next gear, begun within one step's gain of its
    // table speed.
    for (std::size_t k = 0; k < shifts.size() && k < table.size(); ++k) {
        EXPECT_EQ(shifts[k].from, static_cast<int>(k)) << "change " << k;
        EXPECT_GE(shifts[k].speed, table[k]) << "change " << k;
        EXPECT_LE(shifts[k].speed, table[k] + largestGain) << "change " << k;
    }
    EXPECT_EQ(shifts.size(), table.size())
        << "the car reached " << topSpeed << " km/h and ended in gear " << car->currentGear
        << " at " << car->speed << " km/h, heading "
        << glm::degrees(std::atan2(car->object().forward().x, car->object().forward().z))
        << " degrees off the track";
    EXPECT_EQ(car->currentGear, 5);
    EXPECT_LE(topSpeed, car->maxspeed + largestGain);
}

TEST_F(TestTrackRun, BrakingFromSpeedShiftsDownBelowTheTableLimits) {
    VehicleController* car = spawn();
    ASSERT_NE(car, nullptr);
    // Up to top gear first, then the brake held down to a stop.
    for (int i = 0; i < static_cast<int>(25.0f / dt()); ++i) engine_->frame(dt());
    ASSERT_EQ(car->currentGear, 5) << "at " << car->speed << " km/h";
    driver_->gas = 0.0f;
    driver_->brake = 1.0f;

    struct Shift {
        int from;
        float speed;
    };
    std::vector<Shift> shifts;
    bool wasChanging = false;
    float largestLoss = 0.0f, previous = car->speed;
    for (int i = 0; i < static_cast<int>(20.0f / dt()) && car->speed > 1.0f; ++i) {
        engine_->frame(dt());
        if (car->changingGear && !wasChanging) shifts.push_back({car->currentGear, car->speed});
        wasChanging = car->changingGear;
        largestLoss = std::max(largestLoss, previous - car->speed);
        previous = car->speed;
    }
    // Out of gear g the box shifts down once the speed falls below 0.7 × the up-shift speed
    // of gear g − 1: 23.8, 47.6, 71.4, 95.2 and 119 km/h for this car, within one step's loss.
    ASSERT_EQ(shifts.size(), 5u) << "ended in gear " << car->currentGear << " at " << car->speed;
    for (std::size_t k = 0; k < shifts.size(); ++k) {
        const int from = 5 - static_cast<int>(k);
        const float limit = 0.7f * car->targetSpeedForGear[static_cast<std::size_t>(from - 1)];
        EXPECT_EQ(shifts[k].from, from) << "change " << k;
        EXPECT_LT(shifts[k].speed, limit) << "out of gear " << from;
        EXPECT_GE(shifts[k].speed, limit - largestLoss) << "out of gear " << from;
    }
    EXPECT_EQ(car->currentGear, 0);
    EXPECT_EQ(car->direction, 1) << "an externally driven car never engages reverse by pedal";
}

}  // namespace
}  // namespace ts
