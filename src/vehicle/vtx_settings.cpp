/*
 * Builds a VTX_Settings record from JSON, member by member, so that one bad value costs that
 * member its authored setting and no other. The parse starts from a default-constructed record,
 * and a small reader overwrites a member once its value has been decoded and, where a range is
 * given, found inside it. Failures are collected as text lines and do not stop the parse. The
 * store runs this parse over the settings resource and falls back to the defaults when no record
 * comes back.
 */
#include "vehicle/vtx_settings.h"

#include <array>
#include <optional>

namespace ts {

// The names stand in enumerator order, so a value is its own index here: Drift is 3 and names[3]
// is "Drift". The unnamed parameter just selects the overload, and the static array keeps the
// returned span valid after the call.
std::span<const std::string_view> enumNames(BehaviorType) {
    static constexpr std::array<std::string_view, 6> names{"Simulator", "Racing", "SemiArcade",
                                                           "Drift",     "Fun",    "Custom"};
    return names;
}

std::span<const std::string_view> enumNames(ControllerType) {
    static constexpr std::array<std::string_view, 3> names{"Keyboard", "Mobile", "Custom"};
    return names;
}

namespace {

// Holds references to the JSON and the error list, so it must not outlive either; it serves a
// single parse.
class SettingsReader {
  public:
    SettingsReader(const nlohmann::json& json, ts::EngineContext& engine,
                   std::vector<std::string>& errors)
        : json_(json), ctx_{engine, nullptr, {}}, errors_(errors) {}

    // A member's value; with a `range` (numbers only), a value outside it keeps the default.
    template <class M>
    void read(const char* key, M& member, std::optional<FieldRange> range = std::nullopt) {
        auto it = json_.find(key);
        if (it == json_.end()) return;
        ctx_.pointer = std::string("/") + key;
        // Decoding goes into a copy, so a codec that fails halfway cannot leave the member partly
        // changed.
        M value = member;
        std::string error;
        bool ok = FieldCodec<M>::read(*it, value, ctx_, error);
        // The check is compiled for arithmetic members alone, as a string or a clip list has no
        // number to compare. It tests the number as written in the JSON, not the decoded float:
        // 0.05 stored as a float is about 0.0500000007, already above the upper limit of
        // fixedTimeStep.
        if constexpr (std::is_arithmetic_v<M>)
            if (ok && range) ok = inFieldRange(it->get<double>(), *range, *it, error);
        if (ok)
            member = std::move(value);
        else
            errors_.push_back(ctx_.pointer + ": " + error);
    }

  private:
    const nlohmann::json& json_;
    FieldContext ctx_;
    std::vector<std::string>& errors_;
};

}  // namespace

VTX_Settings parseVTXSettings(const nlohmann::json& json, ts::EngineContext& engine,
                              std::vector<std::string>& errors) {
    VTX_Settings s;
    // Without an object there are no keys to look up, so this gives one error line and a record
    // made entirely of defaults.
    if (!json.is_object()) {
        errors.push_back("expected an object of settings, got " + jsonTypeName(json));
        return s;
    }
    SettingsReader r(json, engine, errors);
    r.read("overrideFixedTimeStep", s.overrideFixedTimeStep);
    // 200 to 20 steps a second: a step of 0 or less never moves the world, a tiny one never
    // finishes a frame, a long one lets a car pass through the ground.
    r.read("fixedTimeStep", s.fixedTimeStep, FieldRange{0.005, 0.05});
    r.read("maxAngularVelocity", s.maxAngularVelocity, FieldRange{0.1, 100});
    r.read("behaviorType", s.behaviorType);
    r.read("useFixedWheelColliders", s.useFixedWheelColliders);
    r.read("controllerType", s.controllerType);
    r.read("verticalInput", s.verticalInput);
    r.read("horizontalInput", s.horizontalInput);
    r.read("handbrakeKB", s.handbrakeKB);
    r.read("startEngineKB", s.startEngineKB);
    r.read("lowBeamHeadlightsKB", s.lowBeamHeadlightsKB);
    r.read("highBeamHeadlightsKB", s.highBeamHeadlightsKB);
    r.read("rightIndicatorKB", s.rightIndicatorKB);
    r.read("leftIndicatorKB", s.leftIndicatorKB);
    r.read("hazardIndicatorKB", s.hazardIndicatorKB);
    r.read("shiftGearUp", s.shiftGearUp);
    r.read("shiftGearDown", s.shiftGearDown);
    r.read("NGear", s.NGear);
    r.read("boostKB", s.boostKB);
    r.read("useAutomaticGear", s.useAutomaticGear);
    r.read("runEngineAtAwake", s.runEngineAtAwake);
    r.read("autoReverse", s.autoReverse);
    r.read("autoReset", s.autoReset);
    r.read("contactParticles", s.contactParticles);
    r.read("useTelemetry", s.useTelemetry);
    r.read("skidmarksManager", s.skidmarksManager);
    r.read("dontUseAnyParticleEffects", s.dontUseAnyParticleEffects);
    r.read("dontUseSkidmarks", s.dontUseSkidmarks);
    r.read("gearShiftingClips", s.gearShiftingClips);
    r.read("crashClips", s.crashClips);
    r.read("blowoutClip", s.blowoutClip);
    r.read("reversingClip", s.reversingClip);
    r.read("windClip", s.windClip);
    r.read("brakeClip", s.brakeClip);
    r.read("NOSClip", s.NOSClip);
    r.read("turboClip", s.turboClip);
    r.read("useSharedAudioSources", s.useSharedAudioSources);
    r.read("maxGearShiftingSoundVolume", s.maxGearShiftingSoundVolume, FieldRange{0, 1});
    r.read("maxCrashSoundVolume", s.maxCrashSoundVolume, FieldRange{0, 1});
    r.read("maxWindSoundVolume", s.maxWindSoundVolume, FieldRange{0, 1});
    r.read("maxBrakeSoundVolume", s.maxBrakeSoundVolume, FieldRange{0, 1});
    return s;
}

// The lambda passes the engine on because clips and templates are resolved during the parse.
VTX_Settings VTX_SettingsStore::load(ts::EngineContext& engine) {
    // resources().json() has already logged a missing or malformed file.
    return parseResource(engine, kResourcePath,
                         [&](const nlohmann::json& json, std::vector<std::string>& errors) {
                             return parseVTXSettings(json, engine, errors);
                         })
        .value_or(VTX_Settings{});
}

VTX_SettingsStore& vtxSettingsStore(ts::EngineContext& engine) {
    return sharedRecordStore<VTX_SettingsStore>(engine);
}

}  // namespace ts
