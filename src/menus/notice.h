#pragma once
// Notice: a message the menus show for a few seconds, such as the showroom's "CAR UNLOCKED!"
// and "WATCH THE WHOLE VIDEO TO UNLOCK".
//
// It sits on the message's own object and acts whenever something shows that object: it hides
// its rivals (the other messages of its place, so one message shows at a time and the latest
// wins), and it hides itself after `seconds` of game time, or as soon as the page that was shown
// when it came up is no longer the one shown (a page turned, the panel closed). A button may bind
// `Close` to take it away at once: the unlock buttons do, so a second result of the same kind
// starts its seconds afresh instead of ending with the first one's. A message whose panel closes
// goes with it: opening the panel again does not bring an old result back.
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class Notice : public Component {
  public:
    float seconds = 3.0f;                  // s of game time it stays up
    std::vector<Ref<SceneObject>> rivals;  // hidden when this one shows
    std::vector<Ref<SceneObject>> pages;   // its panel's pages: it goes when the shown one changes

    void Close();

    void onEnable() override;
    // Its panel closed under it: it does not come back with the panel.
    void onDisable() override;
    void onFrame() override;
    static void describe(TypeBuilder<Notice>& t);

  private:
    const SceneObject* shownPage() const;

    float left_ = 0.0f;
    const SceneObject* page_ = nullptr;
};

}  // namespace ts
