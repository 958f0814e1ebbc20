#pragma once
// UiEntryAnimation: the entry animation of an interface panel. Each time the panel is shown it
// slides in from `offset` to where the scene placed it, easing out over `duration` seconds,
// moving its whole subtree (every UiRect below it, at its desktop and its phone place)
// together. It plays while the panel's AnimatorController is enabled: switching that off stops
// the panel where the animation left it.
#include <vector>

#include <glm/vec2.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"

namespace ts {

struct UiRect;

class UiEntryAnimation : public Component {
  public:
    glm::vec2 offset{0.0f, -900.0f};  // reference pixels the panel starts away from its place
    float duration = 0.4f;            // seconds

    void onEnable() override;
    void onFrame() override;

    static void describe(TypeBuilder<UiEntryAnimation>& t);

  private:
    void place(float share);  // 0 at the start offset … 1 in place

    struct Placed {
        Ref<UiRect> rect;
        glm::vec2 position;         // as the scene placed it
        glm::vec2 compactPosition;  // the same on a phone's screen
    };
    std::vector<Placed> placed_;
    float elapsed_ = 0.0f;
    bool captured_ = false;
};

}  // namespace ts
