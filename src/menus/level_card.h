#pragma once
// LevelCard: a level selector page's card. It sits on the page ("Canvas/Levels/LevelImgK") and,
// each time the page is shown, fills it for that level of the ladder: its picture (a
// ScenePicture of the level's scene, dimmed while the level is locked), its line (the fast pass
// the finish asks for) and the player's best finish speed there, kept with the level's best run
// in the data folder. A locked level's card says instead what opens it.
//
// The card only reads: the lock keys the selector reads (it never writes progress either) and
// the best run the ghost keeps.
#include <string>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class LevelCard : public Component {
  public:
    std::int32_t level = 1;      // the level's number in the ladder
    Ref<SceneObject> Picture;    // carries the ScenePicture
    Ref<SceneObject> Threshold;  // text: the line, "250 km/h"
    Ref<SceneObject> Best;       // text: the best finish there, or what opens the level

    static constexpr float kLockedTint = 0.4f;  // a locked level's picture, this bright

    void onEnable() override;
    static void describe(TypeBuilder<LevelCard>& t);
};

}  // namespace ts
