#pragma once
// VehicleController: the vehicle half of the car controller, the behaviour that simulates one car.
//
// It sits on the car's root object next to the car's RigidBody. It owns the drivetrain state
// (engine speed, clutch, gear, direction), the driver inputs, the driving aids, the boosters, the
// car's sounds and body damage. The wheels are separate VTX_WheelCollider behaviours that read
// this record every physics step. The game composes the controller the car templates name,
// VTX_CarControllerV3 (game/car_controller.h), from this class and its run-and-economy layer;
// everything in the vehicle package reaches a car through this class.
//
// This is the one header that shows the whole vehicle record: the parts it is made of (each in
// vehicle/parts/), then every routine. Each concern keeps its routines in its own source file:
//   car_controller.cpp       creation set-up, enable start, frame and physics-step order, engine
//                            start/stop, destroy, behaviour-type overrides, public operations
//   car_controller_fields.cpp  the field table and the operations callable by name
//   torque_curves.cpp        SetTorqueCurves, CreateWheelColliders
//   engine_clutch.cpp        Engine, Clutch, RevLimiter, the effective inputs
//   gearbox.cpp              GearBox, ChangeGear, GearShiftUp/Down, ReversingSound
//   inputs.cpp               Inputs, effective steering
//   driving_aids.cpp         AntiRollBars, DriftVariables, SteerHelper, TractionHelper, ESPCheck
//   boosters.cpp             Turbo, NOS, Fuel, EngineHeat
//   vehicle_sounds.cpp       SoundsInitialize, EngineSounds, Sounds
//   damage.cpp               collisions, dents, sparks, repair, overturn reset
//
// Properties. C++ has none, so each derived value of the record is a member function named like
// the value; a writable one has a setter named set_<value>:
//   float _gasInput();          reads the effective throttle (may stop an engine whose tank is
//   void set_gasInput(float);   empty); writing stores the raw member gasInput
// and likewise _brakeInput, _boostInput, _fuelInput (read-write), _steerInput and
// _counterSteerInput (read-only), AIController (read-write, the externalController bit),
// VTXSettings, runEngineAtAwake, autoReverse, automaticGear and the settings' clips (read-only).
//
// Units: speeds km/h, angles degrees, times seconds, torques N·m, engine speeds rpm. Positions of
// marker objects (COM) are world positions converted into the car's local frame where used.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/curve.h"
#include "platform/audio/audio_clip.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/physics/physics.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"
#include "vehicle/parts/body.h"
#include "vehicle/parts/boosters.h"
#include "vehicle/parts/clutch.h"
#include "vehicle/parts/damage.h"
#include "vehicle/parts/driving_aids.h"
#include "vehicle/parts/engine.h"
#include "vehicle/parts/engine_sounds.h"
#include "vehicle/parts/gearbox.h"
#include "vehicle/parts/inputs.h"
#include "vehicle/parts/steering.h"
#include "vehicle/parts/wheels.h"
#include "vehicle/step_probe.h"

