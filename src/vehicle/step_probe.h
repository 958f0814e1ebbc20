#pragma once
// CarStepProbe: which of the controller's step routines ran, in the order they ran.
//
// The frame and physics-step routines call their parts in a fixed order, and some parts depend
// on it (the gearbox sets changingGear at once, so the clutch after it opens in the same step).
// Each part marks itself here when a probe is attached, so a test can hold that order; in the
// game no probe is attached and a mark is one null test.
#include <array>
#include <cstdint>
#include <span>

namespace ts {

enum class CarStep : std::uint8_t {
    // frame routine
    Inputs,
    Sounds,
    ResetCar,
    Damage,
    OtherVisuals,
    // frame routine: the game layer's steps, last (the composed VTX_CarControllerV3)
    CashText,
    SpeedEffect,
    UpgradeButtons,
    // physics-step routine
    RestTest,
    SetTorqueCurves,
    Engine,
    EngineSounds,
    GearBox,
    Clutch,
    AntiRollBars,
    DriftVariables,
    RevLimiter,
    Turbo,
    NOS,
    Fuel,
    EngineHeat,
    SteerHelper,
    TractionHelper,
    ESPCheck,
    DriftTorque,
    CenterOfMass,
};

const char* carStepName(CarStep step);

struct CarStepProbe {
    static constexpr std::size_t kCapacity = 128;  // a few frames' worth; later marks are dropped
    std::array<CarStep, kCapacity> marks{};
    std::size_t count = 0;

    void mark(CarStep step) {
        if (count < kCapacity) marks[count++] = step;
    }
    std::span<const CarStep> steps() const { return {marks.data(), count}; }
    void clear() { count = 0; }
};

}  // namespace ts
