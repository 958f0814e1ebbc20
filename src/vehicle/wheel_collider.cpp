/*
 * Runs one wheel of a car. At start-up it finds the car above it, the body, the terrain and the
 * skid-mark renderer, and sets up sound, particles and a pivot for the model. In a physics step it
 * turns the car's state into motor torque, steering, brake torque and friction on the
 * PhysicsWheel; in a frame it poses the visible model. The contact kept in hit_ links these parts:
 * groundQuery must refresh it before the torque, brake, friction and skid routines read it. Those
 * routines also expect the car and the physics wheel to have been checked by their caller.
 */
#include "vehicle/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "core/math.h"
#include "core/vecmath.h"
#include "platform/audio/audio_player.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/widgets.h"
#include "vehicle/audio_factory.h"
#include "vehicle/car_wheel_view.h"
#include "vehicle/ground_materials.h"
#include "vehicle/skidmarks.h"
#include "vehicle/vtx_settings.h"

namespace ts {

namespace {

// Rolling speed in the drivetrain's units: wheel rpm × radius (m) / this. The gear tables and
// torque curves are indexed by this value, so it must stay what they were tuned with.
constexpr float kRpmRadiusPerSpeedUnit = 2.9f;
// Fixed wheel colliders weigh the car's mass divided by this.
constexpr float kFixedWheelMassDivisor = 20.0f;
// Skid sound audible from 5 m at full volume out to 50 m.
constexpr float kSkidSoundMinDistance = 5.0f;
constexpr float kSkidSoundMaxDistance = 50.0f;

}  // namespace

using wheelrules::WheelSlot;

// =============================================================================== derived values

PhysicsWheel* VTX_WheelCollider::WheelColliderRef::find() const {
    PhysicsWheel* w = owner_.object().getComponent<PhysicsWheel>();
    owner_._wheelCollider.reset(w);
    return w;
}

const VTX_Settings& VTX_WheelCollider::VTXSettings() {
    return heldRecord<VTX_SettingsStore>(engine(), VTXSettingsInstance);
}

const VTX_GroundMaterials& VTX_WheelCollider::VTXGroundMaterials() {
    return heldRecord<VTX_GroundMaterialsStore>(engine(), VTXGroundMaterialsInstance);
}

std::span<const GroundMaterialFrictions> VTX_WheelCollider::physicsFrictions() {
    return VTXGroundMaterials().frictions;
}

// A wheel knows its place by comparing itself with the car's four references, not by name or
// position. Extra rear wheels therefore come out as Other, as does a wheel without a car.
WheelSlot VTX_WheelCollider::slot() const {
    const CarWheelView& car = carController;
    if (!car) return WheelSlot::Other;
    if (car.wheels().FrontLeftWheelCollider == this) return WheelSlot::FrontLeft;
    if (car.wheels().FrontRightWheelCollider == this) return WheelSlot::FrontRight;
    if (car.wheels().RearLeftWheelCollider == this) return WheelSlot::RearLeft;
    if (car.wheels().RearRightWheelCollider == this) return WheelSlot::RearRight;
    return WheelSlot::Other;
}

// With no physics wheel or no contact, hit_ is reset, so the routines that share it never work
// with the contact of an earlier step.
const WheelHit& VTX_WheelCollider::groundQuery() {
    PhysicsWheel* wheel = wheelCollider.get();
    if (!wheel || !wheel->getGroundHit(hit_)) hit_ = WheelHit{};
    return hit_;
}

// Takes the vertical scale alone as the car's scale, so a car scaled unevenly has its wheel radius
// and speed adjusted by y.
float VTX_WheelCollider::carScale() const {
    const RigidBody* body = rigid.get();
    return body ? body->object().lossyScale().y : 1.0f;
}

glm::vec3 VTX_WheelCollider::carVelocity() const {
    const RigidBody* body = rigid.get();
    return body ? body->velocity() : glm::vec3(0.0f);
}

// Starts from a copy of the curve, so what is not passed in, such as the stiffness, carries over
// unchanged.
FrictionCurve VTX_WheelCollider::SetFrictionCurves(const FrictionCurve& curve, float extremumSlip,
                                                   float extremumValue, float asymptoteSlip,
                                                   float asymptoteValue) {
    FrictionCurve out = curve;
    out.extremumSlip = extremumSlip;
    out.extremumValue = extremumValue;
    out.asymptoteSlip = asymptoteSlip;
    out.asymptoteValue = asymptoteValue;
    return out;
}

// =============================================================================== start-up

void VTX_WheelCollider::onFirstFrame() {
    // The car comes first because the steps below read it. Without one the wheel disables itself
    // and none of its helpers are created.
    carController = CarWheelView::above(object());
    const CarWheelView& car = carController;
    if (!car) {
        engine().log().error(object().name() +
                             " wheel has no VehicleController above it. This "
                             "wheel is disabled");
        setEnabled(false);
        return;
    }
    rigid.reset(car.carObject().getComponent<RigidBody>());
    allWheelColliders.clear();
    for (VTX_WheelCollider* w : car.carObject().getComponentsInChildren<VTX_WheelCollider>(true))
        allWheelColliders.emplace_back(w);

    GetTerrainData();

    const VTX_Settings& settings = VTXSettings();
    if (!settings.dontUseSkidmarks) FindSkidmarks();

    PhysicsWheel* wheel = wheelCollider.get();
    if (wheel) {
        // A body of 1400 kg gives a wheel mass of 70. Without a rigid body, or with the setting
        // off, the wheel keeps the mass it was authored with.
        if (settings.useFixedWheelColliders && rigid)
            wheel->setMass(rigid->mass / kFixedWheelMassDivisor);
        ApplyFrictionPreset(*wheel);
    }

    CreateSkidSound();
    if (!settings.dontUseAnyParticleEffects) CreateWheelParticles();
    CreatePivot();
}

void VTX_WheelCollider::GetTerrainData() {
    // Clearing first means that a scene without physics or terrain ends with an empty map, and
    // GetGroundMaterialIndex then skips the terrain lookup.
    mTerrainData.reset();
    mSplatmapData.clear();
    alphamapWidth = alphamapHeight = 0;
    mNumTextures = 0.0f;
    PhysicsSystem* physics = engine().system<PhysicsSystem>();
    if (!physics) return;
    // Colliders created with the scene attach at the first physics step; this runs before it.
    physics->resolve();
    TerrainCollider* terrain = physics->activeTerrain();
    if (!terrain) return;
    mTerrainData.reset(terrain);
    alphamapWidth = terrain->alphamapWidth;
    alphamapHeight = terrain->alphamapHeight;
    mSplatmapData = terrain->alphamaps;
    // The number of textures is not stored in the terrain data read here but derived from it: a
    // 512 × 512 map with 1,048,576 weights has 4 per cell. The product is formed in 64 bits so a
    // large map cannot overflow, and a map without cells gives 0 instead of a division by zero.
    const std::int64_t cells =
        static_cast<std::int64_t>(alphamapWidth) * static_cast<std::int64_t>(alphamapHeight);
    mNumTextures = cells > 0
                       ? static_cast<float>(static_cast<std::int64_t>(mSplatmapData.size()) / cells)
                       : 0.0f;
}

void VTX_WheelCollider::FindSkidmarks() {
    // The first wheel to start creates the renderer; the others (of every car) find it.
    const std::vector<VTX_Skidmarks*> existing = engine().findComponents<VTX_Skidmarks>(true);
    if (!existing.empty()) {
        skidmarks.reset(existing.front());
        return;
    }
    const TemplateRef& manager = VTXSettings().skidmarksManager;
    SceneObject* made = nullptr;
    if (!manager.empty())
        made =
            engine().instantiate(manager.path, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Covers both an empty template reference and an instantiate call that returned null. A
    // template that holds no VTX_Skidmarks gets one added below, so the reference is set on each
    // of these paths.
    if (!made) made = &engine().createObject("Skidmarks");
    const std::vector<VTX_Skidmarks*> inTemplate =
        made->getComponentsInChildren<VTX_Skidmarks>(true);
    skidmarks.reset(inTemplate.empty() ? &made->addComponent<VTX_Skidmarks>() : inTemplate.front());
}

// Begins with the wheel's own curves, so a behavior without a preset keeps the authored friction.
// The results stay in the two curve members because Frictions changes them further in later
// physics steps and writes them back to the wheel.
void VTX_WheelCollider::ApplyFrictionPreset(PhysicsWheel& wheel) {
    forwardFrictionCurve = wheel.forwardFriction;
    sidewaysFrictionCurve = wheel.sidewaysFriction;

    const BehaviorType type = VTXSettings().behaviorType;
    if (const auto preset = wheelrules::frictionPreset(type)) {
        const auto& f = preset->forward;
        const auto& s = preset->sideways;
        forwardFrictionCurve =
            SetFrictionCurves(forwardFrictionCurve, f.extremumSlip, f.extremumValue,
                              f.asymptoteSlip, f.asymptoteValue);
        sidewaysFrictionCurve =
            SetFrictionCurves(sidewaysFrictionCurve, s.extremumSlip, s.extremumValue,
                              s.asymptoteSlip, s.asymptoteValue);
        // An authored distance that already lies inside the preset's limits is kept; one outside
        // moves to the nearer limit.
        wheel.setForceAppPointDistance(
            clamp(wheel.forceAppPointDistance, preset->forceAppPointMin, preset->forceAppPointMax));
    }

    const CarWheelView& car = carController;
    // The drive type belongs to the car, so one wheel's start-up changes it for the car as a
    // whole, not for itself alone.
    if (type == BehaviorType::Drift && car && car.wheels()._wheelTypeChoise == WheelType::FWD) {
        engine().log().warning(
            "Current behavior mode is ''Drift'', but your vehicle named " + car.carObject().name() +
            " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. Setting it to *RWD* "
            "now. ");
        car.setWheelType(WheelType::RWD);
    }

    wheel.setForwardFriction(forwardFrictionCurve);
    wheel.setSidewaysFriction(sidewaysFrictionCurve);
}

void VTX_WheelCollider::CreateSkidSound() {
    const CarWheelView& car = carController;
    if (!car) return;
    SceneObject& carObject = car.carObject();
    static constexpr std::string_view kSkidName = "Skid Sound AudioSource";
    if (VTXSettings().useSharedAudioSources) {
        // The shared player is found by its path below the car, so container and name must match
        // what NewAudioSource builds. If they differed, the search would fail for each wheel in
        // turn: each would add another player and still end with an empty audioSource.
        const std::string path =
            std::string(VTX_CreateAudioSource::kContainerName) + "/" + std::string(kSkidName);
        SceneObject* shared = carObject.find(path);
        // Nothing else in the car makes the shared player, so the first wheel that wants it
        // creates it (at the car) and the others find it.
        if (!shared) {
            VTX_CreateAudioSource::NewAudioSource(carObject, kSkidName, kSkidSoundMinDistance,
                                                  kSkidSoundMaxDistance, 0.0f, audioClip, true,
                                                  true, false);
            shared = carObject.find(path);
        }
        audioSource.reset(shared ? shared->getComponent<AudioPlayer>() : nullptr);
        return;
    }
    // The player is created through the car object and then moved to the wheel, so the sound
    // starts from the tire and not from the car's origin.
    AudioPlayer& player = VTX_CreateAudioSource::NewAudioSource(
        carObject, kSkidName, kSkidSoundMinDistance, kSkidSoundMaxDistance, 0.0f, audioClip, true,
        true, false);
    player.object().setPosition(object().position());
    audioSource.reset(&player);
}

// Makes one effect for each ground entry that names one, attached to this wheel and switched off.
// Frictions later turns on the one that matches the ground.
void VTX_WheelCollider::CreateWheelParticles() {
    allWheelParticles.clear();
    const auto frictions = physicsFrictions();
    allWheelParticles.reserve(frictions.size());
    const glm::vec3 pos = object().position();
    const glm::quat rot = object().rotation();
    for (const GroundMaterialFrictions& entry : frictions) {
        ParticleEffect* effect = nullptr;
        if (!entry.groundParticles.empty()) {
            if (SceneObject* made = engine().instantiate(entry.groundParticles.path, pos, rot)) {
                auto found = made->getComponentsInChildren<ParticleEffect>(true);
                effect = found.empty() ? nullptr : found.front();
                emission = false;
                if (effect) effect->emission = emission;
                // The parent is set without keeping the world pose, and the local pose is then
                // cleared, so the effect sits exactly on the wheel whatever offset its template
                // had.
                made->setParent(&object(), false);
                made->setLocalPosition(glm::vec3(0.0f));
                made->setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            }
        }
        // An entry without an effect keeps its slot, so effect i still belongs to entry i.
        allWheelParticles.emplace_back(effect);
    }
}

// Puts a new object at the visual centre of the model and makes it the model's parent. WheelAlign
// spins wheelModel about its own origin, so a mesh with its origin off centre would wobble without
// this. wheelModel refers to the pivot afterwards, and a second call would wrap the pivot again.
void VTX_WheelCollider::CreatePivot() {
    SceneObject* model = wheelModel.get();
    if (!model) return;  // the frame routine reports the missing model

    // Centre of everything drawn under the model; the model's own position when nothing is.
    glm::vec3 centre = model->position();
    bool any = false;
    Bounds bounds;
    for (MeshRenderer* r : model->getComponentsInChildren<MeshRenderer>(true)) {
        const Bounds b = r->worldBounds();
        // The first box is taken as it is, so the default-constructed one never counts towards the
        // centre.
        if (!any)
            bounds = b;
        else
            bounds.encapsulate(b);
        any = true;
    }
    if (any) centre = bounds.center;

    SceneObject& pivot = engine().createObject("Pivot_" + model->name());
    pivot.setPositionAndRotation(centre, object().rotation());
    // The pivot must take over the model's parent before the model moves under it; in the reverse
    // order model->parent() would already be the pivot. Both calls keep the world pose, so nothing
    // jumps on screen.
    pivot.setParent(model->parent(), true);
    model->setParent(&pivot, true);
    wheelModel.reset(&pivot);
}

// =============================================================================== physics step

void VTX_WheelCollider::onPhysicsStep() {
    // For a disabled car or a sleeping body the step ends here, and the physics wheel keeps the
    // torques, steering and friction it was last given.
    const CarWheelView& car = carController;
    if (!car || !car.carEnabled() || car.body().isSleeping) return;
    PhysicsWheel* wheel = wheelCollider.get();
    if (!wheel) {
        if (!missingPhysicsWheelLogged_)
            engine().log().error(object().name() + " wheel of the " + car.carObject().name() +
                                 " has no physics wheel. This wheel does nothing");
        missingPhysicsWheelLogged_ = true;
        return;
    }

    // At 580 rpm, a radius of 0.35 and a scale of 1 this gives 203 / 2.9 = 70. It must be set
    // before ApplyMotorTorque, which looks up the torque curve at this value.
    wheelRPMToSpeed = (wheel->rpm() * wheel->radius) / kRpmRadiusPerSpeedUnit * carScale();
    // The contact stays the latest physics step's until the next one: read once, the routines
    // below share it.
    groundQuery();

    const WheelSlot me = slot();
    // An empty result means that this wheel gets no call at all, which differs from a share of 0:
    // its motor torque is then left as it was.
    if (const auto torque =
            wheelrules::driveShare(car.wheels()._wheelTypeChoise, me, car.engine().engineTorque,
                                   car.wheels().biasedWheelTorque))
        ApplyMotorTorque(*torque);
    // Extra rear wheels have no slot of their own, so they are recognized by reference. They
    // receive the full engine torque, not a share of it.
    if (!car.wheels().ExtraRearWheelsCollider.empty() &&
        car.wheels().applyEngineTorqueToExtraRearWheelColliders) {
        for (const Ref<VTX_WheelCollider>& extra : car.wheels().ExtraRearWheelsCollider)
            if (extra == this) ApplyMotorTorque(car.engine().engineTorque);
    }

    if (wheelrules::isFront(me)) ApplySteering();

    // Read once: nothing below changes what the effective brake reads (the anti-lock reads it
    // again for each brake call).
    const float brakePedal = car.brakeInput();
    if (const auto brake = wheelrules::brakeCall(me, car.wheels().brakeTorque,
                                                 car.inputs().handbrakeInput, brakePedal))
        ApplyBrakeTorque(*brake, brakePedal);

    // This runs after the normal brake call because both end in setBrakeTorque, where the later
    // value replaces the earlier one: a stability pulse overrides the pedal for this step instead
    // of adding to it. It passes through the same anti-lock check. A handbrake at or above the
    // takeover value leaves it out.
    if (car.aids().ESP && car.inputs().handbrakeInput < wheelrules::kHandbrakeTakeover) {
        if (const auto pulse = wheelrules::stabilityPulse(
                me, car.wheels().brakeTorque, car.aids().ESPStrength, car.aidState().underSteering,
                car.aidState().overSteering, car.aidState().frontSlip, car.aidState().rearSlip))
            ApplyBrakeTorque(*pulse, brakePedal);
    }

    if (!car.body().isSleeping) {
        // The order matters. Frictions chooses the particles with the totalSlip of the previous
        // step and sets the clip for the current ground; SkidMarks then moves totalSlip on, and
        // Audio uses the new slip with the new clip.
        Frictions(me);
        SkidMarks();
        Audio();
    }
}

// True when drive must be cut, either because the car is above its top speed or because the engine
// is off. It reads the car without a check, so the wheel must have one.
bool VTX_WheelCollider::OverTorque() {
    const CarWheelView& car = carController;
    return car.engineState().speed > car.engine().maxspeed || !car.engineState().engineRunning;
}

// Scales the given torque by traction control, clutch, boost, gas and the curve of the current
// gear. With a torque of 300, clutch 0.2, boost 1, gas 0.5, a curve value of 0.9 and direction 1,
// the wheel gets 300 × 0.8 × 1 × 0.5 × 0.9 = 108.
void VTX_WheelCollider::ApplyMotorTorque(float torque) {
    const CarWheelView& car = carController;
    PhysicsWheel& wheel = *wheelCollider;
    if (car.aids().TCS) {
        const WheelHit& hit = hit_;
        const auto tc =
            wheelrules::tractionControl(torque, wheel.rpm(), hit.forwardSlip, startSlipValue,
                                        car.aids().TCSStrength, car.engine().engineTorque);
        car.setTCSAct(tc.active);
        torque = tc.torque;
    }
    // The cut sets the torque to 0 and carries on, because returning here would leave the last
    // torque acting on the wheel.
    if (OverTorque()) torque = 0.0f;

    // A gear without a curve (tables not built yet) gives no drive rather than a bad read.
    float curve = 0.0f;
    // A negative gear would become a huge index in this cast, which is why the signed value is
    // tested as well before the table is read.
    const auto gear = static_cast<std::size_t>(car.gearbox().currentGear);
    if (car.gearbox().currentGear >= 0 && gear < car.gearTables().engineTorqueCurve.size())
        curve = car.gearTables().engineTorqueCurve[gear].evaluate(
            wheelRPMToSpeed * static_cast<float>(car.gearbox().direction));
    // The direction enters twice. In the curve lookup it makes the speed of a reversing wheel
    // positive again, and here it gives the torque its sign: with direction -1 the 108 of the
    // forward case becomes -108.
    wheel.setMotorTorque(torque * (1.0f - car.clutch().clutchInput) * car.boostInput() *
                         car.gasInput() * curve * static_cast<float>(car.gearbox().direction));
}

void VTX_WheelCollider::ApplySteering() {
    // Public, so it may be called before the wheel has started or on a wheel without its
    // physics wheel; then there is nothing to steer.
    if (!carController || !wheelCollider) return;
    const CarWheelView& car = carController;
    // With a steerAngle of 40, an input of 0.5 gives 20 and an input of 1.2 is held at 40.
    // steerAngle must not be negative, or the lower limit would lie above the upper one.
    wheelCollider->setSteerAngle(clamp(car.steering().steerAngle * car.steerInput(),
                                       -car.steering().steerAngle, car.steering().steerAngle));
}

// Sets the brake torque, or 0 while the anti-lock releases the wheel. With the handbrake above the
// limit the anti-lock is passed over: the torque goes through unchanged and the car's ABS flag
// keeps its last value.
void VTX_WheelCollider::ApplyBrakeTorque(float brake, float brakePedal) {
    const CarWheelView& car = carController;
    if (car.aids().ABS && car.inputs().handbrakeInput <= wheelrules::kAbsHandbrakeLimit) {
        const WheelHit& hit = hit_;
        if (wheelrules::absReleases(hit.forwardSlip, clamp01(brakePedal),
                                    car.aids().ABSThreshold)) {
            car.setABSAct(true);
            brake = 0.0f;
        } else {
            car.setABSAct(false);
        }
    }
    wheelCollider->setBrakeTorque(brake);
}

void VTX_WheelCollider::Frictions(WheelSlot me) {
    const auto frictions = physicsFrictions();
    if (frictions.empty()) return;  // the store always holds entry 0; a hand-set table may not
    const std::int32_t index = GetGroundMaterialIndex();
    // The index may be a terrain texture number, which can exceed the friction table; entry 0 then
    // supplies the friction. The particle loop below compares with the index itself, so in that
    // case no effect is switched on.
    const GroundMaterialFrictions& entry =
        frictions[static_cast<std::size_t>(index) < frictions.size() ? index : 0];

    const CarWheelView& car = carController;
    // Beyond the handbrake threshold the rear wheels swap the neutral factor 1 for the handbrake
    // grip factor. Front and extra wheels stay at 1.
    const float h =
        (wheelrules::isRear(me) && car.inputs().handbrakeInput > wheelrules::kHandbrakeGripCutFrom)
            ? wheelrules::kHandbrakeRearSidewaysGrip
            : 1.0f;
    // Only the stiffness comes from the ground. The slip points and values of the curves stay as
    // the preset, the authored wheel or Drift set them.
    forwardFrictionCurve.stiffness = entry.forwardStiffness;
    sidewaysFrictionCurve.stiffness = h * entry.sidewaysStiffness * tractionHelpedSidewaysStiffness;

    // Must come before the curves are handed to the wheel, since it changes the members and not
    // the wheel itself.
    if (VTXSettings().behaviorType == BehaviorType::Drift) Drift();

    PhysicsWheel& wheel = *wheelCollider;
    wheel.setForwardFriction(forwardFrictionCurve);
    wheel.setSidewaysFriction(sidewaysFrictionCurve);
    wheel.setDampingRate(entry.damp);
    if (audioClip != entry.groundSound) audioClip = entry.groundSound;

    if (!VTXSettings().dontUseAnyParticleEffects) {
        // Every effect is written in each pass, so the one for the ground just left goes off as
        // the new one comes on.
        for (std::size_t k = 0; k < allWheelParticles.size(); ++k)
            if (ParticleEffect* effect = allWheelParticles[k].get())
                effect->emission = totalSlip > entry.slip && k == static_cast<std::size_t>(index);
    }
}

void VTX_WheelCollider::Drift() {
    const WheelHit& hit = hit_;
    // The velocity is turned into the wheel's own axes, so x is the sideways part whichever way
    // the car faces.
    const glm::vec3 v = object().inverseTransformDirection(carVelocity());
    const float s = v.x * v.x / 10.0f + std::abs(hit.forwardSlip * hit.forwardSlip) * 0.5f;

    if (wheelrules::isFront(slot())) {
        forwardFrictionCurve.extremumValue = clamp(1.0f - s, 0.1f, maxForwardStiffness);
        forwardFrictionCurve.asymptoteValue = clamp(0.75f - 0.5f * s, 0.1f, minForwardStiffness);
    } else {
        // s is never negative, so 1 - s is at most 1 and 0.75 - 0.5 s at most 0.75. Away from the
        // front wheels both forward values therefore rest on their lower limits, 1.0 and 1.2,
        // provided the upper limits are not below those.
        forwardFrictionCurve.extremumValue = clamp(1.0f - s, 1.0f, maxForwardStiffness);
        forwardFrictionCurve.asymptoteValue = clamp(0.75f - 0.5f * s, 1.2f, minForwardStiffness);
    }
    sidewaysFrictionCurve.extremumValue = clamp(1.0f - s, 0.5f, maxSidewaysStiffness);
    sidewaysFrictionCurve.asymptoteValue = clamp(0.75f - 0.5f * s, 0.5f, minSidewaysStiffness);
}

void VTX_WheelCollider::SkidMarks() {
    const WheelHit& hit = hit_;
    wheelSlipAmountForward = std::abs(hit.forwardSlip);
    wheelSlipAmountSideways = std::abs(hit.sidewaysSlip);
    // Smooths the slip over time: with a step of 0.02 s it covers 6 % of the gap, so a jump from 0
    // to 1 gives 0.06 after one step. It stands before the renderer check because Frictions and
    // Audio need totalSlip even when no marks are drawn.
    totalSlip = lerpClamped(totalSlip, wheelSlipAmountSideways + wheelSlipAmountForward,
                            engine().time().fixedDeltaTime * 3.0f);

    VTX_Skidmarks* marks = skidmarks.get();
    if (!marks) return;
    // The unsmoothed slip decides whether there is a mark, so marks begin and end at once; the
    // smoothed totalSlip is passed on as its strength.
    if (wheelSlipAmountForward + wheelSlipAmountSideways > startSlipValue) {
        const glm::vec3 velocity = carVelocity();
        // The mark is placed ahead of the contact by two frames of travel: at 20 m/s and a frame
        // time of 0.02 s that is 0.8 m.
        const glm::vec3 point = hit.point + 2.0f * velocity * engine().time().deltaTime();
        if (glm::length(velocity) > 1.0f)
            lastSkidmark = marks->AddSkidMark(point, hit.normal, totalSlip, lastSkidmark);
        else
            lastSkidmark = -1;
    } else {
        // Forgets the index of the last mark, so the next skid is not handed the old one to
        // continue from.
        lastSkidmark = -1;
    }
}

bool VTX_WheelCollider::isSkidding() {
    for (const Ref<VTX_WheelCollider>& w : allWheelColliders)
        if (w && w->totalSlip > startSlipValue) return true;
    return false;
}

void VTX_WheelCollider::Audio() {
    AudioPlayer* player = audioSource.get();
    if (!player) return;  // no skid player (it was removed with its object)
    if (VTXSettings().useSharedAudioSources && isSkidding()) return;

    if (totalSlip > startSlipValue) {
        // Frictions may have changed the clip with the ground, so the player is brought up to date
        // before it is started.
        if (player->clip != audioClip) player->clip = audioClip;
        if (!player->isPlaying()) player->play();
        // Above 1 m/s the slip sets the volume, and the volume lowers the pitch: a totalSlip of
        // 0.5 gives volume 0.5 and pitch 0.9. Below that speed the player goes on running at
        // volume 0.
        if (glm::length(carVelocity()) > 1.0f) {
            player->volume = lerpClamped(0.0f, 1.0f, totalSlip);
            player->pitch = lerpClamped(1.0f, 0.8f, player->volume);
        } else {
            player->volume = 0.0f;
        }
    } else {
        player->volume = 0.0f;
        if (player->volume <= 0.05f && player->isPlaying()) player->stop();
    }
}

// Finds the friction entry for the ground under the wheel, first by material name and then, for
// the terrain, by the texture painted there. Entry 0 is the fallback, also for a contact point of
// exactly zero, which is treated as no contact.
std::int32_t VTX_WheelCollider::GetGroundMaterialIndex() {
    const WheelHit& hit = hit_;
    if (hit.point == glm::vec3(0.0f)) return 0;

    if (!VTXGroundMaterialsInstance) VTXGroundMaterials();  // holds the table
    const VTX_GroundMaterials& table = *VTXGroundMaterialsInstance;
    // The material the collider was authored with. The physics world resolves a name it was
    // never told about to its default material, but the surface is still the one the scene
    // names, so the authored name decides; a collider without one uses what the world gave it.
    std::string_view touched;
    if (hit.collider && !hit.collider->material.empty())
        touched = hit.collider->material;
    else if (hit.material)
        touched = hit.material->name;
    const std::optional<std::int32_t> entry =
        surfaceLookup_.find(VTXGroundMaterialsInstance, touched);
    const bool matched = entry.has_value();
    std::int32_t index = entry.value_or(0);

    // The painted texture counts only when the name has no entry of its own. If the terrain's
    // material were listed in the table, that entry would win and the map would never be read.
    if (!matched && table.useTerrainSplatMapForGroundFrictions && !touched.empty() &&
        touched == table.terrainPhysicMaterial && mTerrainData) {
        const glm::vec3 p = ConvertToSplatMapCoordinate(object().position());
        const auto z = static_cast<std::int64_t>(p.z);
        const auto x = static_cast<std::int64_t>(p.x);
        const auto textures = static_cast<std::int64_t>(mNumTextures);
        // Off the map (a wheel beyond the terrain's edge) leaves the index as it is.
        if (z >= 0 && z < alphamapHeight && x >= 0 && x < alphamapWidth) {
            // The weights run row by row, with all textures of a cell side by side: at width 512
            // with 4 textures, cell x = 3, z = 2 starts at (2 × 512 + 3) × 4 = 4108. A texture
            // number becomes the table index directly, so the first friction entries must follow
            // the terrain's texture order.
            const std::size_t base = static_cast<std::size_t>((z * alphamapWidth + x) * textures);
            for (std::int64_t t = 0; t < textures; ++t)
                if (mSplatmapData[base + static_cast<std::size_t>(t)] > 0.0f)
                    index = static_cast<std::int32_t>(t);
        }
    }
    return index;
}

// Converts a world position to map cells, measured from the terrain's corner. With the corner at x
// = -100, a size of 200 and a width of 512, a wheel at x = 0 lands on 256. The result is not
// limited to the map, so the caller must check it before indexing.
glm::vec3 VTX_WheelCollider::ConvertToSplatMapCoordinate(const glm::vec3& playerPos) const {
    const TerrainCollider* terrain = mTerrainData.get();
    if (!terrain) return glm::vec3(0.0f);
    const glm::vec3 corner = terrain->object().position();
    const glm::vec3 size = terrain->size;
    return glm::vec3((playerPos.x - corner.x) / size.x * static_cast<float>(alphamapWidth), 0.0f,
                     (playerPos.z - corner.z) / size.z * static_cast<float>(alphamapHeight));
}

// =============================================================================== frame

void VTX_WheelCollider::onFrame() {
    WheelAlign();
}

// Poses the model from the physics wheel: height from the suspension, then spin and steer. Spin
// adds rpm × 6 degrees per second, as one turn per minute is 360 / 60, so 60 rpm turns the model
// by 6 degrees in a frame of 1/60 s.
void VTX_WheelCollider::WheelAlign() {
    SceneObject* model = wheelModel.get();
    if (!model) {
        const CarWheelView& car = carController;
        const std::string carName = car ? car.carObject().name() : object().root().name();
        engine().log().error(object().name() + " wheel of the " + carName +
                             " is missing wheel model. This wheel is disabled");
        setEnabled(false);
        return;
    }
    PhysicsWheel* wheel = wheelCollider.get();
    if (!wheel) return;

    const float dt = engine().time().deltaTime();
    // Up first: it brings the whole world transform up to date, position included.
    const glm::vec3 up = object().up();
    const glm::vec3 position = object().position();
    const float travel = wheel->suspensionDistance;

    // This overwrites the hit_ that the physics step uses, which is why that step queries the
    // ground again for itself.
    const WheelHit& hit = groundQuery();
    float c = travel;
    // On the ground c is the used share of the suspension travel. With travel 0.2, radius 0.35 and
    // the ground 0.45 below the wheel object, it is 1 - 0.1 / 0.2 = 0.5. The travel must not be 0,
    // since it divides here.
    if (wheel->isGrounded())
        c = 1.0f - ((glm::dot(position - hit.point, up) - wheel->radius * carScale()) / travel);
    // Eases towards the new value: a frame of 0.01 s covers half the gap, and one of 0.02 s or
    // longer covers all of it without overshooting.
    compression = lerpClamped(compression, c, dt * 50.0f);

    // Compression 1 puts the model at the wheel object and 0 puts it a full travel below; 0.5 with
    // a travel of 0.2 lowers it by 0.1.
    model->setPosition(position + up * ((compression - 1.0f) * travel));

    // Kept within one turn so a long run does not eat the float's precision.
    wheelRotation = wrapTurn(wheelRotation + wheel->rpm() * 6.0f * dt);
    const glm::quat wheelRot = object().rotation();
    // quatFromEuler(spin, steer, wheelRot.z) with the steer turn kept between frames: yaw, then
    // pitch, then roll, multiplied in that order.
    model->setRotation(wheelRot *
                       (steerTurn_(wheel->steerAngle()) * turnAboutUnitAxis(wheelRotation, kRight) *
                        turnAboutUnitAxis(wheelRot.z, kForward)));

    // Camber tilts the wheel object itself about its forward axis, outwards on both sides.
    const float side = object().localPosition().x > 0.0f ? camber : -camber;
    // Replaces the whole local rotation, so a turn set on this object elsewhere lasts only until
    // the next frame. With camber -3, a wheel at local x = 0.8 gets -3 and one at -0.8 gets 3.
    object().setLocalRotation(camberTurn_(side));
}

// =============================================================================== fields

void VTX_WheelCollider::describe(TypeBuilder<VTX_WheelCollider>& t) {
    // Once CreatePivot has run for a wheel with a model, the wheelModel field refers to the pivot
    // and no longer to the authored model.
    t.field("wheelModel", &VTX_WheelCollider::wheelModel)
        .field("camber", &VTX_WheelCollider::camber, FieldRange{-45, 45})
        .field("compression", &VTX_WheelCollider::compression);
}

}  // namespace ts
