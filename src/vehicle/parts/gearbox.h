#pragma once
// The gearbox and its per-gear tables.
//
// Gears are 0-based; reverse is gear 0 with direction −1. Speeds km/h, times s.
#include <cstdint>
#include <vector>

#include "core/curve.h"

namespace ts {

struct GearboxSettings {
    std::int32_t totalGears = 6;          // forward gears
    float gearShiftingDelay = 0.35f;      // s a gear change takes
    float gearShiftingThreshold = 0.85f;  // scales the up-shift speeds
    bool autoGenerateGearCurves = true;   // build the torque curves from maxspeed and the gears
    bool autoGenerateTargetSpeedsForChangingGear = true;  // build the up-shift speeds likewise
    // Per-gear tables: authored, or built by SetTorqueCurves when the switches above are set.
    std::vector<KeyedCurve> engineTorqueCurve;  // per gear: torque multiplier over wheel km/h
    std::vector<float> targetSpeedForGear;      // km/h; totalGears − 1 up-shift speeds
    std::vector<float> maxSpeedForGear;         // km/h; totalGears top speeds
};

struct GearboxState {
    std::int32_t currentGear = 0;    // 0-based
    std::int32_t direction = 1;      // 1 forward, −1 reverse, 0 neutral
    bool changingGear = false;       // a gear change is under way
    bool NGear = false;              // neutral held: changes land in neutral, the clutch stays open
    bool semiAutomaticGear = false;  // set only by the on-screen gear selector
    bool canGoReverseNow = false;    // the automatic gearbox may engage reverse now
    float orgMaxSpeed = 0.0f;        // km/h; maxspeed when the tables were last built
    float orgGearShiftingThreshold = 0.0f;  // gearShiftingThreshold when they were last built
};

}  // namespace ts
