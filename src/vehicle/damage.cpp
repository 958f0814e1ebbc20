// Body damage and collisions: impacts dent the body meshes around the contact points, fire the
// contact sparks and a crash sound and tell the camera rig; a repair request moves every vertex
// back over a few frames. Also the two small per-frame duties that keep the car presentable: the
// steering-wheel model follows the front wheels, and an overturned, nearly stopped car is put
// back on its wheels.
//
// Frames: contact points and relative velocities are world space (m, m/s); dents are computed
// in each mesh's own space; `localVector` is in the car's local frame.
#include <cmath>

#include "core/math.h"
#include "core/vecmath.h"
#include "platform/audio/audio_player.h"
#include "platform/engine.h"
#include "platform/mesh/mesh.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/audio_factory.h"
#include "vehicle/car_controller.h"
#include "vehicle/scene_manager.h"
#include "vehicle/vehicle_events.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts {

namespace {

// Below this length a vector has no usable direction; normalising it gives zero, so a
// degenerate jitter or an exactly undamaged vertex moves nothing.
constexpr float kNormalizeEpsilon = 1e-5f;

// Jitter constants: a fixed pseudo-random offset per vertex position, so the same hit always
// dents the same way and neighbouring vertices do not move in lockstep.
constexpr float kJitterFrequencyYZ = 1000.0f;
constexpr float kJitterFrequencyX = 100.0f;
constexpr float kJitterScale = 1.0f / 500.0f;
// An impact of 50 m/s moves a vertex by 1 m (before damageMultiplier).
constexpr float kImpactToDent = 1.0f / 50.0f;

// Upside-down reset: slower than this (km/h), rolled beyond these angles (degrees), for longer
// than this in total (s), the car is lifted this high (m) and set upright.
constexpr float kResetMaxSpeed = 5.0f;
constexpr float kResetMinRoll = 60.0f;
constexpr float kResetMaxRoll = 300.0f;
constexpr float kResetDelay = 3.0f;
constexpr float kResetLift = 3.0f;

// Repair: each frame closes this many times the frame time of every vertex's remaining gap.
constexpr float kRepairRate = 2.0f;

glm::vec3 safeNormalize(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > kNormalizeEpsilon ? v / len : glm::vec3(0.0f);
}

bool isWheelPart(const SceneObject& o, const Ref<SceneObject>& wheel) {
    const SceneObject* w = wheel.get();
    return w && (&o == w || o.isDescendantOf(*w));
}

}  // namespace

void VehicleController::DamageInit() {
    if (deformableMeshFilters.empty()) {
        // Every shown body mesh of the car, but not the wheels: they spin and have their own
        // models.
        for (MeshRenderer* renderer : object().getComponentsInChildren<MeshRenderer>(false)) {
            const SceneObject& o = renderer->object();
            if (isWheelPart(o, FrontLeftWheelTransform) ||
                isWheelPart(o, FrontRightWheelTransform) ||
                isWheelPart(o, RearLeftWheelTransform) || isWheelPart(o, RearRightWheelTransform))
                continue;
            deformableMeshFilters.emplace_back(renderer);
        }
    }

    LoadOriginalMeshData();

    const TemplateRef& spark = contactSparkle();
    if (spark.empty()) return;
    SceneObject* container = allContactParticles.get();
    const glm::vec3 at = object().position();
    contactSparkeList.reserve(static_cast<std::size_t>(std::max(maximumContactSparkle, 0)));
    for (std::int32_t i = 0; i < maximumContactSparkle; ++i) {
        SceneObject* made = engine().instantiate(spark.path, at, glm::quat(1, 0, 0, 0), nullptr);
        if (!made) return;  // the template is broken; the load error is already logged
        if (container) made->setParent(container, true);
        ParticleEffect* effect = made->getComponent<ParticleEffect>();
        if (!effect) {
            auto inChildren = made->getComponentsInChildren<ParticleEffect>();
            effect = inChildren.empty() ? nullptr : inChildren.front();
        }
        if (!effect) continue;
        effect->emission = false;
        contactSparkeList.emplace_back(effect);
    }
}

const std::vector<glm::vec3>& originalMeshVerts::take() {
    if (unbuilt) {
        meshVerts = unbuilt->copyVertices();
        unbuilt.reset();
    }
    return meshVerts;
}

