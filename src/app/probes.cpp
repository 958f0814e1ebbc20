/*
 * Writes down what the engine calls on one object and in which frame, and offers operations that
 * exercise timers, destruction and scene loading. The engine callbacks count, read the input and
 * pass through record(), which drops entries once the recording window since creation has closed.
 * The describe() table gives fields and operations the names by which they are registered, and
 * registerProbeTypes adds the type to the registry.
 */
#include "app/probes.h"

#include "platform/engine.h"

namespace ts::app {

void EngineProbe::describe(TypeBuilder<EngineProbe>& t) {
    t.field("recordFrames", &EngineProbe::recordFrames)
        .field("countdownText", &EngineProbe::countdownText)
        .field("target", &EngineProbe::target)
        .field("nextScene", &EngineProbe::nextScene)
        .field("events", &EngineProbe::events)
        .field("frames", &EngineProbe::frames)
        .field("physicsSteps", &EngineProbe::physicsSteps)
        .field("horizontal", &EngineProbe::horizontal)
        .field("pointerHeld", &EngineProbe::pointerHeld)
        .field("upHeld", &EngineProbe::upHeld)
        .op("StartCountdown", &EngineProbe::StartCountdown)
        .op("DestroyTarget", &EngineProbe::DestroyTarget)
        .op("LoadNext", &EngineProbe::LoadNext)
        .op("KeepAcrossLoads", &EngineProbe::KeepAcrossLoads)
        .op("Hide", &EngineProbe::Hide);
}

void EngineProbe::record(const std::string& what) {
    const auto frame = engine().time().frame;
    // The window includes both ends: created in frame 10 with recordFrames 2, entries from frames
    // 10, 11 and 12 are kept and those from 13 on are dropped.
    if (frame - createdFrame_ > recordFrames) return;
    events.push_back(std::to_string(frame) + ":" + what);
}

void EngineProbe::onCreate() {
    // Must come before the first record(): with createdFrame_ still 0, an object created in frame
    // 500 would lose its "create" entry.
    createdFrame_ = engine().time().frame;
    record("create");
    start(endOfCreationFrame());
}

Sequence EngineProbe::endOfCreationFrame() {
    co_await endOfFrame();
    record("endOfFrame");
}

void EngineProbe::onFrame() {
    ++frames;
    horizontal = engine().input().axis("Horizontal");
    pointerHeld = engine().input().pointer();
    upHeld = engine().input().key("up");
    record("frame");
}

void EngineProbe::onPhysicsStep() {
    ++physicsSteps;
    // One entry per frame is enough to show where the physics phase falls.
    const auto frame = engine().time().frame;
    // lastPhysicsFrame_ starts at -1, so a step in frame 0 is recorded too.
    if (frame != lastPhysicsFrame_) record("physics");
    lastPhysicsFrame_ = frame;
}

void EngineProbe::StartCountdown() {
    start(countdown());
}

Sequence EngineProbe::countdown() {
    // The first part runs inside StartCountdown itself.
    if (auto* t = countdownText.get()) t->text = "3";
    // The widget can go away during a wait, so the reference is resolved again after each one
    // instead of keeping the pointer.
    co_await wait(1.0f);
    if (auto* t = countdownText.get()) t->text = "2";
    co_await wait(1.0f);
    if (auto* t = countdownText.get()) t->text = "1";
    co_await wait(1.0f);
    if (auto* t = countdownText.get()) t->text = "GO";
}

void EngineProbe::DestroyTarget() {
    if (SceneObject* o = target.get()) {
        engine().destroy(*o);
        // Destroys take effect at the end of the frame: the target is still there now.
        record(std::string("destroy requested, target ") + (target ? "still there" : "gone"));
    }
}

void EngineProbe::LoadNext() {
    if (!nextScene.empty()) engine().loadScene(nextScene);
}

void EngineProbe::KeepAcrossLoads() {
    engine().keepAcrossLoads(object());
}

void registerProbeTypes(TypeRegistry& types) {
    types.add<EngineProbe>("EngineProbe");
}

}  // namespace ts::app