namespace ts {

class EngineContext;
class VTX_WheelCollider;
class RigidBody;
class Collider;
struct Collision;
class AudioPlayer;
class MeshRenderer;
class Mesh;
struct ParticleEffect;
struct VTX_Settings;
enum class BehaviorType : std::int32_t;

// The record in parts, in the order the car's concerns build on each other. Each part is a
// settings struct (authored in the car template; units and meaning on every member) and a state
// struct (what the routines keep between steps). The field table (car_controller_fields.cpp)
// names members of every part; state members listed there may be authored too and start the
// car from the authored value.
class VehicleController : public Component,
                          public CarBodySettings,
                          public CarBodyState,
                          public WheelSetSettings,
                          public WheelSetState,
                          public CarEngineSettings,
                          public CarEngineState,
                          public ClutchSettings,
                          public ClutchState,
                          public GearboxSettings,
                          public GearboxState,
                          public SteeringSettings,
                          public SteeringState,
                          public DriverInputSettings,
                          public DriverInputState,
                          public DrivingAidSettings,
                          public DrivingAidState,
                          public BoosterSettings,
                          public BoosterState,
                          public EngineSoundSettings,
                          public EngineSoundState,
                          public DamageSettings,
                          public DamageState {
  public:
    // ================================================================ derived values
    // The shared settings; cached in VTXSettingsInstance on first use.
    const VTX_Settings& VTXSettings();
    void markStep(CarStep step) {
        if (stepProbe) stepProbe->mark(step);
    }
    bool AIController() const { return externalController; }
    void set_AIController(bool value) { externalController = value; }
    bool runEngineAtAwake();
    bool autoReverse();
    bool automaticGear();
    std::span<const AudioClipPtr> gearShiftingClips();
    std::span<const AudioClipPtr> crashClips();
    const AudioClipPtr& reversingClip();
    const AudioClipPtr& windClip();
    const AudioClipPtr& brakeClip();
    const AudioClipPtr& NOSClip();
    const AudioClipPtr& turboClip();
    std::span<const AudioClipPtr> blowClip();
    const TemplateRef& contactSparkle();

    // Effective inputs (engine_clutch.cpp). Reading may stop an engine whose tank is empty.
    float _gasInput();
    float _brakeInput();
    float _boostInput();
    float _fuelInput();
    void set_gasInput(float value) { gasInput = value; }
    void set_brakeInput(float value) { brakeInput = value; }
    void set_boostInput(float value) { boostInput = value; }
    void set_fuelInput(float value) { fuelInput = value; }
    // Effective steering and its counter-steering share (inputs.cpp).
    float _steerInput() const;
    float _counterSteerInput() const;

    // ================================================================ engine entry points
    void onCreate() override;                                    // creation set-up
    void onEnable() override;                                    // enable start
    void onFrame() override;                                     // frame routine
    void onPhysicsStep() override;                               // physics-step routine
    void onCollisionBegin(const Collision& collision) override;  // CollisionHandler
    void onDestroy() override;                                   // destroy routine

    // ================================================================ public operations
    void SetCanControl(bool state) { canControl = state; }
    void SetEngine(bool state);  // true: delayed start; false: off at once
    void StartEngine();          // delayed start
    void StartEngine(bool instantStart);
    void KillEngine();
    void KillOrStartEngine();
    // Holds the car in place revving with full throttle (customisation preview).
    void PreviewSmokeParticle(bool state);

    // Engine start and stop.
    void StartEngineNow();          // fuelInput = 1, engineRunning = true
    void StopEngine();              // fuelInput = 0, engineRunning = false
    Sequence StartEngineDelayed();  // start sound, 1 s, engine on, 1 s
    // Enable start: waits for the end of the enabling frame, then announces the car.
    Sequence SpawnAnnouncement();

    // Changes members by the handling preset (creation set-up step 10).
    void ApplyBehaviorType(BehaviorType type);

    // ---- torque curves and wheel set-up (torque_curves.cpp)
    void SetTorqueCurves();
    void CreateWheelColliders();

    // ---- engine and clutch (engine_clutch.cpp)
    // The no-argument steps read the rigid body (velocity, m/s) and the physics step length; the
    // forms with arguments take those readings directly: velocity magnitude and velocity along
    // the car's own forward axis (m/s), physics step (s).
    void Engine();
    void Engine(float velocityMagnitude, float forwardVelocity, float dt);
    void Clutch();
    void Clutch(float dt);
    void RevLimiter();

    // ---- gearbox (gearbox.cpp)
    // The no-argument step reads the car's forward velocity (m/s) and the front-left physics
    // wheel's rotation (rpm, positive forward); the other form takes them directly.
    void GearBox();
    void GearBox(float forwardVelocity, float frontLeftWheelRPM);
    // Speed (km/h) at which the first gear hands over: targetSpeedForGear[0], or for a one-gear
    // car the speed the up-shift rule would give its only gear. Scales the first-gear clutch and
    // the reversing sound.
    float firstGearShiftSpeed() const;
    // A gear change to `gear` (-1 reverse); the caller starts it: start(ChangeGear(g)).
    Sequence ChangeGear(int gear);
    void GearShiftUp();
    void GearShiftDown();
    void ReversingSound();  // end of every gearbox step

    // ---- driver inputs (inputs.cpp)
    void Inputs();

    // ---- driving aids (driving_aids.cpp)
    void AntiRollBars();
    void DriftVariables();
    void SteerHelper();
    void TractionHelper();
    void ESPCheck(float steering);
    // The corner wheels' contacts of the latest physics step, read once by the physics-step
    // routine before the aids and shared by them (only the physics step itself changes a
    // contact); outside it each aid reads the wheels it needs.
    void ReadAidContacts();
    void ForgetAidContacts() { aidContactsRead_ = false; }

    // ---- boosters (boosters.cpp)
    void Turbo();
    void NOS();
    void Fuel();
    void EngineHeat();

    // ---- sounds (vehicle_sounds.cpp)
    void SoundsInitialize();
    void EngineSounds();
    void Sounds();

    // ---- damage, deformation and collisions (damage.cpp)
    void DamageInit();
    void LoadOriginalMeshData();
    void CollisionHandler(const Collision& collision);
    void DeformMesh(Mesh& mesh, std::span<const glm::vec3> originalMesh, const Collision& collision,
                    float cos, SceneObject& meshTransform, const glm::quat& rot);
    void CollisionParticles(const glm::vec3& contactPoint);
    void Damage();
    void OtherVisuals();
    void ResetCar();

    // Field table and operations (car_controller_fields.cpp).
    static void describe(TypeBuilder<VehicleController>& t);

  private:
    struct AidContact {
        const Ref<VTX_WheelCollider>* slot = nullptr;  // the corner member it was read through
        const VTX_WheelCollider* wheel = nullptr;      // that corner's wheel when read
        bool grounded = false;
        WheelHit hit;  // all zero when not grounded
    };
    // The contact of `wheel` (empty: none): this step's read for a corner wheel, else read now.
    const WheelHit& aidContact(const Ref<VTX_WheelCollider>& wheel, bool& grounded) const;
    std::array<AidContact, 4> aidContacts_{};
    bool aidContactsRead_ = false;
    mutable WheelHit aidScratch_;  // a contact read outside the step's set
};

}  // namespace ts