void VehicleController::LoadOriginalMeshData() {
    originalMeshData.clear();
    originalMeshData.reserve(deformableMeshFilters.size());
    for (const Ref<MeshRenderer>& ref : deformableMeshFilters) {
        originalMeshVerts entry;
        if (MeshRenderer* renderer = ref.get()) {
            // The car's own creation step runs before its children's, so an authored body mesh
            // may not be set up yet: set it up now, keeping its undamaged shape for later.
            if (!renderer->mesh && !renderer->meshKind.empty())
                entry.unbuilt = renderer->deferMeshKeepingOriginal();
            else if (renderer->mesh)
                entry.meshVerts = renderer->mesh->copyVertices();
        }
        originalMeshData.push_back(std::move(entry));
    }
}

namespace {

// The stored undamaged shapes no longer describe the meshes: one per mesh, same vertex counts.
// Takes every shape still held unbuilt, so `meshVerts` is complete afterwards.
bool originalMeshDataMissing(std::span<originalMeshVerts> data,
                             std::span<const Ref<MeshRenderer>> meshes) {
    if (data.size() != meshes.size()) return true;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const MeshRenderer* renderer = meshes[i].get();
        const std::size_t count = renderer && renderer->mesh ? renderer->mesh->vertexCount() : 0;
        if (data[i].take().size() != count) return true;
    }
    return false;
}

}  // namespace

void VehicleController::CollisionHandler(const Collision& collision) {
    if (collision.contacts.empty()) return;
    if (glm::length(collision.relativeVelocity) < minimumCollisionForce) return;

    VehicleEvents& events = vehicleEvents(engine());
    if (events.OnVTXPlayerCollision.hasListeners()) {
        VTX_SceneManager* manager = VTX_SceneManager::Instance(engine());
        if (manager && manager->activePlayerVehicle.get() == this)
            events.OnVTXPlayerCollision.raise(*this, collision);
    }

    if (!useDamage) return;
    if ((damageFilter & phys::layerBit(collision.layer)) == 0) return;

    const ContactPoint& first = collision.contacts.front();
    CollisionParticles(first.point);

    // Only the part of the impact across the car's up axis dents: a landing or a ramp pushes
    // along the up axis and leaves the body alone.
    const glm::vec3 up = object().up();
    const glm::vec3 v = collision.relativeVelocity * (1.0f - std::abs(glm::dot(up, first.normal)));
    const float cos = std::abs(glm::dot(first.normal, safeNormalize(v)));

    if (glm::length(v) * cos >= minimumCollisionForce) {
        repaired = false;
        localVector = object().inverseTransformDirection(v) * (damageMultiplier * kImpactToDent);
        if (originalMeshDataMissing(originalMeshData, deformableMeshFilters))
            LoadOriginalMeshData();
        for (std::size_t i = 0; i < deformableMeshFilters.size(); ++i) {
            MeshRenderer* renderer = deformableMeshFilters[i].get();
            if (!renderer || !renderer->mesh) continue;
            DeformMesh(*renderer->mesh, originalMeshData[i].take(), collision, cos,
                       renderer->object(), rot);
        }
    }

    const std::span<const AudioClipPtr> clips = crashClips();
    // A car carried by another body (a transporter) whose collider made the contact stays quiet.
    const bool hitByCarrier =
        first.thisCollider && &first.thisCollider->object() == object().parent();
    if (!clips.empty() && !hitByCarrier) {
        const AudioClipPtr& clip = clips[static_cast<std::size_t>(
            engine().random().rangeInt(0, static_cast<int>(clips.size())))];
        AudioPlayer& player = VTX_CreateAudioSource::NewAudioSource(
            object(), "Crash Sound AudioSource", 5, 20, VTXSettings().maxCrashSoundVolume, clip,
            false, true, true);
        crashSound = &player;
        if (!player.isPlaying()) player.play();
    }
}

