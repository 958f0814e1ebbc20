// The driving aids on a real car body: a controller on a rigid body with four physics wheels
// above a ground box. The suspension springs and dampers are zero and gravity is off, so the
// wheels report their contact (travel and slips follow from the geometry and the velocity set
// here) but push nothing: every change of the body's motion comes from the aid under test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/vecmath.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts {
namespace {

constexpr float kDt = 0.02f;
constexpr float kRadius = 0.5f;
constexpr float kTravel = 0.3f;  // suspension distance
constexpr float kHalfTrack = 0.8f;
constexpr float kHalfBase = 1.2f;
// Mount height above the ground for a wheel at travel T (0 compressed … 1 extended).
constexpr float mountHeight(float travel) {
    return kRadius + travel * kTravel;
}
constexpr float kAirborne = 5.0f;  // a mount this high finds no ground

enum Slot { FL, FR, RL, RR };

class AidsCar : public ::testing::Test {
  protected:
    // A fresh world with only the ground: each case of a table builds its own car in it.
    void newWorld() {
        engine_.reset();
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::temp_directory_path();
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        physics_ = &engine_->addSystem<PhysicsSystem>(*engine_);
        auto settings = std::make_shared<VTX_Settings>();
        settings->behaviorType = BehaviorType::Custom;
        settings->fixedTimeStep = kDt;
        settings->runEngineAtAwake = false;
        vtxSettingsStore(*engine_).set(settings);

        // A flat triangle mesh at y = 0: its ray hits are exact, so the travel of each wheel is
        // what the mount height says.
        SceneObject& ground = engine_->createObject("Ground");
        auto& mesh = ground.addComponent<MeshCollider>();
        const glm::vec3 corners[] = {
            {-200, 0, -200}, {-200, 0, 200}, {200, 0, 200}, {200, 0, -200}};
        const std::int32_t triangles[] = {0, 1, 2, 0, 2, 3};
        mesh.setMesh(corners, triangles);
    }

    // Builds the car with each wheel's mount at the given height above the ground (the car's
    // origin stays on the ground), yawed by `yaw` degrees.
    void build(std::array<float, 4> mountHeights, float yaw = 0.0f) {
        newWorld();
        car_ = &engine_->createObject("Car");
        car_->setRotation(angleAxis(yaw, kUp));
        body_ = &car_->addComponent<RigidBody>();
        body_->setMass(1000.0f);
        body_->setUseGravity(false);
        body_->setDrag(0.0f);
        body_->setAngularDrag(0.0f);
        body_->setMaxAngularVelocity(50.0f);
        auto& chassis = car_->addComponent<BoxCollider>();
        chassis.setSize({1.8f, 0.4f, 4.0f});
        chassis.setCenter({0.0f, 1.6f, 0.0f});

        const char* names[4] = {"FL", "FR", "RL", "RR"};
        const float xs[4] = {-kHalfTrack, kHalfTrack, -kHalfTrack, kHalfTrack};
        const float zs[4] = {kHalfBase, kHalfBase, -kHalfBase, -kHalfBase};
        for (int i = 0; i < 4; ++i) {
            SceneObject& w = engine_->createObject(names[i], car_);
            w.setLocalPosition({xs[i], mountHeights[i], zs[i]});
            PhysicsWheel& pw = w.addComponent<PhysicsWheel>();
            pw.radius = kRadius;
            pw.suspensionDistance = kTravel;
            pw.spring = 0.0f;
            pw.damper = 0.0f;
            physical_[i] = &pw;
            wheels_[i] = &w.addComponent<VTX_WheelCollider>();
        }
        c_ = &car_->addComponent<VehicleController>();
        c_->rigid = *body_;
        c_->FrontLeftWheelCollider = *wheels_[FL];
        c_->FrontRightWheelCollider = *wheels_[FR];
        c_->RearLeftWheelCollider = *wheels_[RL];
        c_->RearRightWheelCollider = *wheels_[RR];
        ASSERT_EQ(c_->allWheelColliders.size(), 4u);
        physics_->resolve();
    }
    void buildLevel(float travel = 0.5f, float yaw = 0.0f) {
        const float h = mountHeight(travel);
        build({h, h, h, h}, yaw);
    }

    // One physics step: the wheels measure their contact against the body's current motion.
    void step() { physics_->fixedStep(kDt); }

    // Steers a wheel so that, rolling straight ahead, its contact slides sideways by `slip`.
    void steerForSlip(Slot s, float slip) {
        physical_[s]->setSteerAngle(radToDeg(std::atan(-slip)));
    }

