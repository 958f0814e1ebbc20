// The engine context: its lifetime, components and their activity, objects and the lookups
// over them, the dispatch of trigger, collision and operation calls, and the frame loop.
// Reading scenes and building object trees from JSON live in engine_scenes.cpp.
//
// Index of this file:
// - Lifetime: the constructor, ~EngineContext, destroyAllObjects, endAllObjects
// - Components: registration, creation steps, activity, sequences
// - Objects: creating, reparenting, destroying (now and at the end of the frame), persistence
// - Lookups: findWithTag, findAllWithTag, find
// - Dispatch: triggers, collisions, operations by name
// - Frame: first-frame steps, physics steps, EngineContext::frame
#include "platform/engine.h"

#include <algorithm>

#include "core/vecmath.h"
#include "platform/store/key_value_store.h"

namespace ts {

// Gives the position of the first match, so a name listed twice resolves to the earlier entry; -1
// means the name is not in the list.
int SceneList::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// The parameter is moved into config_ at once, so the later initialisers read config_ and not
// config. That works because config_ is declared first in the class, and ownStore_ likewise stands
// before store_, which points into it. Members are initialised in declaration order, so moving
// those declarations would change what is read here.
EngineContext::EngineContext(Config config)
    : config_(std::move(config)),
      random_(config_.seed),
      resources_(config_.assetsRoot, log_),
      settings_(config_.settings),
      ownStore_(std::make_unique<MemoryStore>()),
      store_(ownStore_.get()) {
    time_.fixedDeltaTime = settings_.fixedDeltaTime;
}

EngineContext::~EngineContext() {
    // Objects go first, while the systems their components talk to still exist.
    destroyAllObjects();
    // Objects kept by endAllObjects have already had their callbacks; here their memory goes,
    // still ahead of the systems.
    ended_.clear();
    systems_.clear();
}

// Frees each batch of roots as soon as its callbacks have run, whereas endAllObjects moves the
// batch to ended_ and leaves freeing to the destructor.
void EngineContext::destroyAllObjects() {
    endRoots(false);
}

void EngineContext::endAllObjects() {
    endRoots(true);
}

void EngineContext::endRoots(bool keepAllocated) {
    // Destroy callbacks may create objects or keep some across loads; those go too.
    while (!roots_.empty()) {
        // Taking the list out leaves roots_ free to collect whatever the callbacks create, and the
        // next turn of the loop ends those. A callback that creates a new root each time it runs
        // would keep this loop going.
        auto doomed = std::move(roots_);
        roots_.clear();
        for (auto& r : doomed) runDestroyCallbacks(*r);
        // Must come before `doomed` is freed at the end of this turn, because the compaction reads
        // destroyed_ through the raw component pointers.
        compactComponents();
        if (keepAllocated)
            for (auto& r : doomed) ended_.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------- components

void EngineContext::registerComponent(Component& c) {
    // These lists borrow the component; its object owns it. The two runs flags are read only here,
    // so they must be set before registration, and changing them later does not move a component
    // in or out of a list.
    components_.push_back(&c);
    if (c.runsFrame_) frameRunners_.push_back(&c);
    if (c.runsPhysicsStep_) stepRunners_.push_back(&c);
    firstFramePending_.push_back(&c);
}

// Runs a component's creation step at most once. created_ is set before onCreate, so a nested call
// made from inside that callback returns at the first line. The activity check comes last, which
// puts the first onEnable after onCreate.
void EngineContext::runCreation(Component& c) {
    if (c.created_ || c.destroyed_) return;
    c.created_ = true;
    firstFrameDue_ = true;
    c.onCreate();
    notifyActivity(c);
}

// Compares the present state with the one last reported and calls back only on a change, so
// repeated calls are harmless. Before creation it does nothing: a component built under a hidden
// object gets no onDisable, because wasActive_ has not been set by an earlier onEnable.
void EngineContext::notifyActivity(Component& c) {
    if (!c.created_ || c.destroyed_) return;
    const bool active = c.isActive();
    if (active == c.wasActive_) return;
    // Stored before the callback, so if onEnable itself switches the component off, the nested
    // call sees a change from active to inactive and reports it.
    c.wasActive_ = active;
    if (active && !c.firstFrameDone_) firstFrameDue_ = true;
    if (active)
        c.onEnable();
    else
        c.onDisable();
}

void EngineContext::startSequence(Component& owner, Sequence sequence) {
    sequences_.setClock(time_.time, time_.frame);
    sequences_.start(std::move(sequence), owner.lifeToken());
}

// ---------------------------------------------------------------- objects

SceneObject& EngineContext::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    // Taken before the move below, since `obj` no longer holds the object once the parent or
    // roots_ owns it.
    SceneObject& ref = *obj;
    if (parent) {
        obj->parent_ = parent;
        // A child made under a hidden parent starts hidden in the hierarchy as well, without any
        // notification; it has no components yet that could need one.
        obj->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

// Unlinks the object from its parent or from roots_ and hands ownership to the caller. Dropping
// the result frees the whole tree, which is how loadSceneNow and processDestroys use it, so
// destroy callbacks and compactComponents must have run by then.
std::unique_ptr<SceneObject> EngineContext::detach(SceneObject& object) {
    auto& list = object.parent_ ? object.parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it == list.end()) return nullptr;
    auto owned = std::move(*it);
    list.erase(it);
    object.parent_ = nullptr;
    return owned;
}

void EngineContext::notifyReparented(SceneObject& object) {
    forEachSystem([&](EngineSystem& sys) { sys.objectReparented(object); });
}

void EngineContext::destroy(SceneObject& object) {
    // Filters only objects whose destruction has already begun. Asking does not set the flag, so
    // one object can be queued twice in a frame; processDestroys checks again for that.
    if (object.destroyRequested_) return;
    destroyQueue_.emplace_back(&object);
}

void EngineContext::destroy(Component& component) {
    destroyComponentQueue_.emplace_back(&component);
}

void EngineContext::destroyAfter(SceneObject& object, float seconds) {
    // Stores an absolute game time, so the delay follows the dt values passed to frame() and not
    // the wall clock. Requested at time 1.0 with 0.5 seconds, it falls due at 1.5.
    timedDestroys_.push_back({Ref<SceneObject>(&object), time_.time + seconds});
}

void EngineContext::keepAcrossLoads(SceneObject& object) {
    // Comes first because the code below and loadSceneNow look at persistent_ on roots only; a
    // kept child would still go with its parent.
    if (object.parent_) object.setParent(nullptr, true);
    if (object.persistent_) return;
    object.persistent_ = true;
    // Persistent roots stand first so tag lookups prefer them.
    auto owned = detach(object);
    // Looked up after detach, since erasing from roots_ would invalidate an iterator found
    // earlier. With roots P, A, B where only P is persistent, keeping B gives P, B, A: persistent
    // roots stay in the order they were kept.
    auto firstScene =
        std::find_if(roots_.begin(), roots_.end(), [](auto& r) { return !r->persistent_; });
    roots_.insert(firstScene, std::move(owned));
}

// Reports the end of one component: onDisable if it was last reported active, then onDestroy if it
// had been created. During onDisable destroyed_ is still false, and by onDestroy it is true. The
// object stays allocated; freeing is left to the callers.
void EngineContext::notifyDestroyed(Component& c) {
    if (c.destroyed_) return;
    if (c.wasActive_) {
        c.wasActive_ = false;
        c.onDisable();
    }
    c.destroyed_ = true;
    if (c.object_) ++c.object_->componentsVersion_;
    if (c.created_) c.onDestroy();
}

void EngineContext::runDestroyCallbacks(SceneObject& object) {
    // Marked before any callback, so tag and name searches made from one skip this subtree, and a
    // further destroy() on this object is ignored.
    object.destroyRequested_ = true;
    // Counts are read afresh on each turn because a callback may add components or children. An
    // object's own components end before those of its children.
    for (std::size_t i = 0; i < object.componentCount(); ++i) notifyDestroyed(object.component(i));
    for (std::size_t i = 0; i < object.childCount(); ++i) runDestroyCallbacks(object.child(i));
}

void EngineContext::destroyNow(SceneObject& object) {
    runDestroyCallbacks(object);
}

// Takes effect on the spot, in three steps that must keep this order: callbacks, removal from the
// scheduling lists, then erasing the owning pointer, which frees the component.
void EngineContext::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    notifyDestroyed(c);
    compactComponents();
    auto& list = c.object_->components_;
    std::erase_if(list, [&](auto& p) { return p.get() == &c; });
}

void EngineContext::compactComponents() {
    // Reads destroyed_ through the pointer, so each component must still be allocated when this
    // runs. erase_if keeps the order of the rest, which the creation-order loops rely on.
    const auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
    std::erase_if(components_, gone);
    std::erase_if(frameRunners_, gone);
    std::erase_if(stepRunners_, gone);
    compactFirstFramePending();
}

// Carries out the requests gathered since the last call, first moving due timed ones into the
// normal queue. The callbacks of the whole batch run before any object in it is freed, so one
// doomed object can still reach another in its onDestroy.
void EngineContext::processDestroys() {
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
        // The object went some other way before its time, for example with a scene load, so the
        // entry is dropped.
        if (!it->object) {
            it = timedDestroys_.erase(it);
        } else if (it->at <= time_.time + 1e-6) {
            // Pushed directly, without the check in destroy(). An object that is both timed and
            // queued by hand then appears twice, and the destroyRequested() state tested below
            // lets its callbacks run once.
            destroyQueue_.push_back(it->object);
            it = timedDestroys_.erase(it);
        } else {
            ++it;
        }
    }
    if (destroyQueue_.empty() && destroyComponentQueue_.empty()) return;
    // Callbacks may ask for more destroys; those wait for the next frame.
    auto objects = std::move(destroyQueue_);
    auto comps = std::move(destroyComponentQueue_);
    destroyQueue_.clear();
    destroyComponentQueue_.clear();
    // Single components go before whole objects. Each Ref is read at the moment of use, because an
    // earlier entry or its callbacks may already have removed the target.
    for (auto& c : comps)
        if (auto* p = c.get()) destroyComponentNow(*p);
    for (auto& r : objects)
        if (auto* o = r.get(); o && !o->destroyRequested_) runDestroyCallbacks(*o);
    compactComponents();
    for (auto& r : objects)
        if (auto* o = r.get()) detach(*o);  // frees the tree
}

namespace {

// Visits shown, live objects depth-first in hierarchy order until `visit` returns true.
template <class Visit>
bool visitShown(SceneObject& o, Visit& visit) {
    // A hidden or ending object cuts off its whole subtree, so its children are not looked at even
    // if their own flag says shown.
    if (!o.activeInHierarchy() || o.destroyRequested()) return false;
    if (visit(o)) return true;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (visitShown(o.child(i), visit)) return true;
    return false;
}

template <class Visit>
void visitShown(std::span<const std::unique_ptr<SceneObject>> roots, Visit visit) {
    for (auto& r : roots)
        if (visitShown(*r, visit)) return;
}

}  // namespace

SceneObject* EngineContext::findWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    // The assignment inside the condition yields a non-null pointer, so the visitor returns true
    // on the first match and the walk stops there.
    visitShown(roots(), [&](SceneObject& o) { return o.tag() == tag && (found = &o); });
    return found;
}

