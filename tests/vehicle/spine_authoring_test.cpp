// A car template may bring its own torque curves instead of generated ones.
#include <gtest/gtest.h>

#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"
#include "vehicle_engine.h"

namespace ts {
namespace {

TEST(CarAuthoring, AuthoredTorqueCurvesStayWhenGenerationIsOff) {
    auto engine = vehicle_testing::makeVehicleEngine();
    const Json* stock = engine->resources().json("Cars/TestCar");
    ASSERT_NE(stock, nullptr);
    // The parsed template belongs to the engine's resources and is const here, so the test edits
    // its own copy.
    Json car = *stock;
    Json& controller =
        *std::find_if(car["components"].begin(), car["components"].end(),
                      [](const Json& c) { return c["type"] == "VTX_CarControllerV3"; });
    // With generation on, the six authored curves could be replaced. This key and the curve list
    // must both be in the tree before instantiation, because the car is built from it.
    controller["autoGenerateGearCurves"] = false;
    controller["engineTorqueCurve"] = Json::array();
    // One curve per gear, each with two keys: 1.5 at 0 and 0.25 at 250.
    for (int gear = 0; gear < 6; ++gear)
        controller["engineTorqueCurve"].push_back(Json::parse("[[0, 1.5], [250, 0.25]]"));
    SceneObject* made = engine->instantiateTree(car, {}, glm::quat(1, 0, 0, 0), nullptr, "car");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
    auto* c = made->getComponent<VehicleController>();
    ASSERT_EQ(c->engineTorqueCurve.size(), 6u);
    // Sampling exactly on the two keys keeps the expected values independent of how the curve
    // interpolates between them.
    EXPECT_FLOAT_EQ(c->engineTorqueCurve[3].evaluate(0.0f), 1.5f);
    EXPECT_FLOAT_EQ(c->engineTorqueCurve[3].evaluate(250.0f), 0.25f);
}

TEST(CarAuthoring, SteeringAWheelThatHasNotStartedDoesNothing) {
    auto engine = vehicle_testing::makeVehicleEngine();
    SceneObject& lone = engine->createObject("Lone Wheel");
    auto& wheel = lone.addComponent<VTX_WheelCollider>();
    wheel.ApplySteering();  // no controller, no physics wheel: must not touch either
    // The wheel stands alone on its object, so its controller is still empty after the steering
    // call.
    EXPECT_FALSE(wheel.controller());
}

}  // namespace
}  // namespace ts
