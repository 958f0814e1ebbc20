#pragma once
// Turbo, NOS, fuel and engine heat.
namespace ts {

struct BoosterSettings {
    bool useTurbo = false;                      // the car has a turbo
    bool useNOS = false;                        // the car has NOS
    bool useFuelConsumption = false;            // burn fuel with engine speed
    float fuelTankCapacity = 62.0f;             // tank size, litres
    float fuelConsumptionRate = 0.1f;           // burn factor over engine speed
    bool useEngineHeat = false;                 // simulate engine temperature
    float engineCoolingWaterThreshold = 60.0f;  // °C above which the cooling acts
    float engineHeatRate = 1.0f;                // heating factor
    float engineCoolRate = 1.0f;                // cooling factor
};

struct BoosterState {
    float turboBoost = 0.0f;         // pressure, 0 … 30
    float NoS = 100.0f;              // NOS left, 0 … 100
    float NoSConsumption = 25.0f;    // NOS used per second of boost
    float NoSRegenerateTime = 1.0f;  // s since the NOS was last used
    float NOSInput = 1.0f;           // read by no behaviour
    float fuelTank = 62.0f;          // litres left; at 0 the engine stops
    float engineHeat = 15.0f;        // °C
};

}  // namespace ts