std::vector<SceneObject*> EngineContext::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    visitShown(roots(), [&](SceneObject& o) {
        // Collects and then returns false, which keeps the walk going to the end.
        if (o.tag() == tag) out.push_back(&o);
        return false;
    });
    return out;
}

// Without a slash the name may match at any depth; with one, the first part must be a root. For
// "Canvas/Panel/Button" the root is "Canvas" and "Panel/Button" is searched from it. If several
// roots share the name, each is tried until one leads to a shown object.
SceneObject* EngineContext::find(std::string_view nameOrPath) const {
    if (const auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
        const auto first = nameOrPath.substr(0, slash);
        for (auto& r : roots_) {
            if (r->name() != first || r->destroyRequested()) continue;
            SceneObject* o = r->find(nameOrPath.substr(slash + 1));
            if (o && o->activeInHierarchy()) return o;
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    visitShown(roots(), [&](SceneObject& o) { return o.name() == nameOrPath && (found = &o); });
    return found;
}

// ---------------------------------------------------------------- dispatch

void EngineContext::dispatchTriggerEnter(SceneObject& target, Collider& other) {
    // Walks by index and rereads the count, so a handler may add components to the target. The
    // active test is made just before each call and so takes account of what earlier handlers
    // switched off.
    for (std::size_t i = 0; i < target.componentCount(); ++i) {
        Component& c = target.component(i);
        if (c.isActive()) c.onTriggerEnter(other);
    }
}

void EngineContext::dispatchTriggerLeave(SceneObject& target, Collider& other) {
    for (std::size_t i = 0; i < target.componentCount(); ++i) {
        Component& c = target.component(i);
        if (c.isActive()) c.onTriggerLeave(other);
    }
}

void EngineContext::dispatchCollisionBegin(SceneObject& target, const Collision& collision) {
    for (std::size_t i = 0; i < target.componentCount(); ++i) {
        Component& c = target.component(i);
        if (c.isActive()) c.onCollisionBegin(collision);
    }
}

// Calls the operation on the first component that has it and stops, so two components with the
// same operation do not both run. An empty typeName accepts any type. Unlike the dispatch
// functions above it does not test isActive, so an operation also reaches hidden or disabled
// components.
bool EngineContext::callOperation(SceneObject& target, std::string_view typeName,
                                  std::string_view op) {
    for (std::size_t i = 0; i < target.componentCount(); ++i) {
        Component& c = target.component(i);
        if (c.destroyed_ || !c.typeInfo_) continue;
        if (!typeName.empty() && c.typeInfo_->name != typeName) continue;
        if (auto* o = c.typeInfo_->op(op)) {
            o->call(c);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- frame

namespace {

// Alive, past its first-frame step and active (Component::isActive, written out here: a
// registered component always has its object).
inline bool runsNow(const Component& c) {
    // The first-frame test keeps onFrame and onPhysicsStep from reaching a component before its
    // onFirstFrame, even if it became active halfway through a frame.
    return !c.destroyed() && c.hadFirstFrame() && c.enabled() && c.object().activeInHierarchy();
}

}  // namespace

void EngineContext::compactFirstFramePending() {
    std::erase_if(firstFramePending_,
                  [](Component* c) { return c == nullptr || c->destroyed_ || c->firstFrameDone_; });
}

void EngineContext::runFirstFrames() {
    // Nothing was created or made active since the last pass: every component still waiting
    // is still hidden or disabled.
    if (!firstFrameDue_) return;
    // Cleared before the pass, so a component a first-frame step makes active or creates
    // behind the pass's position is seen by the next one.
    firstFrameDue_ = false;
    // Only the components still waiting, in creation order; components created by a
    // first-frame step join the list and get theirs in this same pass.
    for (std::size_t i = 0; i < firstFramePending_.size(); ++i) {
        Component* c = firstFramePending_[i];
        // A component that is only hidden or disabled is passed over and stays on the list;
        // notifyActivity raises firstFrameDue_ when it becomes active.
        if (!c || c->destroyed_ || c->firstFrameDone_ || !c->created_ || !c->isActive()) continue;
        // Set before the call, so activity changes made inside onFirstFrame do not ask for another
        // pass on this component's behalf.
        c->firstFrameDone_ = true;
        c->onFirstFrame();
    }
    compactFirstFramePending();
}

void EngineContext::runPhysicsStep() {
    // While this is set, Time::deltaTime() returns the fixed step; systems' fixedStep calls below
    // run under it too.
    time_.inPhysicsStep = true;
    // Components made by a routine wait for the next step (they join behind `n`).
    const std::size_t n = stepRunners_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = stepRunners_[i];
        if (runsNow(*c)) c->onPhysicsStep();
    }
    forEachSystem([&](EngineSystem& sys) { sys.fixedStep(time_.fixedDeltaTime); });
    ++time_.physicsSteps;
    time_.inPhysicsStep = false;
}

void EngineContext::frame(double dt) {
    if (InputRecorder* recorder = input_.recorder()) recorder->frameStarts(dt);
    // The clock moves before anything else runs, so scene creation, physics and routines of this
    // frame see the same new time.
    time_.frame += 1;
    time_.frameDeltaTime = static_cast<float>(dt);
    time_.time += dt;
    // Copied each frame, so a step length changed directly through settings() also reaches Time.
    time_.fixedDeltaTime = settings_.fixedDeltaTime;
    sequences_.setClock(time_.time, time_.frame);
    input_.update(static_cast<float>(dt));

    // 1. scene load
    if (loadPending_) {
        // Cleared before loading, so a loadScene call made by a creation step of the new scene
        // stays pending for the next frame.
        loadPending_ = false;
        performSceneLoad();
    }
    // 2. first-frame steps
    runFirstFrames();
    // 3. fixed physics steps
    accumulator_ += dt;
    const double step = settings_.fixedDeltaTime;
    int steps = 0;
    // With a step of 0.02 and a frame of 0.05 from an empty accumulator, two steps run and about
    // 0.01 carries over. The small tolerance keeps rounding from pushing a due step into the next
    // frame. Under the default limit of 8, a frame of 0.5 runs 8 steps, and the roughly 0.34 left
    // is dropped below.
    while (accumulator_ + 1e-7 >= step && steps < settings_.maxPhysicsStepsPerFrame) {
        accumulator_ -= step;
        runPhysicsStep();
        ++steps;
    }
    // A frame that fell far behind drops the backlog instead of spiralling.
    if (steps == settings_.maxPhysicsStepsPerFrame && accumulator_ > step) accumulator_ = 0.0;
    // 4. per-frame routines
    const std::size_t n = frameRunners_.size();
    // Components created by a routine join behind `n` and wait for the next frame, as in
    // runPhysicsStep.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameRunners_[i];
        if (runsNow(*c)) c->onFrame();
    }
    forEachSystem([&](EngineSystem& sys) { sys.frameEnd(); });
    // 5. timed sequences
    sequences_.resumeTimed();
    // 6. end of frame
    sequences_.resumeEndOfFrame();
    // After the routines and sequences, so an object destroyed during the frame stays usable until
    // this point.
    processDestroys();
    if (web_.running() > 0) web_.reap(log_);
    input_.endFrame();
    // 7. between frames
    forEachSystem([](EngineSystem& sys) { sys.betweenFrames(); });
}

}  // namespace ts
