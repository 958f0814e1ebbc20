#pragma once
// The engine: its torque and speed range, and the engine speed it runs at.
//
// Units: torques N·m, engine speeds rpm, road speeds km/h.
namespace ts {

struct CarEngineSettings {
    float engineTorque = 2000.0f;  // peak motor torque handed to the driven wheels
    float minEngineRPM = 1000.0f;  // idle speed
    float maxEngineRPM = 7000.0f;  // engine speed limit
    float engineInertia = 1.0f;    // the rpm target moves by at most engineInertia × 100 per step
    bool useRevLimiter = true;     // cut the gas at maxEngineRPM
    bool useExhaustFlame = true;   // read by the exhaust effect only
    float maxspeed = 220.0f;       // km/h; no motor torque above it; scales the gear tables
    float smalltorque = 60.0f;     // N·m; kept for templates, read by no behaviour
    float orgtorque = 0.0f;        // N·m; kept for templates, read or written by no behaviour
    float downForce = 25.0f;       // kept for templates, read by no behaviour
};

struct CarEngineState {
    bool engineRunning = false;  // the engine is on
    float speed = 0.0f;          // km/h: rigid-body speed × 3.6, every physics step
    float rawEngineRPM = 0.0f;   // rpm target before smoothing
    float engineRPM = 0.0f;      // rpm
};

}  // namespace ts
