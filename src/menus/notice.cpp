/*
 * Runs a message's countdown: onEnable records the time left and the page shown, and onFrame
 * closes the message when either no longer holds.
 */
#include "menus/notice.h"

#include "platform/engine.h"

namespace ts {

const SceneObject* Notice::shownPage() const {
    // The first active page counts; with none active or an empty list this is nullptr, and a
    // notice without pages goes by time alone.
    for (const Ref<SceneObject>& p : pages)
        if (const SceneObject* o = p.get(); o && o->activeInHierarchy()) return o;
    return nullptr;
}

void Notice::onEnable() {
    for (Ref<SceneObject>& r : rivals)
        if (SceneObject* o = r.get(); o && o != &object()) o->setShown(false);
    left_ = seconds;
    page_ = shownPage();
}

void Notice::onDisable() {
    if (!object().destroyRequested()) Close();
}

void Notice::onFrame() {
    left_ -= engine().time().deltaTime();
    if (left_ <= 0.0f || shownPage() != page_) Close();
}

void Notice::Close() {
    object().setShown(false);
}

void Notice::describe(TypeBuilder<Notice>& t) {
    t.field("seconds", &Notice::seconds)
        .field("rivals", &Notice::rivals)
        .field("pages", &Notice::pages)
        .op("Close", &Notice::Close);
}

}  // namespace ts
