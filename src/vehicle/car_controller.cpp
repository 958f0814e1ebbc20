// The controller's spine: creation set-up, enable start, the frame and physics-step order,
// engine start and stop, the destroy routine and the handling presets. The game layer's steps of
// the creation set-up and the frame routine (the first and the last) are the composed
// controller's (game/car_controller.cpp).
#include "vehicle/car_controller.h"
#include "platform/physics/physics.h"

#include <cmath>

#include "core/math.h"
#include "platform/audio/audio_player.h"
#include "platform/engine.h"
#include "vehicle/audio_factory.h"
#include "vehicle/camera_rig.h"
#include "vehicle/chassis_lean.h"
#include "vehicle/vehicle_events.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// The origin of `marker` in `frame`'s local space. Composed from the local transforms between
// them, so an unmoved marker gives the same point every step: the round trip through world space
// wobbles in the last bits as the car moves, and the body would rebuild its mass properties for
// nothing. A marker outside `frame`'s children goes through world space.
glm::vec3 pointInFrameOf(const SceneObject& marker, const SceneObject& frame) {
    glm::vec3 p(0.0f);
    for (const SceneObject* o = &marker; o; o = o->parent()) {
        if (o == &frame) return p;
        p = o->localRotation() * (o->localScale() * p) + o->localPosition();
    }
    return frame.inverseTransformPoint(marker.position());
}

}  // namespace

// ------------------------------------------------------------------ derived values

const VTX_Settings& VehicleController::VTXSettings() {
    return heldRecord<VTX_SettingsStore>(engine(), VTXSettingsInstance);
}

bool VehicleController::runEngineAtAwake() {
    return VTXSettings().runEngineAtAwake;
}
bool VehicleController::autoReverse() {
    return VTXSettings().autoReverse;
}
bool VehicleController::automaticGear() {
    return VTXSettings().useAutomaticGear;
}
std::span<const AudioClipPtr> VehicleController::gearShiftingClips() {
    return VTXSettings().gearShiftingClips;
}
std::span<const AudioClipPtr> VehicleController::crashClips() {
    return VTXSettings().crashClips;
}
const AudioClipPtr& VehicleController::reversingClip() {
    return VTXSettings().reversingClip;
}
const AudioClipPtr& VehicleController::windClip() {
    return VTXSettings().windClip;
}
const AudioClipPtr& VehicleController::brakeClip() {
    return VTXSettings().brakeClip;
}
const AudioClipPtr& VehicleController::NOSClip() {
    return VTXSettings().NOSClip;
}
const AudioClipPtr& VehicleController::turboClip() {
    return VTXSettings().turboClip;
}
std::span<const AudioClipPtr> VehicleController::blowClip() {
    return VTXSettings().blowoutClip;
}
const TemplateRef& VehicleController::contactSparkle() {
    return VTXSettings().contactParticles;
}

// ------------------------------------------------------------------ creation set-up

void VehicleController::onCreate() {
    const VTX_Settings& settings = VTXSettings();

    // Global on purpose: the settings decide the physics rate of the whole game.
    if (settings.overrideFixedTimeStep) engine().setFixedDeltaTime(settings.fixedTimeStep);

    rigid.reset(object().getComponent<RigidBody>());
    if (rigid) rigid->setMaxAngularVelocity(settings.maxAngularVelocity);

    allWheelColliders.clear();
    for (VTX_WheelCollider* w : object().getComponentsInChildren<VTX_WheelCollider>(true))
        allWheelColliders.emplace_back(w);
    if (FrontLeftWheelCollider) FrontLeftWheelCollider->wheelModel = FrontLeftWheelTransform;
    if (FrontRightWheelCollider) FrontRightWheelCollider->wheelModel = FrontRightWheelTransform;
    if (RearLeftWheelCollider) RearLeftWheelCollider->wheelModel = RearLeftWheelTransform;
    if (RearRightWheelCollider) RearRightWheelCollider->wheelModel = RearRightWheelTransform;
    for (std::size_t i = 0; i < ExtraRearWheelsCollider.size(); ++i) {
        if (!ExtraRearWheelsCollider[i]) continue;
        ExtraRearWheelsCollider[i]->wheelModel =
            i < ExtraRearWheelsTransform.size() ? ExtraRearWheelsTransform[i] : nullptr;
    }

    orgSteerAngle = steerAngle;

    // A child at the car's own placement (local placement zero, not a world placement kept).
    allContactParticles.reset(&engine().createObject("All Contact Particles", &object()));

    SetTorqueCurves();
    SoundsInitialize();
    if (useDamage) DamageInit();

    if (settings.runEngineAtAwake || externalController) {
        engineRunning = true;
        fuelInput = 1.0f;
    }

    if (chassis && !chassis->getComponent<VTX_ChassisLean>())
        chassis->addComponent<VTX_ChassisLean>();

    ApplyBehaviorType(settings.behaviorType);
}

