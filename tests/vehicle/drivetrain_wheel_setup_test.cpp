// The authoring-time wheel set-up: physics wheels made from the visible wheel models.
#include <memory>

#include "drivetrain_fixture.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/physics.h"

namespace ts::testing {
namespace {

// Each test authors wheel models on a car, runs CreateWheelColliders once, and then inspects the
// "Wheel Colliders" container it leaves under the car. The fixture swaps the base class's car for
// a bare one and hangs the models under a "Wheel Models" child, so model() and fourModels() can
// place them in car coordinates. Model references must be assigned before the call, because the
// wheels are made and wired from them. The tests compare the result with the models by name, by
// position and by the radius of the tyre mesh.
class WheelSetupTest : public DrivetrainTest {
  protected:
    WheelSetupTest() {
        // A bare car: the fixture's wheel components would line up before the new ones.
        SceneObject& root = engine_->createObject("Authored Car");
        root.setPosition(glm::vec3(100.0f, 2.0f, -50.0f));
        // The offset and the quarter turn keep the car's frame apart from the world's, so a wheel
        // placed in the wrong frame lands visibly elsewhere. They also give the restored-rotation
        // checks something to catch: an identity rotation would pass even if the car were left
        // reset.
        root.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        car_ = &root.addComponent<DrivenCar>();
        car_->VTXSettingsInstance = settings_;
        // Left at its default local transform, so a model's local position is also its position in
        // the car's frame.
        models_ = &engine_->createObject("Wheel Models", &root);
    }

    // A wheel model at `local` (car frame) with a tyre of `radius` and a hub cap that is taller
    // but thinner along z.
    SceneObject& model(const char* name, const glm::vec3& local, float radius = 0.35f) {
        SceneObject& m = engine_->createObject(name, models_);
        m.setLocalPosition(local);
        m.addComponent<MeshRenderer>().mesh =
            std::make_shared<Mesh>(makeBox(glm::vec3(0.25f, 2.0f * radius, 2.0f * radius)));
        // The hub is 1.5 tall but only 0.1 deep, against a default tyre of 0.7 by 0.7. Choosing
        // the renderer by height would give a radius of 0.75 instead of 0.35; choosing by depth
        // along z picks the tyre.
        SceneObject& hub = engine_->createObject("Hub", &m);
        hub.addComponent<MeshRenderer>().mesh =
            std::make_shared<Mesh>(makeBox(glm::vec3(0.3f, 1.5f, 0.1f)));
        return m;
    }
    // The rear tyres are larger than the front ones, so a front and rear mix-up shows in the
    // radii.
    void fourModels() {
        car_->FrontLeftWheelTransform = model("FL", {-0.8f, -0.2f, 1.3f});
        car_->FrontRightWheelTransform = model("FR", {0.8f, -0.2f, 1.3f});
        car_->RearLeftWheelTransform = model("RL", {-0.8f, -0.2f, -1.3f}, 0.4f);
        car_->RearRightWheelTransform = model("RR", {0.8f, -0.2f, -1.3f}, 0.4f);
    }

