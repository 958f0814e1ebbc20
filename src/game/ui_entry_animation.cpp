/*
 * Slides a subtree of rectangles to their resting places: enabling restarts the clock, and each
 * frame rewrites every position from the places recorded at the first enable, so no error builds
 * up.
 */
#include "game/ui_entry_animation.h"

#include "core/math.h"
#include "platform/engine.h"
#include "platform/widgets.h"

namespace ts {

void UiEntryAnimation::describe(TypeBuilder<UiEntryAnimation>& t) {
    t.field("offset", &UiEntryAnimation::offset).field("duration", &UiEntryAnimation::duration);
}

void UiEntryAnimation::onEnable() {
    // Captured once only: a later enable can find the rectangles still shifted by an unfinished
    // slide, and recording them then would make those places the resting ones.
    if (!captured_) {
        for (UiRect* r : object().getComponentsInChildren<UiRect>(true))
            placed_.push_back({Ref<UiRect>(r), r->position, r->compactPosition});
        captured_ = true;
    }
    elapsed_ = 0.0f;
    place(0.0f);
}

void UiEntryAnimation::onFrame() {
    if (elapsed_ >= duration) return;
    const AnimatorController* animator = object().getComponent<AnimatorController>();
    if (animator && !animator->enabled()) return;  // stopped: stays as it is
    elapsed_ += engine().time().frameDeltaTime;
    place(duration > 0.0f ? clamp01(elapsed_ / duration) : 1.0f);
}

void UiEntryAnimation::place(float share) {
    // Cubic ease-out: at share 0.5 eased is 0.875, so an offset of -900 has shrunk to -112.5.
    const float eased = 1.0f - (1.0f - share) * (1.0f - share) * (1.0f - share);
    const glm::vec2 shift = offset * (1.0f - eased);
    for (const Placed& p : placed_)
        if (UiRect* r = p.rect.get()) {
            r->position = p.position + shift;
            r->compactPosition = p.compactPosition + shift;
        }
}

}  // namespace ts
