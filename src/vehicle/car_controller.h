#pragma once
// VTX_CarControllerV3: the behaviour that simulates one car.
//
// It sits on the car's root object next to the car's RigidBody. It owns the drivetrain state
// (engine speed, clutch, gear, direction), the driver inputs, the driving aids, the boosters, the
// car's sounds and body damage, and the run-and-economy layer of the player's car. The wheels are
// separate VTX_WheelCollider behaviours that read this record every physics step.
//
// This is the one header for the whole record. Each concern keeps its routines in its own source
// file:
//   car_controller.cpp   creation set-up, enable start, frame and physics-step order, engine
//                        start/stop, destroy, behaviour-type overrides, public operations
//   torque_curves.cpp    SetTorqueCurves, CreateWheelColliders
//   engine_clutch.cpp    Engine, Clutch, RevLimiter, the effective inputs
//   gearbox.cpp          GearBox, ChangeGear, GearShiftUp/Down, ReversingSound
//   inputs.cpp           Inputs, effective steering
//   later_parts.cpp      driving aids, boosters, sounds, damage and the game layer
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
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"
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

enum class SteeringWheelRotateAround : std::int32_t { XAxis = 0, YAxis = 1, ZAxis = 2 };
std::span<const std::string_view> enumNames(SteeringWheelRotateAround);

// Which wheels are driven (and whose speed feeds the engine).
enum class WheelType : std::int32_t { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
std::span<const std::string_view> enumNames(WheelType);

// How many engine sound layers the car uses.
enum class AudioType : std::int32_t { OneSource = 0, TwoSource = 1, ThreeSource = 2, Off = 3 };
std::span<const std::string_view> enumNames(AudioType);

enum class IndicatorsOn : std::int32_t { Off = 0, Right = 1, Left = 2, All = 3 };
std::span<const std::string_view> enumNames(IndicatorsOn);

// Result of a rewarded video, as the ad service hands it to a result handler.
enum class AdShowResult : std::int32_t { Finished = 0, Skipped = 1, Failed = 2 };

class VTX_CarControllerV3 : public Component {
  public:
    // Undamaged vertex positions (mesh-local, metres) of one deformable body mesh.
    struct originalMeshVerts {
        std::vector<glm::vec3> meshVerts;
    };

    // ---------------------------------------------------------------- physics body and flags
    std::shared_ptr<const VTX_Settings> VTXSettingsInstance;  // internal; filled on first use
    Ref<RigidBody> rigid;               // internal; the car's own rigid body, found at creation
    bool isSleeping = false;            // internal; at rest with no input (wheels skip their step)
    bool externalController = false;    // another component (the AI driver) feeds the inputs
    CarStepProbe* stepProbe = nullptr;  // internal; tests attach one to see the step order

    // ---------------------------------------------------------------- wheels
    Ref<SceneObject> FrontLeftWheelTransform;  // visible wheel models
    Ref<SceneObject> FrontRightWheelTransform;
    Ref<SceneObject> RearLeftWheelTransform;
    Ref<SceneObject> RearRightWheelTransform;
    Ref<VTX_WheelCollider> FrontLeftWheelCollider;  // wheel components
    Ref<VTX_WheelCollider> FrontRightWheelCollider;
    Ref<VTX_WheelCollider> RearLeftWheelCollider;
    Ref<VTX_WheelCollider> RearRightWheelCollider;
    std::vector<Ref<VTX_WheelCollider>> allWheelColliders;  // internal; hierarchy order
    std::vector<Ref<SceneObject>> ExtraRearWheelsTransform;
    std::vector<Ref<VTX_WheelCollider>> ExtraRearWheelsCollider;  // same order as the models
    bool applyEngineTorqueToExtraRearWheelColliders = true;
    Ref<SceneObject> SteeringWheel;                         // optional interior model
    glm::quat orgSteeringWheelRot{0.0f, 0.0f, 0.0f, 0.0f};  // internal; all zero until captured
    SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::XAxis;
    float steeringWheelAngleMultiplier = 3.0f;
    WheelType _wheelTypeChoise = WheelType::RWD;
    float biasedWheelTorque = 100.0f;  // front/rear split for BIASED
    Ref<SceneObject> COM;              // centre-of-mass marker