    SceneObject* models_ = nullptr;
};

TEST_F(WheelSetupTest, MissingFrontLeftModelIsReportedAndNothingIsMade) {
    fourModels();
    car_->FrontLeftWheelTransform = nullptr;
    const glm::quat before = car_->object().rotation();
    car_->CreateWheelColliders();
    // The assertion stops the test here unless exactly one error was logged, which keeps the
    // captured()[0] read below valid.
    ASSERT_EQ(engine_->log().count(LogLevel::Error), 1u);
    EXPECT_EQ(engine_->log().captured()[0].text,
              "You haven't choose your Wheel Models. Please select all of your Wheel Models before "
              "creating Wheel Colliders. Script needs to know their sizes and positions, aye?");
    EXPECT_EQ(car_->object().find("Wheel Colliders"), nullptr);
    EXPECT_FALSE(car_->FrontRightWheelCollider);
    EXPECT_EQ(car_->object().rotation(), before);
}

TEST_F(WheelSetupTest, MakesOneSizedPhysicsWheelPerModelAndWiresThem) {
    fourModels();
    SceneObject& extra1 = model("RL2", {-0.8f, -0.2f, -2.6f}, 0.4f);
    SceneObject& extra2 = model("RR2", {0.8f, -0.2f, -2.6f}, 0.4f);
    car_->ExtraRearWheelsTransform = {extra1, extra2};
    const glm::quat carRotation = car_->object().rotation();

    car_->CreateWheelColliders();
    // (The new wheel components may complain that they have no model yet: the car's creation
    // set-up hands them their models.)
    EXPECT_EQ(engine_->log().countContaining("You haven't choose your Wheel Models"), 0u);

    SceneObject* container = car_->object().find("Wheel Colliders");
    ASSERT_NE(container, nullptr);
    // With the container at the car's origin, a wheel's local position can be compared directly
    // with its model's, although the two have different parents.
    EXPECT_EQ(container->localPosition(), glm::vec3(0.0f));
    ASSERT_EQ(container->childCount(), 6u);
    EXPECT_EQ(car_->object().rotation(), carRotation) << "the car's rotation is restored";

    const char* names[6] = {"FL", "FR", "RL", "RR", "RL2", "RR2"};
    const float radii[6] = {0.35f, 0.35f, 0.4f, 0.4f, 0.4f, 0.4f};
    // Listed in the same order as names and radii, which is also the expected child order. The
    // size checks turn a short extras array into a null that fails the comparison instead of
    // reading past the end.
    VTX_WheelCollider* wired[6] = {
        car_->FrontLeftWheelCollider.get(),
        car_->FrontRightWheelCollider.get(),
        car_->RearLeftWheelCollider.get(),
        car_->RearRightWheelCollider.get(),
        car_->ExtraRearWheelsCollider.size() > 0 ? car_->ExtraRearWheelsCollider[0].get() : nullptr,
        car_->ExtraRearWheelsCollider.size() > 1 ? car_->ExtraRearWheelsCollider[1].get()
                                                 : nullptr};
    for (int i = 0; i < 6; ++i) {
        SceneObject& w = container->child(i);
        EXPECT_EQ(w.name(), names[i]);
        SceneObject* m = models_->find(names[i]);
        ASSERT_NE(m, nullptr);
        // Placed at the model, in the car's frame, upright with the car.
        const glm::vec3 d = w.localPosition() - m->localPosition();
        EXPECT_LT(glm::length(d), 1e-4f) << names[i];
        EXPECT_LT(glm::length(w.position() - m->position()), 1e-4f) << names[i];
        // A quaternion and its negation describe the same rotation, so the absolute dot product is
        // 1 for equal orientations whichever sign comes back.
        EXPECT_NEAR(glm::abs(glm::dot(w.rotation(), carRotation)), 1.0f, 1e-5f) << names[i];

        auto* physics = w.getComponent<PhysicsWheel>();
        ASSERT_NE(physics, nullptr) << names[i];
        EXPECT_NEAR(physics->radius, radii[i], 1e-5f) << names[i] << ": the tyre, not the hub";
        EXPECT_EQ(physics->spring, 40000.0f);
        EXPECT_EQ(physics->damper, 1500.0f);
        EXPECT_EQ(physics->targetPosition, 0.5f);
        EXPECT_EQ(physics->suspensionDistance, 0.2f);
        EXPECT_EQ(physics->forceAppPointDistance, 0.0f);
        EXPECT_EQ(physics->mass, 40.0f);
        EXPECT_EQ(physics->dampingRate, 1.0f);
        EXPECT_EQ(physics->forwardFriction.extremumSlip, 0.3f);
        EXPECT_EQ(physics->forwardFriction.asymptoteSlip, 0.8f);
        EXPECT_EQ(physics->forwardFriction.asymptoteValue, 0.6f);
        EXPECT_EQ(physics->forwardFriction.stiffness, 1.5f);
        EXPECT_EQ(physics->sidewaysFriction.asymptoteSlip, 0.5f);
        EXPECT_EQ(physics->sidewaysFriction.asymptoteValue, 0.8f);

        VTX_WheelCollider* component = w.getComponent<VTX_WheelCollider>();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(wired[i], component) << names[i];
    }
}

TEST_F(WheelSetupTest, RadiusIsInTheCarsUnscaledUnitsAndZeroWithoutDepth) {
    // The default tyre is now 1.4 tall in the world, half of which is 0.7; dividing by the scale
    // of 2 gives back 0.35.
    car_->object().setLocalScale(glm::vec3(2.0f));
    fourModels();
    // A flat decal for a front-right "tyre": no depth along z, so no renderer counts.
    SceneObject& flat = engine_->createObject("Flat", models_);
    flat.addComponent<MeshRenderer>().mesh =
        std::make_shared<Mesh>(makeBox(glm::vec3(0.3f, 0.8f, 0.0f)));
    car_->FrontRightWheelTransform = flat;
    car_->CreateWheelColliders();
    SceneObject* container = car_->object().find("Wheel Colliders");
    ASSERT_NE(container, nullptr);
    // The model is drawn twice as large in the world; the radius divides the scale out.
    EXPECT_NEAR(container->child(0).getComponent<PhysicsWheel>()->radius, 0.35f, 1e-5f);
    // Child 1 is the front-right wheel. The decal is 0.8 tall, so a radius of 0.4 here would mean
    // its height had been used despite the zero depth.
    EXPECT_EQ(container->child(1).getComponent<PhysicsWheel>()->radius, 0.0f);
}

TEST_F(WheelSetupTest, ExtraModelsCountOnlyWhenTheFirstIsSet) {
    fourModels();
    // The second entry is a valid model, yet the empty first entry alone keeps it from getting a
    // wheel.
    car_->ExtraRearWheelsTransform = {Ref<SceneObject>{}, model("RL2", {-0.8f, -0.2f, -2.6f})};
    car_->CreateWheelColliders();
    SceneObject* container = car_->object().find("Wheel Colliders");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->childCount(), 4u);
    // The array still matches the models' length, with nothing to fill it.
    ASSERT_EQ(car_->ExtraRearWheelsCollider.size(), 2u);
    EXPECT_FALSE(car_->ExtraRearWheelsCollider[0]);
    EXPECT_FALSE(car_->ExtraRearWheelsCollider[1]);
}

}  // namespace
}  // namespace ts::testing