    std::unique_ptr<EngineContext> engine_;
    PhysicsSystem* physics_ = nullptr;
    SceneObject* car_ = nullptr;
    RigidBody* body_ = nullptr;
    std::array<PhysicsWheel*, 4> physical_{};
    std::array<VTX_WheelCollider*, 4> wheels_{};
    VehicleController* c_ = nullptr;
};

// ------------------------------------------------------------------ anti-roll bars

struct RollCase {
    const char* what;
    std::array<float, 4> mounts;    // FL, FR, RL, RR mount heights
    float front, rear, vertical;    // stiffnesses
    std::array<float, 4> upForces;  // expected push along each wheel's up (N)
};

TEST_F(AidsCar, AntiRollBarsPushTheCompressedSideUp) {
    const float mid = mountHeight(0.5f);
    const RollCase cases[] = {
        {"front T 0.2 / 0.8 with 5000: ±3000",
         {mountHeight(0.2f), mountHeight(0.8f), mid, mid},
         5000,
         5000,
         0,
         {3000, -3000, 0, 0}},
        {"every wheel in the air: nothing",
         {kAirborne, kAirborne, kAirborne, kAirborne},
         5000,
         5000,
         0,
         {0, 0, 0, 0}},
        {"an airborne wheel counts as extended and gets no force",
         {mountHeight(0.2f), kAirborne, mid, mid},
         5000,
         5000,
         0,
         {4000, 0, 0, 0}},
        {"rear bar on its own stiffness",
         {mid, mid, mountHeight(0.9f), mountHeight(0.3f)},
         5000,
         2000,
         0,
         {0, 0, -1200, 1200}},
        {"pitch bars: front compressed, rear extended",
         {mountHeight(0.2f), mountHeight(0.2f), mountHeight(0.8f), mountHeight(0.8f)},
         5000,
         5000,
         2000,
         {1200, 1200, -1200, -1200}},
    };
    for (const RollCase& k : cases) {
        SCOPED_TRACE(k.what);
        build(k.mounts);
        c_->antiRollFrontHorizontal = k.front;
        c_->antiRollRearHorizontal = k.rear;
        c_->antiRollVertical = k.vertical;
        step();  // contacts
        ASSERT_EQ(body_->velocity(), glm::vec3(0.0f));

        // What the expected forces do to a body at rest in one step.
        glm::vec3 force(0.0f), torque(0.0f);
        const glm::vec3 com = body_->worldCenterOfMass();
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 f = wheels_[i]->object().up() * k.upForces[i];
            force += f;
            torque += glm::cross(wheels_[i]->object().position() - com, f);
        }
        const glm::vec3 inertia = physics_->world().inertiaTensor(body_->id());
        const glm::vec3 dv = force / 1000.0f * kDt;
        const glm::vec3 dw = torque / inertia * kDt;

        c_->AntiRollBars();
        step();
        const glm::vec3 v = body_->velocity(), w = body_->angularVelocity();
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(v[a], dv[a], 1e-4f + std::fabs(dv[a]) * 0.01f) << "axis " << a;
            EXPECT_NEAR(w[a], dw[a], 1e-4f + std::fabs(dw[a]) * 0.01f) << "axis " << a;
        }
    }
}

// ------------------------------------------------------------------ drift values

TEST_F(AidsCar, DriftAngleIsThreeQuartersOfTheRearRightSlipAboveTenKmh) {
    buildLevel();
    body_->setVelocity({0.0f, 0.0f, 10.0f});
    steerForSlip(RR, 0.4f);
    step();

    c_->speed = 20.0f;
    c_->DriftVariables();
    EXPECT_NEAR(c_->driftAngle, 0.3f, 1e-4f);

    // At 10 km/h exactly the angle is kept and the drift flag cleared.
    c_->driftingNow = true;
    c_->driftAngle = 0.5f;
    c_->speed = 10.0f;
    c_->DriftVariables();
    EXPECT_EQ(c_->driftAngle, 0.5f);
    EXPECT_FALSE(c_->driftingNow);
}

TEST_F(AidsCar, DriftAngleIsZeroWithTheRearRightWheelInTheAir) {
    const float h = mountHeight(0.5f);
    build({h, h, h, kAirborne});
    body_->setVelocity({0.0f, 0.0f, 10.0f});
    steerForSlip(RR, 0.4f);
    step();
    c_->driftAngle = 0.5f;
    c_->speed = 20.0f;
    c_->DriftVariables();
    EXPECT_EQ(c_->driftAngle, 0.0f);
}

