#pragma once
// Small behaviours the level scenes put on their objects: switching a car's controller on when
// the car starts, handing the view from the player camera to a second camera, releasing a parked
// body to the physics when the player's car arrives, and spinning an object.
//
// None of them reads or writes the progress store.
#include <glm/vec4.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"
#include "platform/sequence.h"

namespace ts {

class Collider;
class TypeRegistry;

// Switches on the VTX_CarControllerV3 of its own object on its first frame, so a car placed with
// its controller off (a traffic car) starts driving from then on.
class ActivateAICars : public Component {
  public:
    void onFirstFrame() override;
};

// The same effect as ActivateAICars; scenes use both names.
class SelfActivate : public Component {
  public:
    void onFirstFrame() override;
};

// When anything enters its trigger volume, plays the player camera's clip "CamAnim" and one
// second later hides the player camera and shows the second one. There is no guard: every entry
// replays the clip and repeats the hand-over.
class ActivateCamAnim : public Component {
  public:
    Ref<SceneObject> PlayerCam;   // replaced by the object tagged "PlayerCam" on the first frame
    Ref<SceneObject> PlayerCam2;  // replaced by the object tagged "PlayerCam2" on the first frame

    static constexpr float kHandOverDelay = 1.0f;  // s from the clip's start to the camera switch

    void onFirstFrame() override;
    void onTriggerEnter(Collider& other) override;
    Sequence camm();

    static void describe(TypeBuilder<ActivateCamAnim>& t);
};

// Makes its own rigid body dynamic when a collider whose object is tagged "Player" enters its
// trigger volume; nothing makes it kinematic again.
class Disablerigidbody : public Component {
  public:
    void onTriggerEnter(Collider& other) override;
};

// Turns its object about its own vertical axis by rotatespeed × 180 degrees every frame. The
// angle is per frame, not per second, so the spin follows the frame rate.
class Rotate : public Component {
  public:
    float rotatespeed = 0.02f;

    void onFrame() override;
    static void describe(TypeBuilder<Rotate>& t);
};

// Gives its level its own sky: on its first frame (once the shared interface's camera exists) it
// sets the clear colour of the camera tagged "PlayerCam", which tints the horizon, and the
// camera's zenith colour, the sky overhead. A scene without that camera keeps its sky.
//
// `zenith` with alpha 0 (the default) is worked out from `color`: a night tint (luminance below
// kNightLuminance) darkens the sky overhead to half the tint, any brighter tint keeps the day
// zenith, so only dark levels change overhead.
class SkyTint : public Component {
  public:
    glm::vec4 color{0.45f, 0.65f, 0.9f, 1.0f};
    glm::vec4 zenith{0.0f};

    static constexpr float kNightLuminance = 0.1f;  // Rec. 709 weights, 0 … 1

    // The zenith colour this tint gives the camera (alpha 0: the day zenith).
    glm::vec4 zenithColor() const;

    void onFirstFrame() override;
    static void describe(TypeBuilder<SkyTint>& t);
};

// "ActivateAICars", "SelfActivate", "ActivateCamAnim", "Disablerigidbody", "Rotate", "SkyTint".
void registerSceneHelperTypes(TypeRegistry& types);

}  // namespace ts