void VehicleController::DeformMesh(Mesh& mesh, std::span<const glm::vec3> originalMesh,
                                   const Collision& collision, float cos,
                                   SceneObject& meshTransform, const glm::quat& rot) {
    std::vector<glm::vec3> vertices = mesh.copyVertices();
    const bool limit = maximumDamage > 0.0f;
    for (const ContactPoint& contact : collision.contacts) {
        const glm::vec3 local = meshTransform.inverseTransformPoint(contact.point);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            glm::vec3& v = vertices[i];
            const float distance = glm::length(local - v);
            if (!(distance < damageRadius)) continue;
            // Full depth at the contact, nothing at the radius.
            const glm::vec3 dent = localVector * ((damageRadius - distance) / damageRadius) * cos;
            const glm::vec3 jitter = safeNormalize(glm::vec3(std::sin(kJitterFrequencyYZ * v.y),
                                                             std::sin(kJitterFrequencyYZ * v.z),
                                                             std::sin(kJitterFrequencyX * v.x))) *
                                     (randomizeVertices * kJitterScale);
            v += rot * (dent + jitter);
            if (limit && i < originalMesh.size()) {
                const glm::vec3& u = originalMesh[i];
                if (glm::length(v - u) > maximumDamage)
                    v = u + safeNormalize(v - u) * maximumDamage;
            }
        }
    }
    mesh.setVertices(vertices);
    mesh.recalculateNormals();
    mesh.recalculateBounds();
}

void VehicleController::CollisionParticles(const glm::vec3& contactPoint) {
    // Fire every idle spark from the front of the pool; a spark still playing means the last hit
    // is still showing, so this one fires no more.
    for (const Ref<ParticleEffect>& ref : contactSparkeList) {
        ParticleEffect* spark = ref.get();
        if (!spark || spark->playing()) return;
        spark->object().setPosition(contactPoint);
        spark->emission = true;
        spark->play();
    }
}

void VehicleController::Damage() {
    markStep(CarStep::Damage);
    if (repaired || !repairNow) return;
    repaired = true;
    if (originalMeshDataMissing(originalMeshData, deformableMeshFilters)) LoadOriginalMeshData();
    const float step = kRepairRate * engine().time().frameDeltaTime;
    for (std::size_t m = 0; m < deformableMeshFilters.size(); ++m) {
        MeshRenderer* renderer = deformableMeshFilters[m].get();
        if (!renderer || !renderer->mesh) continue;
        Mesh& mesh = *renderer->mesh;
        const std::vector<glm::vec3>& original = originalMeshData[m].take();
        std::vector<glm::vec3> vertices = mesh.copyVertices();
        for (std::size_t i = 0; i < vertices.size() && i < original.size(); ++i) {
            glm::vec3& v = vertices[i];
            const glm::vec3& u = original[i];
            v += (u - v) * step;
            if (glm::length(u - v) >= minimumVertDistanceForDamagedMesh) repaired = false;
        }
        mesh.setVertices(vertices);
        mesh.recalculateNormals();
        mesh.recalculateBounds();
    }
    if (repaired) repairNow = false;
}

void VehicleController::OtherVisuals() {
    markStep(CarStep::OtherVisuals);
    SceneObject* wheel = SteeringWheel.get();
    if (!wheel) return;

    // The rest rotation is captured once, the first time the model is turned.
    if (!steeringWheelRestCaptured) {
        orgSteeringWheelRot = wheel->localRotation();
        steeringWheelRestCaptured = true;
    }

    glm::vec3 axis = kRight;
    switch (steeringWheelRotateAround) {
        case SteeringWheelRotateAround::XAxis:
            axis = kRight;
            break;
        case SteeringWheelRotateAround::YAxis:
            axis = kUp;
            break;
        case SteeringWheelRotateAround::ZAxis:
            axis = kForward;
            break;
    }
    float steer = 0.0f;
    if (VTX_WheelCollider* fl = FrontLeftWheelCollider.get()) steer = physicsSteerAngle(*fl);
    wheel->setLocalRotation(orgSteeringWheelRot *
                            angleAxis(steer * steeringWheelAngleMultiplier, axis));
}

void VehicleController::ResetCar() {
    markStep(CarStep::ResetCar);
    RigidBody* body = rigid.get();
    if (speed >= kResetMaxSpeed || (body && body->isKinematic) || !VTXSettings().autoReset) return;
    const glm::vec3 euler = object().eulerAngles();  // degrees, each in [0, 360)
    const float roll = euler.z;
    if (!(roll > kResetMinRoll && roll < kResetMaxRoll)) return;

    resetTime += engine().time().frameDeltaTime;
    if (resetTime > kResetDelay) {
        object().setRotation(quatFromEuler(glm::vec3(0.0f, euler.y, 0.0f)));
        object().setPosition(object().position() + glm::vec3(0.0f, kResetLift, 0.0f));
        resetTime = 0.0f;
    }
}

}  // namespace ts
