#pragma once
// VTX_WheelCollider: the wheel behaviour, one per wheel, on the wheel's own object next to its
// PhysicsWheel. It belongs to the nearest VehicleController above it.
//
// Every physics step it turns the controller's drivetrain state into commands on its physics
// wheel: its drive share of engineTorque (shaped by the gear's torque curve, the clutch, the
// throttle and the boost; cut above maxspeed or with the engine off; reduced by traction
// control), the steer angle of the front wheels, the service brake, the handbrake, the anti-lock
// release and the stability-control pulses, and the tyre friction of the surface under it. It
// measures its slip, lays skid marks, shows the surface's particles and plays the skid sound.
// Every frame it places, spins, steers and cambers the visible wheel model.
//
// The rules that decide who drives, who brakes and how hard are pure functions in
// `wheelrules` (wheel_rules.h), so they can be checked without a scene.
//
// Units: torques N·m, angles degrees, speeds km/h where they come from the drivetrain
// (wheelRPMToSpeed, the controller's speed and maxspeed) and m/s where they come from the rigid
// body; positions world metres unless a name says local.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/physics/physics.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "vehicle/axis_turn.h"
#include "vehicle/car_wheel_view.h"
#include "vehicle/ground_materials.h"
#include "vehicle/wheel_rules.h"

namespace ts {

class VehicleController;
class VTX_Skidmarks;
class AudioPlayer;
struct ParticleEffect;
struct VTX_Settings;
enum class WheelType : std::int32_t;
enum class BehaviorType : std::int32_t;

class VTX_WheelCollider : public Component {
  public:
    VTX_WheelCollider() : wheelCollider(*this) {}

    // ------------------------------------------------------------------ record
  private:
    std::shared_ptr<const VTX_Settings> VTXSettingsInstance;                // cache, first use
    std::shared_ptr<const VTX_GroundMaterials> VTXGroundMaterialsInstance;  // cache, first use
    Ref<PhysicsWheel> _wheelCollider;  // cache of the physics wheel on this object
    CarWheelView carController;        // the owning controller's parts, found at start-up
    Ref<RigidBody> rigid;              // the car's rigid body, found at start-up
    std::vector<Ref<VTX_WheelCollider>> allWheelColliders;  // every wheel of the car, this one too

  public:
    // The visible model; set by the controller's creation set-up. After start-up it is the
    // "Pivot_<model>" object that carries the model, so the model spins about its visual centre.
    Ref<SceneObject> wheelModel;

  private:
    float wheelRotation = 0.0f;  // accumulated spin of the model, degrees

  public:
    float camber = 0.0f;           // degrees; the tuning persistence writes it
    float wheelRPMToSpeed = 0.0f;  // internal; rolling speed in the drivetrain's km/h units

  private:
    Ref<VTX_Skidmarks> skidmarks;         // the scene's skid-mark renderer; empty when switched off
    float startSlipValue = 0.25f;         // slip threshold: traction control, skid marks and sound
    std::int32_t lastSkidmark = -1;       // -1: the next mark starts a new strip
    float wheelSlipAmountForward = 0.0f;  // |forward slip| of the latest step
    float wheelSlipAmountSideways = 0.0f;  // |sideways slip| of the latest step