    // ---------------------------------------------------------------- drivetrain and handling
    bool canControl = true;
    bool engineRunning = false;
    bool semiAutomaticGear = false;  // internal; only the on-screen gear selector sets it
    bool canGoReverseNow = false;    // internal
    std::vector<KeyedCurve> engineTorqueCurve;  // per gear: torque multiplier over km/h
    std::vector<float> targetSpeedForGear;      // km/h, totalGears - 1 up-shift speeds
    std::vector<float> maxSpeedForGear;         // km/h, totalGears entries
    float engineTorque = 2000.0f;
    float brakeTorque = 2000.0f;
    float minEngineRPM = 1000.0f;
    float maxEngineRPM = 7000.0f;
    float engineInertia = 1.0f;  // target rpm moves by at most engineInertia × 100 per step
    bool useRevLimiter = true;
    bool useExhaustFlame = true;
    bool useClutchMarginAtFirstGear = true;
    bool steerAngleSensitivityAdjuster = false;
    float steerAngle = 40.0f;
    float highspeedsteerAngle = 15.0f;
    float highspeedsteerAngleAtspeed = 100.0f;
    float antiRollFrontHorizontal = 5000.0f;
    float antiRollRearHorizontal = 5000.0f;
    float antiRollVertical = 0.0f;
    float smalltorque = 60.0f;
    float orgtorque = 0.0f;
    float downForce = 25.0f;
    float speed = 0.0f;  // km/h
    float orgMaxSpeed = 0.0f;
    float maxspeed = 220.0f;
    float resetTime = 0.0f;      // internal
    float orgSteerAngle = 0.0f;  // internal
    bool useFuelConsumption = false;
    float fuelTankCapacity = 62.0f;
    float fuelTank = 62.0f;
    float fuelConsumptionRate = 0.1f;
    float NOSInput = 1.0f;  // internal
    bool useEngineHeat = false;
    float engineHeat = 15.0f;
    float engineCoolingWaterThreshold = 60.0f;
    float engineHeatRate = 1.0f;
    float engineCoolRate = 1.0f;
    std::int32_t currentGear = 0;  // 0-based; reverse is 0 with direction -1
    std::int32_t totalGears = 6;
    float gearShiftingDelay = 0.35f;
    float gearShiftingThreshold = 0.85f;
    float clutchInertia = 0.25f;
    float orgGearShiftingThreshold = 0.0f;  // internal
    bool changingGear = false;
    bool NGear = false;
    std::int32_t direction = 1;  // 1 forward, -1 reverse, 0 neutral
    float launched = 0.0f;       // launch timer 0 … 1
    bool autoGenerateGearCurves = true;
    bool autoGenerateTargetSpeedsForChangingGear = true;

    // ---------------------------------------------------------------- sounds
    AudioType audioType = AudioType::OneSource;
    bool autoCreateEngineOffSounds = true;
    Ref<AudioPlayer> engineStartSound;
    AudioClipPtr engineStartClip;
    Ref<AudioPlayer> engineSoundHigh;
    AudioClipPtr engineClipHigh;
    Ref<AudioPlayer> engineSoundMed;
    AudioClipPtr engineClipMed;
    Ref<AudioPlayer> engineSoundLow;
    AudioClipPtr engineClipLow;
    Ref<AudioPlayer> engineSoundIdle;
    AudioClipPtr engineClipIdle;
    Ref<AudioPlayer> gearShiftingSound;  // internal
    Ref<AudioPlayer> engineSoundHighOff;
    AudioClipPtr engineClipHighOff;
    Ref<AudioPlayer> engineSoundMedOff;
    AudioClipPtr engineClipMedOff;
    Ref<AudioPlayer> engineSoundLowOff;
    AudioClipPtr engineClipLowOff;
    Ref<AudioPlayer> crashSound;
    Ref<AudioPlayer> reversingSound;
    Ref<AudioPlayer> windSound;
    Ref<AudioPlayer> brakeSound;
    Ref<AudioPlayer> NOSSound;
    Ref<AudioPlayer> turboSound;
    Ref<AudioPlayer> blowSound;
    float minEngineSoundPitch = 0.75f;
    float maxEngineSoundPitch = 1.75f;
    float minEngineSoundVolume = 0.05f;
    float maxEngineSoundVolume = 0.85f;
    Ref<SceneObject> allContactParticles;  // internal; "All Contact Particles"

