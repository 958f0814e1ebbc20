#include "flow/boot.h"

#include "flow/levels.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "platform/type_registry.h"

namespace ts {

namespace {

const LoadLevel* bootOf(const SceneObject& object) {
    return object.getComponent<LoadLevel>();
}

}  // namespace

void LoadLevel::onFirstFrame() {
    EngineContext& e = engine();
    KeyValueStore& store = e.store();
    e.keepAcrossLoads(object());
    // The removal happens at the end of the frame; this copy's remaining steps still run, and its
    // resume is what a reload of "Level1" relies on.
    if (e.countActive<LoadLevel>() >= 2) {
        leaving_ = true;
        e.destroy(object());
    }
    starts = store.getInt("starts", 0);
    resetint = store.getInt("resetint", 0);
    if (starts == 0) {
        // A level after the first of the ladder; any other recorded value (0, 1, 7 …) loads
        // nothing.
        const int reached = store.getInt("levelreach", 0);
        if (const LevelRow* level = levelTable(e).level(reached); level && reached >= 2)
            e.loadScene(level->scene);
    }
    // A hold that was in its first wait when the game was closed runs out from here.
    if (resetint == 1) start(ress());
}

void LoadLevel::NextLVL() {
    KeyValueStore& store = engine().store();
    starts = 1;
    store.setInt("starts", 1);
    resetint = 1;
    store.setInt("resetint", 1);
    start(ress());
}

Sequence LoadLevel::ress() {
    co_await wait(kHoldFirstWait);
    resetint = 0;
    engine().store().setInt("resetint", 0);
    co_await wait(kHoldSecondWait);
    starts = 0;
    engine().store().setInt("starts", 0);
}

void LoadLevel::describe(TypeBuilder<LoadLevel>& t) {
    t.field("starts", &LoadLevel::starts)
        .field("resetint", &LoadLevel::resetint)
        .op("NextLVL", &LoadLevel::NextLVL);
}

SceneObject* findBootObject(EngineContext& engine) {
    const auto tagged = engine.findAllWithTag("LoadLevel");
    auto staying = [](const SceneObject* o) {
        const LoadLevel* boot = bootOf(*o);
        return boot && !boot->leaving();
    };
    // Persistent objects come first in the lookup; a copy that is leaving is never the answer.
    for (SceneObject* o : tagged)
        if (o->persistent() && staying(o)) return o;
    for (SceneObject* o : tagged)
        if (staying(o)) return o;
    return nullptr;
}

void registerFlowTypes(TypeRegistry& types) {
    types.add<LoadLevel>("LoadLevel");
}

}  // namespace ts