  public:
    float totalSlip = 0.0f;  // internal; smoothed sum of both slips
    // Working copies of the physics wheel's curves, written back every physics step.
    FrictionCurve forwardFrictionCurve{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    FrictionCurve sidewaysFrictionCurve{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  private:
    Ref<AudioPlayer> audioSource;  // the skid sound player
    AudioClipPtr audioClip;        // skid clip of the surface under the wheel

  public:
    // internal; one surface effect per ground-material entry, same index (empty where the entry
    // has no particle template).
    std::vector<Ref<ParticleEffect>> allWheelParticles;
    bool emission = false;  // internal; scratch while the effects are created
    float tractionHelpedSidewaysStiffness = 1.0f;  // internal; written by the traction helper

  private:
    float minForwardStiffness = 0.75f;  // drift shaping bounds
    float maxForwardStiffness = 1.0f;
    float minSidewaysStiffness = 0.75f;
    float maxSidewaysStiffness = 1.0f;
    Ref<TerrainCollider> mTerrainData;  // the scene's active terrain at start-up
    std::int32_t alphamapWidth = 0;     // x cells of the texture-weight map
    std::int32_t alphamapHeight = 0;    // z cells
    // The terrain's texture weights as read at start-up, [z cell][x cell][texture] flattened.
    std::vector<float> mSplatmapData;
    float mNumTextures = 0.0f;  // weights per cell

  public:
    float compression = 0.0f;  // smoothed suspension compression used to place the model

    // ------------------------------------------------------------------ derived values
    // `wheelCollider`: the physics wheel on this component's object, looked up on first use and
    // kept in _wheelCollider. It reads like a reference: wheelCollider.get(), wheelCollider->rpm().
    class WheelColliderRef {
      public:
        explicit WheelColliderRef(VTX_WheelCollider& owner) : owner_(owner) {}
        WheelColliderRef(const WheelColliderRef&) = delete;
        WheelColliderRef& operator=(const WheelColliderRef&) = delete;
        // Asked many times a step: the kept wheel is read here, the lookup is out of line.
        PhysicsWheel* get() const {
            if (PhysicsWheel* w = owner_._wheelCollider.get()) return w;
            return find();
        }
        PhysicsWheel* operator->() const { return get(); }
        PhysicsWheel& operator*() const { return *get(); }
        explicit operator bool() const { return get() != nullptr; }

      private:
        PhysicsWheel* find() const;
        VTX_WheelCollider& owner_;
    };
    const WheelColliderRef wheelCollider;

    // ------------------------------------------------------------------ engine entry points
    void onFirstFrame() override;   // wheel start-up
    void onFrame() override;        // WheelAlign
    void onPhysicsStep() override;  // the physics-step routine

    // ------------------------------------------------------------------ operations
    void WheelAlign();
    void ApplySteering();
    // A copy of `curve` with the four shape values replaced; stiffness unchanged.
    static FrictionCurve SetFrictionCurves(const FrictionCurve& curve, float extremumSlip,
                                           float extremumValue, float asymptoteSlip,
                                           float asymptoteValue);

    // Read-only views for tools and tests.
    VehicleController* controller() const { return carController.controller(); }
    VTX_Skidmarks* skidmarkRenderer() const { return skidmarks.get(); }
    AudioPlayer* skidSound() const { return audioSource.get(); }
    std::int32_t lastSkidmarkIndex() const { return lastSkidmark; }
    float slipForward() const { return wheelSlipAmountForward; }
    float slipSideways() const { return wheelSlipAmountSideways; }
    // The ground-material entry under the wheel now (see GetGroundMaterialIndex).
    std::int32_t groundMaterialIndex() {
        groundQuery();
        return GetGroundMaterialIndex();
    }

    static void describe(TypeBuilder<VTX_WheelCollider>& t);

  private:
    const VTX_Settings& VTXSettings();
    const VTX_GroundMaterials& VTXGroundMaterials();
    const VTX_GroundMaterials& physicsMaterials() { return VTXGroundMaterials(); }
    std::span<const GroundMaterialFrictions> physicsFrictions();

    void ApplyMotorTorque(float torque);
    // brakePedal: the car's effective brake input this step.
    void ApplyBrakeTorque(float brake, float brakePedal);
    bool OverTorque();
    void Frictions(wheelrules::WheelSlot me);
    void Drift();
    void SkidMarks();
    void Audio();
    bool isSkidding();
    // These read hit_, the contact onPhysicsStep (or groundMaterialIndex) has just queried.
    std::int32_t GetGroundMaterialIndex();
    void GetTerrainData();
    glm::vec3 ConvertToSplatMapCoordinate(const glm::vec3& playerPos) const;

    // Start-up steps.
    void FindSkidmarks();
    void ApplyFrictionPreset(PhysicsWheel& wheel);
    void CreateSkidSound();
    void CreateWheelParticles();
    void CreatePivot();

    wheelrules::WheelSlot slot() const;
    // The ground query: the contact of the latest physics step into `hit_`; all zero in the air.
    const WheelHit& groundQuery();
    float carScale() const;         // world scale of the car body's object along y
    glm::vec3 carVelocity() const;  // m/s, world

    WheelHit hit_;                        // scratch of the ground query
    GroundMaterialLookup surfaceLookup_;  // the entry of the surface name touched last
    // The model's steer turn and the camber tilt, kept while their angles stay the same bits
    // (most frames steer and camber do not change, and each turn is a sine and a cosine).
    AxisTurn steerTurn_{kUp};
    AxisTurn camberTurn_{kForward};
    bool missingPhysicsWheelLogged_ = false;
};

// The wheel's physics wheel as the controller reads it: steer angle (degrees; 0 without a physics
// wheel) and whether it touches the ground.
inline float physicsSteerAngle(const VTX_WheelCollider& wheel) {
    const PhysicsWheel* w = wheel.wheelCollider.get();
    return w ? w->steerAngle() : 0.0f;
}
inline bool physicsGrounded(const VTX_WheelCollider& wheel) {
    const PhysicsWheel* w = wheel.wheelCollider.get();
    return w && w->isGrounded();
}

}  // namespace ts