    // ---------------------------------------------------------------- driver inputs
    float gasInput = 0.0f;  // raw: -1 … 1 from the keyboard axis, 0 … 1 otherwise
    float brakeInput = 0.0f;
    float steerInput = 0.0f;
    float clutchInput = 0.0f;  // 0 engaged, 1 open
    float handbrakeInput = 0.0f;
    float boostInput = 1.0f;  // above 1.5 counts as NOS pressed
    bool cutGas = false;
    float idleInput = 0.0f;
    float fuelInput = 0.0f;
    bool permanentGas = false;
    bool testboost = false;
    float rawEngineRPM = 0.0f;  // internal
    float engineRPM = 0.0f;     // internal

    // ---------------------------------------------------------------- chassis and lights
    Ref<SceneObject> chassis;
    float chassisVerticalLean = 4.0f;
    float chassisHorizontalLean = 4.0f;
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;
    float indicatorTimer = 0.0f;

    // ---------------------------------------------------------------- damage
    bool useDamage = true;
    std::vector<originalMeshVerts> originalMeshData;  // internal
    std::vector<Ref<MeshRenderer>> deformableMeshFilters;
    std::uint32_t damageFilter = 0xFFFFFFFFu;  // layer mask: all layers
    float randomizeVertices = 1.0f;
    float damageRadius = 0.5f;
    float minimumVertDistanceForDamagedMesh = 0.002f;  // internal
    bool repairNow = false;
    bool repaired = true;
    float maximumDamage = 0.5f;
    float minimumCollisionForce = 5.0f;  // internal; m/s relative speed
    float damageMultiplier = 1.0f;
    std::int32_t maximumContactSparkle = 5;
    std::vector<Ref<ParticleEffect>> contactSparkeList;  // internal
    glm::vec3 localVector{0.0f};                         // internal
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};               // internal

    // ---------------------------------------------------------------- steering/traction helpers
    float oldRotation = 0.0f;  // internal
    Ref<SceneObject> velocityDirection;
    Ref<SceneObject> steeringDirection;
    float velocityAngle = 0.0f;
    float angle = 0.0f;        // internal
    float angularVelo = 0.0f;  // internal

    // ---------------------------------------------------------------- driving aids
    bool ABS = true;
    bool TCS = true;
    bool ESP = true;
    bool steeringHelper = true;
    bool tractionHelper = true;
    float ABSThreshold = 0.35f;
    float TCSThreshold = 0.5f;
    float TCSStrength = 1.0f;
    float ESPThreshold = 0.25f;
    float ESPStrength = 0.5f;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    float tractionHelperStrength = 0.1f;
    bool ABSAct = false;
    bool TCSAct = false;
    bool ESPAct = false;
    bool underSteering = false;
    bool overSteering = false;
    bool driftingNow = false;  // internal
    float driftAngle = 0.0f;   // internal
    bool applyCounterSteering = true;
    float counterSteeringFactor = 1.0f;
    float frontSlip = 0.0f;
    float rearSlip = 0.0f;

    // ---------------------------------------------------------------- boosters
    float turboBoost = 0.0f;         // 0 … 30
    float NoS = 100.0f;              // 0 … 100
    float NoSConsumption = 25.0f;    // internal; per second
    float NoSRegenerateTime = 1.0f;  // internal; seconds since last use
    bool useNOS = false;
    bool useTurbo = false;

