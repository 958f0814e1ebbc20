/*
 * Implements the level scenes' small behaviours as engine callbacks: first-frame set-up, trigger
 * entries and a per-frame spin. Cameras are found by tag and other parts by component lookup, and
 * a missing one is passed over. Only the camera hand-over spans several frames, as a sequence
 * started from its trigger.
 */
#include "scene/scene_helpers.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/type_registry.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"

namespace ts {

namespace {

void enableOwnController(SceneObject& object) {
    if (auto* controller = object.getComponent<VehicleController>()) controller->setEnabled(true);
}

void setShown(const Ref<SceneObject>& object, bool shown) {
    if (object) object->setShown(shown);
}

}  // namespace

void ActivateAICars::onFirstFrame() {
    enableOwnController(object());
}

void SelfActivate::onFirstFrame() {
    enableOwnController(object());
}

void ActivateCamAnim::onFirstFrame() {
    PlayerCam.reset(engine().findWithTag("PlayerCam"));
    PlayerCam2.reset(engine().findWithTag("PlayerCam2"));
    setShown(PlayerCam2, false);
}

void ActivateCamAnim::onTriggerEnter(Collider&) {
    start(camm());
}

Sequence ActivateCamAnim::camm() {
    // Without a camera or clip only the animation is skipped; the wait and the switch still
    // happen.
    if (PlayerCam)
        if (auto* clips = PlayerCam->getComponent<ClipAnimation>()) clips->play("CamAnim");
    co_await wait(kHandOverDelay);
    setShown(PlayerCam, false);
    setShown(PlayerCam2, true);
}

void ActivateCamAnim::describe(TypeBuilder<ActivateCamAnim>& t) {
    // A value given through either field lasts only until onFirstFrame sets both by tag.
    t.field("PlayerCam", &ActivateCamAnim::PlayerCam)
        .field("PlayerCam2", &ActivateCamAnim::PlayerCam2);
}

void Disablerigidbody::onTriggerEnter(Collider& other) {
    // Compares the tag of the collider's own object, so a differently tagged child of the player
    // does not count.
    if (other.object().tag() != "Player") return;
    if (auto* body = object().getComponent<RigidBody>()) body->setKinematic(false);
}

void Rotate::onFrame() {
    // The default 0.02 gives 3.6 degrees a frame, or 216 a second at 60 frames.
    const float degrees = rotatespeed * 180.0f;
    // Multiplying on the right turns about the object's own axis; on the left it would be the
    // parent's.
    object().setLocalRotation(object().localRotation() *
                              glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
}

void Rotate::describe(TypeBuilder<Rotate>& t) {
    t.field("rotatespeed", &Rotate::rotatespeed);
}

glm::vec4 SkyTint::zenithColor() const {
    // An authored zenith wins whatever the tint's brightness.
    if (zenith.a > 0.0f) return zenith;
    const float luminance = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
    if (luminance >= kNightLuminance) return glm::vec4(0.0f);
    // A tint of (0.04, 0.05, 0.1) has luminance 0.051, so it gives (0.02, 0.025, 0.05) with alpha
    // 1, which marks the colour as set. The default tint, at about 0.63, returns alpha 0 above.
    return glm::vec4(glm::vec3(color) * 0.5f, 1.0f);
}

void SkyTint::onFirstFrame() {
    if (SceneObject* cam = engine().findWithTag("PlayerCam"))
        if (auto* camera = cam->getComponent<Camera>()) {
            // Written once, so later changes to the fields do not reach the camera.
            camera->clearColor = color;
            camera->zenithColor = zenithColor();
        }
}

void SkyTint::describe(TypeBuilder<SkyTint>& t) {
    t.field("color", &SkyTint::color).field("zenith", &SkyTint::zenith);
}

void registerSceneHelperTypes(TypeRegistry& types) {
    types.add<ActivateAICars>("ActivateAICars");
    types.add<SelfActivate>("SelfActivate");
    types.add<ActivateCamAnim>("ActivateCamAnim");
    types.add<Disablerigidbody>("Disablerigidbody");
    types.add<Rotate>("Rotate");
    types.add<SkyTint>("SkyTint");
}

}  // namespace ts