// ------------------------------------------------------------------ stability check

struct EspCase {
    const char* what;
    std::array<float, 4> slips;  // sideways slip per wheel, FL FR RL RR
    bool frontRightAirborne;
    float frontSlip, rearSlip;
    bool under, over;
};

TEST_F(AidsCar, StabilityCheckSumsTheSlipsAndDiagnoses) {
    const EspCase cases[] = {
        {"front 0.15 + 0.12 passes 0.25: understeer",
         {0.15f, 0.12f, 0, 0},
         false,
         0.27f,
         0,
         true,
         false},
        {"the sign does not matter", {-0.15f, -0.12f, 0, 0}, false, -0.27f, 0, true, false},
        {"rear 0.2 + 0.1: oversteer", {0.05f, -0.05f, 0.2f, 0.1f}, false, 0, 0.3f, false, true},
        {"slips of opposite sides cancel",
         {0.3f, -0.3f, 0.3f, -0.25f},
         false,
         0,
         0.05f,
         false,
         false},
        {"a wheel in the air adds nothing", {0.15f, 0.12f, 0, 0}, true, 0.15f, 0, false, false},
        {"both at once", {0.2f, 0.2f, -0.2f, -0.2f}, false, 0.4f, -0.4f, true, true},
    };
    for (const EspCase& k : cases) {
        SCOPED_TRACE(k.what);
        const float h = mountHeight(0.5f);
        build({h, k.frontRightAirborne ? kAirborne : h, h, h});
        body_->setVelocity({0.0f, 0.0f, 15.0f});
        for (int i = 0; i < 4; ++i) steerForSlip(static_cast<Slot>(i), k.slips[i]);
        step();
        c_->ESPThreshold = 0.25f;
        c_->ESPCheck(physical_[FL]->steerAngle());
        EXPECT_NEAR(c_->frontSlip, k.frontSlip, 1e-4f);
        EXPECT_NEAR(c_->rearSlip, k.rearSlip, 1e-4f);
        EXPECT_EQ(c_->underSteering, k.under);
        EXPECT_EQ(c_->overSteering, k.over);
        EXPECT_EQ(c_->ESPAct, k.under || k.over);

        // A slip exactly at the threshold counts; the next float above it does not.
        if (k.frontSlip != 0.0f) {
            c_->ESPThreshold = std::fabs(c_->frontSlip);
            c_->ESPCheck(physical_[FL]->steerAngle());
            EXPECT_TRUE(c_->underSteering);
            c_->ESPThreshold = std::nextafter(c_->ESPThreshold, 1.0f);
            c_->ESPCheck(physical_[FL]->steerAngle());
            EXPECT_FALSE(c_->underSteering);
        }
    }
}

// What the wheels make of the diagnosis: an understeering car brakes the front wheel on the
// side its rear slides away from, an oversteering one the rear wheel on the side its front slides
// away from (brakeTorque 2000 × ESPStrength 0.5 × the slip).
TEST_F(AidsCar, StabilityDiagnosisBecomesBrakePulsesOnOneSide) {
    struct PulseCase {
        const char* what;
        std::array<float, 4> slips;
        std::array<float, 4> pulses;  // -1: that wheel gets no pulse call
    };
    const PulseCase cases[] = {
        {"understeer, rear sliding right: front-right brakes",
         {0.15f, 0.12f, 0.1f, 0.1f},
         {0.0f, 200.0f, -1.0f, -1.0f}},
        {"understeer, rear sliding left: front-left brakes",
         {0.15f, 0.12f, -0.1f, -0.1f},
         {200.0f, 0.0f, -1.0f, -1.0f}},
        {"oversteer, front sliding left: rear-left brakes",
         {-0.1f, -0.05f, 0.2f, 0.1f},
         {-1.0f, -1.0f, 150.0f, 0.0f}},
    };
    for (const PulseCase& k : cases) {
        SCOPED_TRACE(k.what);
        buildLevel();
        body_->setVelocity({0.0f, 0.0f, 15.0f});
        for (int i = 0; i < 4; ++i) steerForSlip(static_cast<Slot>(i), k.slips[i]);
        step();
        c_->brakeTorque = 2000.0f;
        c_->ESPStrength = 0.5f;
        c_->ESPCheck(physical_[FL]->steerAngle());
        using wheelrules::WheelSlot;
        const WheelSlot slots[4] = {WheelSlot::FrontLeft, WheelSlot::FrontRight,
                                    WheelSlot::RearLeft, WheelSlot::RearRight};
        for (int i = 0; i < 4; ++i) {
            const auto pulse = wheelrules::stabilityPulse(
                slots[i], c_->brakeTorque, c_->ESPStrength, c_->underSteering, c_->overSteering,
                c_->frontSlip, c_->rearSlip);
            EXPECT_NEAR(pulse.value_or(-1.0f), k.pulses[i], 0.05f) << "wheel " << i;
        }
    }
}

