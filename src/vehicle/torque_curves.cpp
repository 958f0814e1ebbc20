// Gear tables, torque curves and the authoring-time wheel set-up.
//
// Three authored numbers (maxspeed km/h, totalGears, gearShiftingThreshold) decide the whole
// drivetrain shape: a top speed per gear, an up-shift speed per gear and a torque-multiplier
// curve per gear over the driven wheels' speed (km/h). The tables are cheap and refreshed every
// physics step; the curves are rebuilt only when one of their inputs changed, so a steady-state
// step allocates nothing.
#include <vector>

#include "core/math.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// Share of the way to the top of the gear range for 0-based gear i of n: (i + 1) / n.
float gearFraction(int i, int n) {
    return static_cast<float>(i + 1) / static_cast<float>(n);
}

}  // namespace

void VehicleController::SetTorqueCurves() {
    markStep(CarStep::SetTorqueCurves);
    if (totalGears < 1) {
        engine().log().error(
            "You are trying to set your vehicle gear to 0 or below! Why you trying to do this???");
        totalGears = 1;
    }
    const int n = totalGears;

    // Arrays of the right length are kept (authored up-shift speeds survive this way).
    if (maxSpeedForGear.size() != static_cast<std::size_t>(n)) maxSpeedForGear.assign(n, 0.0f);
    if (targetSpeedForGear.size() != static_cast<std::size_t>(n - 1))
        targetSpeedForGear.assign(n - 1, 0.0f);

    // A little headroom above maxspeed in the last gear, so the top speed is limited by the
    // wheels' maxspeed cut, not by the gearing.
    for (int i = 0; i < n; ++i)
        maxSpeedForGear[i] = lerpClamped(0.0f, maxspeed * 1.1f, gearFraction(i, n));

    if (autoGenerateTargetSpeedsForChangingGear) {
        const float top = maxspeed * clamp01(gearShiftingThreshold);
        for (int i = 0; i < n - 1; ++i)
            targetSpeedForGear[i] = lerpClamped(0.0f, top, gearFraction(i, n));
    }

    if (!autoGenerateGearCurves) return;
    if (orgMaxSpeed == maxspeed && orgGearShiftingThreshold == gearShiftingThreshold) return;

    // Rebuild. Every curve starts with one directly given key (zero tangents) that is then
    // replaced; the keys added after it get the curve's automatic smooth tangents. Outside its
    // keys a curve holds its end values (it does not repeat).
    engineTorqueCurve.assign(n, KeyedCurve{CurveKey{0.0f, 1.0f}});
    currentGear = 0;

    // First gear: strong launch torque peaking at a fifth of the gear's range, none at its top.
    KeyedCurve& first = engineTorqueCurve[0];
    first.moveKey(0, CurveKey{0.0f, 2.0f});
    first.addKey(maxSpeedForGear[0] / 5.0f, 2.5f);
    first.addKey(maxSpeedForGear[0], 0.0f);

    // Higher gears: weaker from rest, a mid-range hump, fading past the gear's speed and
    // braking hard (negative) far beyond it.
    for (int i = 1; i < n; ++i) {
        const float f = gearFraction(i, n);
        const float g = static_cast<float>(i) / static_cast<float>(n);
        KeyedCurve& curve = engineTorqueCurve[i];
        curve.moveKey(0, CurveKey{0.0f, lerpClamped(1.0f, 0.05f, f)});
        curve.addKey(lerpClamped(0.0f, maxspeed * 0.5f, g), lerpClamped(1.0f, 0.5f, g));
        curve.addKey(lerpClamped(0.0f, maxspeed, f), 0.15f);
        curve.addKey(2.0f * lerpClamped(0.0f, maxspeed, f), -3.0f);
    }

    orgMaxSpeed = maxspeed;
    orgGearShiftingThreshold = gearShiftingThreshold;
}

