/*
 * Swaps a panel and the button bar, hiding the outgoing object before showing the incoming one, so
 * one switch never has both on screen.
 */
#include "menus/panel_switch.h"

namespace ts {

namespace {
// An empty reference is skipped.
void show(Ref<SceneObject>& object, bool shown) {
    if (auto* o = object.get()) o->setShown(shown);
}
}  // namespace

void PanelSwitch::Open() {
    show(Bar, false);
    show(Panel, true);
}

void PanelSwitch::Close() {
    show(Panel, false);
    show(Bar, true);
}

void PanelSwitch::describe(TypeBuilder<PanelSwitch>& t) {
    t.field("Panel", &PanelSwitch::Panel)
        .field("Bar", &PanelSwitch::Bar)
        .op("Open", &PanelSwitch::Open)
        .op("Close", &PanelSwitch::Close);
}

}  // namespace ts