// ------------------------------------------------------------------ traction helper

struct TractionCase {
    const char* what;
    glm::vec3 velocity;  // car frame = world (no yaw)
    float steerFL, steerFR, strength, yawRate;
    float angle;   // expected slide angle, radians
    float fl, fr;  // expected stiffness factors
};

TEST_F(AidsCar, TractionHelperSoftensTheFrontWheelSteeredAgainstTheSlide) {
    const float q = kPi / 4.0f;
    const TractionCase cases[] = {
        {"straight: both 1", {0, 0, 20}, 15, 15, 0.1f, 2.0f, 0.0f, 1.0f, 1.0f},
        // Moving to the right of its heading (slide angle negative) with the wheels steered to
        // the right (positive): 1 − clamp01(0.1 × 2) = 0.8.
        {"0.1 × 2 rad/s gives 0.8", {10, 0, 10}, 15, 15, 0.1f, 2.0f, -q, 0.8f, 0.8f},
        {"yaw rate in either direction", {10, 0, 10}, 15, 15, 0.1f, -2.0f, -q, 0.8f, 0.8f},
        {"steered with the slide: 1", {-10, 0, 10}, 15, 15, 0.1f, 2.0f, q, 1.0f, 1.0f},
        {"each front wheel on its own steer angle",
         {10, 0, 10},
         15,
         -5,
         0.1f,
         2.0f,
         -q,
         0.8f,
         1.0f},
        {"the climb is ignored", {10, 30, 10}, 15, 15, 0.1f, 2.0f, -q, 0.8f, 0.8f},
        {"never below 0", {10, 0, 10}, 15, 15, 1.0f, 3.0f, -q, 0.0f, 0.0f},
        {"standing still", {0, 0, 0}, 15, 15, 0.1f, 2.0f, 0.0f, 1.0f, 1.0f},
    };
    buildLevel();
    for (const TractionCase& k : cases) {
        SCOPED_TRACE(k.what);
        body_->setVelocity(k.velocity);
        body_->setAngularVelocity({0.0f, k.yawRate, 0.0f});
        physical_[FL]->setSteerAngle(k.steerFL);
        physical_[FR]->setSteerAngle(k.steerFR);
        wheels_[RL]->tractionHelpedSidewaysStiffness = 1.0f;
        c_->tractionHelperStrength = k.strength;
        c_->TractionHelper();
        EXPECT_NEAR(c_->angle, k.angle, 1e-4f);
        EXPECT_NEAR(c_->angularVelo, k.yawRate, 1e-5f);
        EXPECT_NEAR(wheels_[FL]->tractionHelpedSidewaysStiffness, k.fl, 1e-5f);
        EXPECT_NEAR(wheels_[FR]->tractionHelpedSidewaysStiffness, k.fr, 1e-5f);
        EXPECT_EQ(wheels_[RL]->tractionHelpedSidewaysStiffness, 1.0f) << "rear wheels untouched";
    }
}

// ------------------------------------------------------------------ steering helper

TEST_F(AidsCar, SteeringHelperFirstMakesItsTwoMarkers) {
    buildLevel();
    body_->setVelocity({0.0f, 0.0f, 10.0f});
    physical_[FL]->setSteerAngle(20.0f);
    step();
    c_->SteerHelper();
    ASSERT_TRUE(c_->steeringDirection);
    ASSERT_TRUE(c_->velocityDirection);
    struct Marker {
        SceneObject* object;
        const char* name;
        glm::vec3 position;
    };
    for (const Marker& m :
         {Marker{c_->steeringDirection.get(), "Steering Direction", {1, 2, 0}},
          Marker{c_->velocityDirection.get(), "Velocity Direction", {-1, 2, 0}}}) {
        EXPECT_EQ(m.object->name(), m.name);
        EXPECT_EQ(m.object->parent(), car_);
        EXPECT_EQ(m.object->localPosition(), m.position);
        EXPECT_EQ(m.object->localScale(), glm::vec3(0.1f, 0.1f, 3.0f));
    }
    // That step did nothing else.
    step();
    EXPECT_NEAR(glm::length(body_->angularVelocity()), 0.0f, 1e-6f);
    EXPECT_EQ(c_->oldRotation, 0.0f);

    // Later steps reuse them.
    SceneObject* marker = c_->steeringDirection.get();
    c_->SteerHelper();
    EXPECT_EQ(c_->steeringDirection.get(), marker);
}