float VehicleController::firstGearShiftSpeed() const {
    if (!targetSpeedForGear.empty()) return targetSpeedForGear[0];
    // One gear has no up-shift entry; use the speed the up-shift rule would give that gear.
    const int n = totalGears < 1 ? 1 : totalGears;
    return lerpClamped(0.0f, maxspeed * clamp01(gearShiftingThreshold), gearFraction(0, n));
}

void VehicleController::CreateWheelColliders() {
    std::vector<SceneObject*> models;
    models.reserve(4 + ExtraRearWheelsTransform.size());
    models.push_back(FrontLeftWheelTransform.get());
    models.push_back(FrontRightWheelTransform.get());
    models.push_back(RearLeftWheelTransform.get());
    models.push_back(RearRightWheelTransform.get());
    if (!ExtraRearWheelsTransform.empty() && ExtraRearWheelsTransform[0])
        for (const Ref<SceneObject>& extra : ExtraRearWheelsTransform)
            models.push_back(extra.get());

    if (!models[0]) {
        engine().log().error(
            "You haven't choose your Wheel Models. Please select all of your Wheel Models before "
            "creating Wheel Colliders. Script needs to know their sizes and positions, aye?");
        return;
    }

    SceneObject& car = object();
    // Measure and place everything with the car upright and facing world forward.
    const glm::quat carRotation = car.rotation();
    const glm::quat identity{1.0f, 0.0f, 0.0f, 0.0f};
    car.setRotation(identity);

    SceneObject& container = engine().createObject("Wheel Colliders");
    container.setParent(&car, false);
    container.setLocalRotation(identity);
    container.setLocalPosition(glm::vec3(0.0f));
    container.setLocalScale(glm::vec3(1.0f));

    for (SceneObject* model : models) {
        if (!model) continue;  // an authoring error the operation does not report
        SceneObject& wheelObject = engine().createObject(model->name());
        wheelObject.setPositionAndRotation(model->position(), car.rotation());
        wheelObject.setParent(&container, true);
        wheelObject.setLocalScale(glm::vec3(1.0f));

        PhysicsWheel& wheel = wheelObject.addComponent<PhysicsWheel>();

        // Radius: half the height of the renderer that is deepest along z (the tyre, not a
        // brake disc or a hub cap), in the car's unscaled units.
        // The best starts empty, so renderers without depth never count (radius 0).
        Bounds best;
        for (MeshRenderer* renderer : model->getComponentsInChildren<MeshRenderer>(true)) {
            if (&renderer->object() == &car) continue;
            const Bounds b = renderer->worldBounds();
            if (b.size().z > best.size().z) best = b;
        }
        wheel.setRadius(best.size().y * 0.5f / car.localScale().y);

        wheelObject.addComponent<VTX_WheelCollider>();

        wheel.setSuspensionSpring(SuspensionSpring{40000.0f, 1500.0f, 0.5f});
        wheel.setSuspensionDistance(0.2f);
        wheel.setForceAppPointDistance(0.0f);
        wheel.setMass(40.0f);
        wheel.setDampingRate(1.0f);
        wheel.setForwardFriction(FrictionCurve{0.3f, 1.0f, 0.8f, 0.6f, 1.5f});
        wheel.setSidewaysFriction(FrictionCurve{0.3f, 1.0f, 0.5f, 0.8f, 1.5f});
    }

    const std::vector<VTX_WheelCollider*> wheels =
        car.getComponentsInChildren<VTX_WheelCollider>(true);
    auto at = [&wheels](std::size_t i) -> VTX_WheelCollider* {
        return i < wheels.size() ? wheels[i] : nullptr;
    };
    FrontLeftWheelCollider = at(0);
    FrontRightWheelCollider = at(1);
    RearLeftWheelCollider = at(2);
    RearRightWheelCollider = at(3);
    ExtraRearWheelsCollider.assign(ExtraRearWheelsTransform.size(), Ref<VTX_WheelCollider>{});
    for (std::size_t k = 0; k < ExtraRearWheelsCollider.size(); ++k)
        ExtraRearWheelsCollider[k] = at(4 + k);

    car.setRotation(carRotation);
}

}  // namespace ts
