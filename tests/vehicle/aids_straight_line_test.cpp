// The whole test car on the test track, flat out with the wheel straight: with the driving aids
// working it keeps to its lane at its top speed and does not weave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/audio/audio_player.h"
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

// Signed heading error in degrees from the track's +z, in (-180, 180].
float headingError(const SceneObject& car) {
    const glm::vec3 f = car.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

TEST(AidsStraightLine, TestCarHoldsItsLaneAtTopSpeedWithoutWeaving) {
    auto owned = vehicle_testing::makeVehicleEngine();
    EngineContext& engine = *owned;
    ASSERT_TRUE(engine.loadSceneNow("TestTrack"));
    SceneObject* spawn = engine.findWithTag("SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    SceneObject* made = engine.instantiate("Cars/TestCar", spawn->position(), spawn->rotation());
    ASSERT_NE(made, nullptr);
    auto* car = made->getComponent<VehicleController>();
    ASSERT_NE(car, nullptr);
    made->addComponent<FixedPedalDriver>().gas = 1.0f;
    // Flat out for 45 s: the car reaches its top speed on the 3 km straight well before the end.
    // Sampled every step: the lateral offset from the spawn line (x, metres) and the heading error
    // (degrees); the last 10 s count as "at top speed".
    const float dt = engine.time().fixedDeltaTime;
    const int steps = static_cast<int>(45.0f / dt);
    const int lastTen = static_cast<int>(10.0f / dt);
    float worstOffset = 0.0f, topSpeed = 0.0f;
    float minHeading = 1e9f, maxHeading = -1e9f, minX = 1e9f, maxX = -1e9f;
    float slowest = 1e9f;
    for (int i = 0; i < steps; ++i) {
        engine.frame(dt);
        ASSERT_TRUE(car->rigid) << "car gone after " << (i + 1) * dt << " s";
        const float x = made->position().x - spawn->position().x;
        worstOffset = std::max(worstOffset, std::fabs(x));
        topSpeed = std::max(topSpeed, car->speed);
        if (i >= steps - lastTen) {
            const float h = headingError(*made);
            minHeading = std::min(minHeading, h);
            maxHeading = std::max(maxHeading, h);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            slowest = std::min(slowest, car->speed);
        }
    }
    // At top speed: the speed has stopped climbing.
    EXPECT_GT(slowest, 0.95f * topSpeed) << "top speed " << topSpeed << " km/h";
    EXPECT_GT(topSpeed, 150.0f);
    // In its lane all the way (the road is 12 m wide, the car 2 m).
    EXPECT_LT(worstOffset, 2.0f);
    // No weaving: the heading and the lateral position hardly move over the last 10 s.
    EXPECT_LT(maxHeading - minHeading, 1.0f);
    EXPECT_LT(maxX - minX, 1.0f);
}

}  // namespace
}  // namespace ts
