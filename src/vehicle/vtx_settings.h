#pragma once
// VTX_Settings: the one record of vehicle-wide settings every car and wheel reads.
//
// The values are content, authored in assets/VTX Assets/VTX_Settings.json (resource path
// "VTX Assets/VTX_Settings"). The record is loaded the first time any car asks for it and then
// shared by all cars for the rest of the process: it lives in the VTX_SettingsStore engine
// system, never in a global.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/shared_record_store.h"

namespace ts {

// Handling preset applied to every car at creation (and read by the wheels).
enum class BehaviorType : std::int32_t {
    Simulator = 0,
    Racing = 1,
    SemiArcade = 2,
    Drift = 3,
    Fun = 4,
    Custom = 5
};
std::span<const std::string_view> enumNames(BehaviorType);

// Where the raw driver inputs come from when no external controller feeds them.
enum class ControllerType : std::int32_t { Keyboard = 0, Mobile = 1, Custom = 2 };
std::span<const std::string_view> enumNames(ControllerType);

struct VTX_Settings {
    // Physics.
    bool overrideFixedTimeStep = true;
    float fixedTimeStep = 0.02f;      // seconds per physics step
    float maxAngularVelocity = 6.0f;  // rad/s, cap on a car body's spin
    BehaviorType behaviorType = BehaviorType::Racing;
    bool useFixedWheelColliders = true;

    // Inputs.
    ControllerType controllerType = ControllerType::Keyboard;
    std::string verticalInput = "Vertical";      // throttle (+) / brake (-) axis
    std::string horizontalInput = "Horizontal";  // steering axis, + right
    // Key bindings in the engine's key numbering (platform/input.h); 0 is no key.
    std::int32_t handbrakeKB = 32;            // space
    std::int32_t startEngineKB = 105;         // i
    std::int32_t lowBeamHeadlightsKB = 108;   // l
    std::int32_t highBeamHeadlightsKB = 107;  // k
    std::int32_t rightIndicatorKB = 101;      // e
    std::int32_t leftIndicatorKB = 113;       // q
    std::int32_t hazardIndicatorKB = 122;     // z
    std::int32_t shiftGearUp = 304;           // left shift
    std::int32_t shiftGearDown = 306;         // left ctrl
    std::int32_t NGear = 110;                 // n (held: neutral)
    std::int32_t boostKB = 102;               // f

    // Drivetrain.
    bool useAutomaticGear = true;
    bool runEngineAtAwake = true;
    bool autoReverse = true;
    bool autoReset = true;

    // Effects and feedback.
    TemplateRef contactParticles;  // the contact-spark template; empty for none
    bool useTelemetry = false;     // log every gear change
    // The skid-mark renderer: a template the wheels instantiate once per scene when the scene
    // has none (empty: the wheels create a bare VTX_Skidmarks object).
    TemplateRef skidmarksManager;
    bool dontUseAnyParticleEffects = false;
    bool dontUseSkidmarks = false;

    // Sound clips (resource paths in the asset) and loudness caps (0 … 1).
    std::vector<AudioClipPtr> gearShiftingClips;
    std::vector<AudioClipPtr> crashClips;
    std::vector<AudioClipPtr> blowoutClip;
    AudioClipPtr reversingClip;
    AudioClipPtr windClip;
    AudioClipPtr brakeClip;
    AudioClipPtr NOSClip;
    AudioClipPtr turboClip;
    bool useSharedAudioSources = true;
    float maxGearShiftingSoundVolume = 0.25f;
    float maxCrashSoundVolume = 1.0f;
    float maxWindSoundVolume = 0.1f;
    float maxBrakeSoundVolume = 0.1f;
};

// Reads a settings record from its JSON form. Unknown keys are ignored, missing keys keep the
// record defaults; a value of the wrong type or a missing clip is an error line (naming the key)
// in `errors` and the default stays. Clips and templates are resolved through engine.resources().
VTX_Settings parseVTXSettings(const nlohmann::json& json, ts::EngineContext& engine,
                              std::vector<std::string>& errors);

// The engine system that holds the shared record.
class VTX_SettingsStore : public SharedRecordStore<VTX_Settings> {
  public:
    static constexpr std::string_view kResourcePath = "VTX Assets/VTX_Settings";

    // get(): the shared record, loaded from the resources on the first call. When the asset is
    // missing or malformed the error is logged once and the record defaults are used, so a car
    // can still be created (only a live reload of its files retries the load). set() replaces
    // it (tools and tests that want other settings).

  private:
    VTX_Settings load(ts::EngineContext& engine) override;
};

// The engine's settings store, added on first use.
VTX_SettingsStore& vtxSettingsStore(ts::EngineContext& engine);

}  // namespace ts