TEST_F(AidsCar, SteeringHelperYawsTowardsTheSteeredHeading) {
    buildLevel();
    body_->setVelocity({0.0f, 0.0f, 10.0f});
    physical_[FL]->setSteerAngle(20.0f);
    c_->steerHelperAngularVelStrength = 0.1f;
    c_->steerHelperLinearVelStrength = 0.0f;
    step();
    c_->SteerHelper();  // markers
    c_->SteerHelper();
    // No yaw yet: the velocity marker stays straight, the steering marker turns 20 degrees.
    EXPECT_NEAR(c_->velocityAngle, 0.0f, 1e-5f);
    EXPECT_NEAR(c_->steeringDirection->localEulerAngles().y, 20.0f, 1e-3f);
    step();
    // 0.1 × (+1) × 20 × (10 / 600) rad/s about the car's up, to the right.
    EXPECT_NEAR(body_->angularVelocity().y, 0.1f * 20.0f * 10.0f / 600.0f, 2e-4f);

    // Steered left: the sign follows.
    body_->setAngularVelocity(glm::vec3(0.0f));
    c_->steeringDirection->setLocalRotation(glm::quat(1, 0, 0, 0));
    c_->velocityDirection->setLocalRotation(glm::quat(1, 0, 0, 0));
    physical_[FL]->setSteerAngle(-20.0f);
    step();
    c_->SteerHelper();
    step();
    EXPECT_NEAR(body_->angularVelocity().y, -0.1f * 20.0f * 10.0f / 600.0f, 2e-4f);
}

TEST_F(AidsCar, SteeringHelperTurnsTheVelocityWithTheHeading) {
    buildLevel(0.5f, 4.0f);
    const glm::vec3 v0 = car_->forward() * 10.0f;
    body_->setVelocity(v0);
    c_->steerHelperAngularVelStrength = 0.0f;
    c_->steerHelperLinearVelStrength = 0.1f;
    c_->SteerHelper();  // markers
    step();
    body_->setVelocity(v0);

    // The car yawed 4 degrees since oldRotation (0): the velocity follows 4 × 0.1 × 0.5.
    c_->SteerHelper();
    EXPECT_NEAR(signedAngle(v0, body_->velocity(), kUp), 0.2f, 1e-3f);
    EXPECT_NEAR(glm::length(body_->velocity()), 10.0f, 1e-3f);
    EXPECT_NEAR(c_->oldRotation, 4.0f, 1e-3f);

    // A jump of 10 degrees or more (here the wrap from 355 to 4) turns nothing.
    body_->setVelocity(v0);
    c_->oldRotation = 355.0f;
    c_->SteerHelper();
    EXPECT_NEAR(signedAngle(v0, body_->velocity(), kUp), 0.0f, 1e-4f);
    EXPECT_NEAR(c_->oldRotation, 4.0f, 1e-3f);
}

TEST_F(AidsCar, SteeringHelperDoesNothingWithAWheelInTheAir) {
    const float h = mountHeight(0.5f);
    build({h, h, kAirborne, h}, 4.0f);
    const glm::vec3 v0 = car_->forward() * 10.0f;
    body_->setVelocity(v0);
    physical_[FL]->setSteerAngle(20.0f);
    c_->steerHelperAngularVelStrength = 1.0f;
    c_->steerHelperLinearVelStrength = 1.0f;
    c_->SteerHelper();  // markers
    step();
    body_->setVelocity(v0);
    c_->SteerHelper();
    EXPECT_NEAR(signedAngle(v0, body_->velocity(), kUp), 0.0f, 1e-5f) << "no velocity turn";
    EXPECT_EQ(c_->oldRotation, 0.0f);
    step();
    EXPECT_NEAR(body_->angularVelocity().y, 0.0f, 1e-6f) << "no yaw torque";
}

}  // namespace
}  // namespace ts
