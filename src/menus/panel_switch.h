#pragma once
// PanelSwitch: the menus' way of opening and closing a panel from a button. A button carries one
// and binds Open or Close in its onClick list next to whatever else it does. Open shows `Panel`
// and hides `Bar` (the menu's button bar, so only one screen takes presses at a time); Close does
// the opposite. Either reference may be empty, so a button can only show or only hide.

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class PanelSwitch : public Component {
  public:
    Ref<SceneObject> Panel;
    Ref<SceneObject> Bar;

    void Open();
    void Close();

    static void describe(TypeBuilder<PanelSwitch>& t);
};

}  // namespace ts
