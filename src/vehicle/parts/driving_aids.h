#pragma once
// Anti-roll bars, anti-lock, traction and stability control, and the steering and traction
// helpers. The wheel components read the thresholds and set the three *Act flags.
//
// Slips are the physics wheel's (dimensionless); stiffnesses N·m per unit of travel difference.
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "vehicle/axis_turn.h"

namespace ts {

struct DrivingAidSettings {
    float antiRollFrontHorizontal = 5000.0f;  // front anti-roll stiffness
    float antiRollRearHorizontal = 5000.0f;   // rear anti-roll stiffness
    float antiRollVertical = 0.0f;            // front-to-rear (pitch) stiffness
    bool ABS = true;                          // the five aids on or off
    bool TCS = true;
    bool ESP = true;
    bool steeringHelper = true;
    bool tractionHelper = true;
    float ABSThreshold = 0.35f;  // |forward slip| × brake above which anti-lock releases
    float TCSThreshold = 0.5f;   // forward slip above which traction control cuts
    float TCSStrength = 1.0f;    // traction-control strength
    float ESPThreshold = 0.25f;  // summed sideways slip that counts as under- or oversteer
    float ESPStrength = 0.5f;    // share of the brake torque a stability pulse uses
    float steerHelperLinearVelStrength = 0.1f;   // turns the velocity towards the heading
    float steerHelperAngularVelStrength = 0.1f;  // damps the yaw rate
    float tractionHelperStrength = 0.1f;         // softens front grip while sliding
};

struct DrivingAidState {
    bool ABSAct = false;  // the aid acts now (set by the wheels)
    bool TCSAct = false;
    bool ESPAct = false;
    bool underSteering = false;  // stability diagnosis
    bool overSteering = false;
    bool driftingNow = false;
    float driftAngle = 0.0f;             // rear sideways slip × 0.75; feeds counter-steering
    float frontSlip = 0.0f;              // summed sideways slip of the front wheels
    float rearSlip = 0.0f;               // and of the rear wheels
    float oldRotation = 0.0f;            // degrees; car yaw at the previous step
    Ref<SceneObject> velocityDirection;  // helper objects made by the steering helper
    Ref<SceneObject> steeringDirection;
    AxisTurn steeringTurn{kUp};  // the steering marker's turn, kept while the steer angle stays
    float velocityAngle = 0.0f;  // yaw-rate term of the steering helper
    float angle = 0.0f;          // degrees; slip angle of the traction helper
    float angularVelo = 0.0f;    // yaw rate of the traction helper
};

}  // namespace ts