void VehicleController::ApplyBehaviorType(BehaviorType type) {
    const auto atLeast = [](float& v, float lo) {
        if (v < lo) v = lo;
    };
    const auto clampTo = [](float& v, float lo, float hi) { v = clamp(v, lo, hi); };
    switch (type) {
        case BehaviorType::Simulator:
            atLeast(antiRollFrontHorizontal, 1000.0f);
            atLeast(antiRollRearHorizontal, 1000.0f);
            break;
        case BehaviorType::Racing:
            steeringHelper = tractionHelper = true;
            clampTo(steerHelperLinearVelStrength, 0.25f, 1.0f);
            clampTo(steerHelperAngularVelStrength, 0.25f, 1.0f);
            clampTo(tractionHelperStrength, 0.25f, 1.0f);
            atLeast(antiRollFrontHorizontal, 10000.0f);
            atLeast(antiRollRearHorizontal, 10000.0f);
            break;
        case BehaviorType::SemiArcade:
            ABS = TCS = ESP = false;
            steeringHelper = tractionHelper = true;
            clampTo(steerHelperLinearVelStrength, 0.5f, 1.0f);
            steerHelperAngularVelStrength = 1.0f;
            clampTo(tractionHelperStrength, 0.25f, 1.0f);
            atLeast(antiRollFrontHorizontal, 10000.0f);
            atLeast(antiRollRearHorizontal, 10000.0f);
            clampTo(gearShiftingDelay, 0.0f, 0.1f);
            break;
        case BehaviorType::Drift:
            ABS = TCS = ESP = false;
            steeringHelper = tractionHelper = true;
            steerHelperLinearVelStrength = 0.0f;
            steerHelperAngularVelStrength = 0.05f;
            tractionHelperStrength = 0.05f;
            clampTo(highspeedsteerAngle, 40.0f, 50.0f);
            clampTo(highspeedsteerAngleAtspeed, 100.0f, maxspeed);
            atLeast(engineTorque, 2000.0f);
            atLeast(antiRollFrontHorizontal, 1000.0f);
            atLeast(antiRollRearHorizontal, 1000.0f);
            clampTo(gearShiftingDelay, 0.0f, 0.15f);
            if (rigid) {
                float drag = rigid->angularDrag;
                clampTo(drag, 0.5f, 1.0f);
                rigid->setAngularDrag(drag);
            }
            break;
        case BehaviorType::Fun:
            ABS = TCS = ESP = false;
            steeringHelper = tractionHelper = true;
            clampTo(steerHelperLinearVelStrength, 0.5f, 1.0f);
            steerHelperAngularVelStrength = 1.0f;
            clampTo(highspeedsteerAngle, 30.0f, 50.0f);
            clampTo(highspeedsteerAngleAtspeed, 100.0f, maxspeed);
            atLeast(antiRollFrontHorizontal, 20000.0f);
            atLeast(antiRollRearHorizontal, 20000.0f);
            clampTo(gearShiftingDelay, 0.0f, 0.1f);
            break;
        case BehaviorType::Custom:
        default:
            break;
    }
}

// ------------------------------------------------------------------ enable start

void VehicleController::onEnable() {
    start(SpawnAnnouncement());
    currentGear = 0;
    changingGear = false;
}

Sequence VehicleController::SpawnAnnouncement() {
    // The AI driver sets externalController on its first frame, which runs before the end of
    // the enabling frame: so only AI-driven cars announce themselves.
    co_await endOfFrame();
    VehicleEvents& events = vehicleEvents(engine());
    if (externalController && events.OnVTXPlayerSpawned.hasListeners())
        events.OnVTXPlayerSpawned.raise(*this);
}

// ------------------------------------------------------------------ frame routine