    // ---------------------------------------------------------------- game layer
    Ref<SceneObject> SpeedEffect;
    Ref<SceneObject> NitroExh1;
    Ref<SceneObject> NitroExh2;
    float origtorque = 0.0f;
    Ref<SceneObject> FinishPanel;
    Ref<SceneObject> FinishChart;
    Ref<SceneObject> FinishSpeed;
    float caughtspeed = 0.0f;
    Ref<SceneObject> Money;
    Ref<SceneObject> Confetti1;
    Ref<SceneObject> Confetti2;
    std::int32_t EngineLevel = 0;
    std::int32_t EngineUpgradePrice = 350;
    std::int32_t BoostLevel = 0;
    std::int32_t BoostUpgradePrice = 250;
    std::int32_t EarningsLevel = 0;
    std::int32_t EarningsUpgradePrice = 220;
    Ref<SceneObject> EngineUpgradeBut;
    Ref<SceneObject> BoostUpgradeBut;
    Ref<SceneObject> EarningsUpgradeBut;
    Ref<SceneObject> EngineLevelText;
    Ref<SceneObject> EngineUpgradeText;
    Ref<SceneObject> BoostLevelText;
    Ref<SceneObject> BoostUpgradeText;
    Ref<SceneObject> EarningsLevelText;
    Ref<SceneObject> EarningsUpgradeText;
    Ref<SceneObject> PlayerCam;  // internal
    float boost = 2.0f;
    float earnings = 0.0f;
    std::int32_t enginefirst = 0;
    std::int32_t boostfirst = 0;
    std::int32_t earningsfirst = 0;
    Ref<SceneObject> PlayBut;
    Ref<SceneObject> PlayButdoi;
    Ref<SceneObject> RewardText;
    Ref<SceneObject> BonusText;
    float RewardInt = 0.0f;
    float BonusInt = 0.0f;
    Ref<SceneObject> RewardedText;
    Ref<SceneObject> CollectText;
    Ref<SceneObject> CollectCoinsBut;
    float total_coins = 0.0f;     // internal
    float rewarded_coins = 0.0f;  // internal
    Ref<SceneObject> CollectRewarded;
    std::int32_t Cash = 0;
    Ref<SceneObject> Cashtext;
    Ref<SceneObject> EngineUpgFree;
    Ref<SceneObject> BoostUpgFree;
    Ref<SceneObject> EarningsUpgFree;
    std::int32_t freeupgrade = 0;
    bool freeupg = true;
    float t = 2.0f;
    Ref<SceneObject> NextLvl2But;
    Ref<SceneObject> NextLvl3But;
    Ref<SceneObject> NextLvl4But;
    Ref<SceneObject> NextLvl5But;
    Ref<SceneObject> NextLvl6But;
    std::int32_t levelreach = 0;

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
    void onTriggerLeave(Collider& other) override;               // FinishTrigger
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

    // ---- driving aids (later_parts.cpp)
    void AntiRollBars();
    void DriftVariables();
    void SteerHelper();
    void TractionHelper();
    void ESPCheck(float steering);

    // ---- boosters
    void Turbo();
    void NOS();
    void Fuel();
    void EngineHeat();

    // ---- sounds
    void SoundsInitialize();
    void EngineSounds();
    void Sounds();

    // ---- damage, deformation and collisions
    void DamageInit();
    void LoadOriginalMeshData();
    void CollisionHandler(const Collision& collision);
    void DeformMesh(Mesh& mesh, std::span<const glm::vec3> originalMesh, const Collision& collision,
                    float cos, SceneObject& meshTransform, const glm::quat& rot);
    void CollisionParticles(const glm::vec3& contactPoint);
    void Damage();
    void OtherVisuals();
    void ResetCar();

    // ---- ad service (creation set-up step 1)
    void InitializeAds();

    // ---- game layer: creation steps, per-frame steps, run and finish
    void GameLayerCreate();  // creation set-up step 11
    void CashText();         // per frame: cash label
    void SpeedEffectStep();  // per frame: speed lines and camera field of view
    void UpgradeButtons();   // per frame: upgrade buttons
    void Play();
    void FinishTrigger(Collider& volume);  // the car left a trigger volume
    void CollectCoins();
    void CollectRew();
    void collectrewe(AdShowResult result);
    Sequence disani();

    // ---- game layer: upgrades
    void EngineUpg();
    void BoostUpg();
    void EarningsUpg();
    void EngineUpgrade();
    void BoostUpgrade();
    void EarningsUpgrade();
    void EngineFree();
    void BoostFree();
    void EarningsFree();
    void enginfree(AdShowResult result);
    void boostfree(AdShowResult result);
    void earningsfree(AdShowResult result);
    Sequence freeeng();
    Sequence freeboost();
    Sequence freeearnings();

    // ---- game layer: nitro pickup
    Sequence nitro();

    // Field table and operations (car_controller_fields.cpp).
    static void describe(TypeBuilder<VTX_CarControllerV3>& t);
};

}  // namespace ts
