#pragma once
// The clutch and the launch timer that lets it slip when pulling away.
namespace ts {

struct ClutchSettings {
    float clutchInertia = 0.25f;  // engagement floor (0 … 1) pulling away in first gear
    bool useClutchMarginAtFirstGear = true;  // let the clutch slip at launch in first gear
};

struct ClutchState {
    float clutchInput = 0.0f;  // 0 engaged … 1 open
    float launched = 0.0f;     // launch timer 0 … 1: grows with the gas, shrinks without it
};

}  // namespace ts
