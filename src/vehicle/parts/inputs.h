#pragma once
// The driver's inputs as the keyboard, the on-screen controls or the AI driver leave them. The
// effective values the drivetrain uses (_gasInput() and friends) are routines of the controller.
namespace ts {

struct DriverInputSettings {
    bool permanentGas = false;  // hold the throttle fully open
    bool testboost = false;     // kept for templates, read or written by no behaviour
};

struct DriverInputState {
    bool canControl = true;           // the car takes driver input and runs its gearbox and clutch
    bool externalController = false;  // another component (the AI driver) feeds the inputs
    float gasInput = 0.0f;            // raw: −1 … 1 from the keyboard axis, 0 … 1 otherwise
    float brakeInput = 0.0f;          // 0 … 1
    float steerInput = 0.0f;          // −1 … 1
    float handbrakeInput = 0.0f;      // 0 … 1
    float boostInput = 1.0f;          // multiplier: 1 none, above 1.5 counts as NOS pressed
    bool cutGas = false;              // throttle cut by the rev limiter
    float idleInput = 0.0f;           // idle throttle that holds the engine at idle speed
    float fuelInput = 0.0f;           // 1 while the engine runs, 0 when it is off
};

}  // namespace ts