void VehicleController::onFrame() {
    if (canControl) {
        if (!externalController) Inputs();
    } else if (externalController) {
        boostInput = 1.0f;
    } else {
        gasInput = 0.0f;
        brakeInput = 0.0f;
        handbrakeInput = 1.0f;
    }

    if (repaired) repairNow = false;

    Sounds();
    ResetCar();
    if (useDamage) Damage();
    OtherVisuals();

    const float dt = engine().time().frameDeltaTime;
    indicatorTimer += dt;

    const float gas = _gasInput();
    if (gas >= 0.1f)
        launched += gas * dt;
    else
        launched -= dt;
    launched = clamp01(launched);
}

// ------------------------------------------------------------------ physics-step routine

void VehicleController::onPhysicsStep() {
    // Rest test, in this order and stopping at the first failure: reading _gasInput may stop an
    // engine whose tank is empty, so it must not be read when the car is moving.
    RigidBody* body = rigid.get();
    markStep(CarStep::RestTest);
    isSleeping = body && glm::length(body->velocity()) < 0.01f &&
                 std::fabs(_steerInput()) < 0.01f && std::fabs(_gasInput()) < 0.01f &&
                 glm::length(body->angularVelocity()) < 0.01f;

    SetTorqueCurves();
    Engine();
    EngineSounds();
    if (canControl) {
        GearBox();
        Clutch();
    }
    ReadAidContacts();
    AntiRollBars();
    DriftVariables();
    RevLimiter();
    Turbo();
    NOS();
    if (useFuelConsumption) Fuel();
    if (useEngineHeat) EngineHeat();
    if (steeringHelper) SteerHelper();
    if (tractionHelper) TractionHelper();
    if (ESP) ESPCheck(FrontLeftWheelCollider ? physicsSteerAngle(*FrontLeftWheelCollider) : 0.0f);
    ForgetAidContacts();

    if (body && VTXSettings().behaviorType == BehaviorType::Drift && RearLeftWheelCollider &&
        physicsGrounded(*RearLeftWheelCollider)) {
        // The raw steer input: counter-steering must not feed the drift.
        markStep(CarStep::DriftTorque);
        const float torque = steerInput * _gasInput() * static_cast<float>(direction);
        body->addRelativeTorque(glm::vec3(0.0f, torque, 0.0f), ForceMode::Acceleration);
    }

    if (body && COM) {
        markStep(CarStep::CenterOfMass);
        body->setCenterOfMass(pointInFrameOf(*COM, object()));
    }
}

// ------------------------------------------------------------------ engine start and stop

void VehicleController::StartEngineNow() {
    fuelInput = 1.0f;
    engineRunning = true;
}

void VehicleController::StopEngine() {
    fuelInput = 0.0f;
    engineRunning = false;
}

Sequence VehicleController::StartEngineDelayed() {
    engineRunning = false;
    engineStartSound.reset(
        &VTX_CreateAudioSource::NewAudioSource(object(), "Engine Start AudioSource", 5.0f, 10.0f,
                                               1.0f, engineStartClip, false, true, true));
    co_await wait(1.0f);
    // Nothing cancels a pending start: a stop during the first second is undone here.
    engineRunning = true;
    fuelInput = 1.0f;
    co_await wait(1.0f);
}

void VehicleController::SetEngine(bool state) {
    if (state)
        start(StartEngineDelayed());
    else
        StopEngine();
}

void VehicleController::StartEngine() {
    start(StartEngineDelayed());
}

void VehicleController::StartEngine(bool instantStart) {
    if (instantStart)
        StartEngineNow();
    else
        start(StartEngineDelayed());
}

void VehicleController::KillEngine() {
    StopEngine();
}

void VehicleController::KillOrStartEngine() {
    if (engineRunning)
        StopEngine();
    else
        start(StartEngineDelayed());
}

void VehicleController::PreviewSmokeParticle(bool state) {
    canControl = state;
    permanentGas = state;
    if (rigid) rigid->setKinematic(state);
}

// ------------------------------------------------------------------ collisions

void VehicleController::onCollisionBegin(const Collision& collision) {
    CollisionHandler(collision);
}

// ------------------------------------------------------------------ destroy routine

void VehicleController::onDestroy() {
    VehicleEvents& events = vehicleEvents(engine());
    if (events.OnVTXPlayerDestroyed.hasListeners()) events.OnVTXPlayerDestroyed.raise(*this);

    if (canControl) {
        // The camera stays in the scene when the car it rides on goes.
        if (auto rigs = object().getComponentsInChildren<VTX_CameraRig>(true); !rigs.empty())
            rigs.front()->object().setParent(nullptr, true);
    }
}

}  // namespace ts
