#include "platform/engine.h"

#include <algorithm>

#include "core/vecmath.h"
#include "platform/store/key_value_store.h"

namespace ts {

int SceneList::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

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
    ended_.clear();
    systems_.clear();
}

void EngineContext::destroyAllObjects() {
    endRoots(false);
}

void EngineContext::endAllObjects() {
    endRoots(true);
}

void EngineContext::endRoots(bool keepAllocated) {
    // Destroy callbacks may create objects or keep some across loads; those go too.
    while (!roots_.empty()) {
        auto doomed = std::move(roots_);
        roots_.clear();
        for (auto& r : doomed) runDestroyCallbacks(*r);
        compactComponents();
        if (keepAllocated)
            for (auto& r : doomed) ended_.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------- components

void EngineContext::registerComponent(Component& c) {
    components_.push_back(&c);
    if (c.runsFrame_) frameRunners_.push_back(&c);
    if (c.runsPhysicsStep_) stepRunners_.push_back(&c);
    firstFramePending_.push_back(&c);
}

void EngineContext::runCreation(Component& c) {
    if (c.created_ || c.destroyed_) return;
    c.created_ = true;
    firstFrameDue_ = true;
    c.onCreate();
    notifyActivity(c);
}

void EngineContext::notifyActivity(Component& c) {
    if (!c.created_ || c.destroyed_) return;
    const bool active = c.isActive();
    if (active == c.wasActive_) return;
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
    SceneObject& ref = *obj;
    if (parent) {
        obj->parent_ = parent;
        obj->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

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
    if (object.destroyRequested_) return;
    destroyQueue_.emplace_back(&object);
}

void EngineContext::destroy(Component& component) {
    destroyComponentQueue_.emplace_back(&component);
}

void EngineContext::destroyAfter(SceneObject& object, float seconds) {
    timedDestroys_.push_back({Ref<SceneObject>(&object), time_.time + seconds});
}

void EngineContext::keepAcrossLoads(SceneObject& object) {
    if (object.parent_) object.setParent(nullptr, true);
    if (object.persistent_) return;
    object.persistent_ = true;
    // Persistent roots stand first so tag lookups prefer them.
    auto owned = detach(object);
    auto firstScene =
        std::find_if(roots_.begin(), roots_.end(), [](auto& r) { return !r->persistent_; });
    roots_.insert(firstScene, std::move(owned));
}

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
    object.destroyRequested_ = true;
    for (std::size_t i = 0; i < object.componentCount(); ++i) notifyDestroyed(object.component(i));
    for (std::size_t i = 0; i < object.childCount(); ++i) runDestroyCallbacks(object.child(i));
}

void EngineContext::destroyNow(SceneObject& object) {
    runDestroyCallbacks(object);
}

void EngineContext::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    notifyDestroyed(c);
    compactComponents();
    auto& list = c.object_->components_;
    std::erase_if(list, [&](auto& p) { return p.get() == &c; });
}

void EngineContext::compactComponents() {
    const auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
    std::erase_if(components_, gone);
    std::erase_if(frameRunners_, gone);
    std::erase_if(stepRunners_, gone);
    compactFirstFramePending();
}

void EngineContext::processDestroys() {
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
        if (!it->object) {
            it = timedDestroys_.erase(it);
        } else if (it->at <= time_.time + 1e-6) {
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
    visitShown(roots(), [&](SceneObject& o) { return o.tag() == tag && (found = &o); });
    return found;
}

std::vector<SceneObject*> EngineContext::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    visitShown(roots(), [&](SceneObject& o) {
        if (o.tag() == tag) out.push_back(&o);
        return false;
    });
    return out;
}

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
        if (!c || c->destroyed_ || c->firstFrameDone_ || !c->created_ || !c->isActive()) continue;
        c->firstFrameDone_ = true;
        c->onFirstFrame();
    }
    compactFirstFramePending();
}

void EngineContext::runPhysicsStep() {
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
    time_.frame += 1;
    time_.frameDeltaTime = static_cast<float>(dt);
    time_.time += dt;
    time_.fixedDeltaTime = settings_.fixedDeltaTime;
    sequences_.setClock(time_.time, time_.frame);
    input_.update(static_cast<float>(dt));

    // 1. scene load
    if (loadPending_) {
        loadPending_ = false;
        performSceneLoad();
    }
    // 2. first-frame steps
    runFirstFrames();
    // 3. fixed physics steps
    accumulator_ += dt;
    const double step = settings_.fixedDeltaTime;
    int steps = 0;
    while (accumulator_ + 1e-7 >= step && steps < settings_.maxPhysicsStepsPerFrame) {
        accumulator_ -= step;
        runPhysicsStep();
        ++steps;
    }
    // A frame that fell far behind drops the backlog instead of spiralling.
    if (steps == settings_.maxPhysicsStepsPerFrame && accumulator_ > step) accumulator_ = 0.0;
    // 4. per-frame routines
    const std::size_t n = frameRunners_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameRunners_[i];
        if (runsNow(*c)) c->onFrame();
    }
    forEachSystem([&](EngineSystem& sys) { sys.frameEnd(); });
    // 5. timed sequences
    sequences_.resumeTimed();
    // 6. end of frame
    sequences_.resumeEndOfFrame();
    processDestroys();
    if (web_.running() > 0) web_.reap(log_);
    input_.endFrame();
    // 7. between frames
    forEachSystem([](EngineSystem& sys) { sys.betweenFrames(); });
}

// ---------------------------------------------------------------- scenes

bool EngineContext::loadScene(std::string_view name) {
    if (scenes_.indexOf(name) < 0 && !resources_.exists("Scenes/" + std::string(name), ".json")) {
        log_.error("scene \"" + std::string(name) + "\" is not in the scene list");
        return false;
    }
    pendingScene_ = std::string(name);
    loadPending_ = true;
    return true;
}

bool EngineContext::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(scenes_.names.size())) {
        log_.error("scene index " + std::to_string(index) + " is outside the scene list (" +
                   std::to_string(scenes_.names.size()) + " scenes)");
        return false;
    }
    return loadScene(scenes_.names[static_cast<std::size_t>(index)]);
}

void EngineContext::performSceneLoad() {
    loadSceneNow(pendingScene_);
}

namespace {

// Objects in `list` and below, counting no further than `limit` + 1.
std::size_t countObjects(const nlohmann::json& list, std::size_t limit) {
    std::size_t n = 0;
    if (!list.is_array()) return n;
    for (const auto& o : list) {
        if (++n > limit) return n;
        if (!o.is_object()) continue;
        if (const auto it = o.find("children"); it != o.end()) n += countObjects(*it, limit - n);
        if (n > limit) return n;
    }
    return n;
}

}  // namespace

bool EngineContext::collectScene(const std::string& name, int depth, std::vector<ScenePart>& parts,
                                 std::size_t& objects) {
    const std::string path = "Scenes/" + name;
    const nlohmann::json* scene = resources_.json(path);
    if (!scene) return false;
    const std::string source = resources_.root().string() + "/" + path + ".json";
    if (!scene->is_object() || !scene->contains("objects") || !(*scene)["objects"].is_array()) {
        buildError(source, "", "expected an object with an \"objects\" array");
        return false;
    }
    // "include": scenes whose objects come first (shared track geometry, shared UI).
    if (scene->contains("include")) {
        const auto& inc = (*scene)["include"];
        if (!inc.is_array()) {
            buildError(source, "/include", "expected an array of scene names");
            return false;
        }
        for (std::size_t i = 0; i < inc.size(); ++i) {
            if (!inc[i].is_string()) {
                buildError(source, "/include/" + std::to_string(i), "expected a scene name");
                return false;
            }
            if (depth >= 4) {
                buildError(source, "/include/" + std::to_string(i),
                           "includes nest deeper than 4 scenes (a cycle?)");
                return false;
            }
            if (parts.size() + 1 >= kMaxSceneFiles) {
                buildError(source, "/include/" + std::to_string(i),
                           "the scene being loaded includes more than " +
                               std::to_string(kMaxSceneFiles - 1) + " scene files in all");
                return false;
            }
            if (!collectScene(inc[i].get<std::string>(), depth + 1, parts, objects)) return false;
        }
    }
    objects += countObjects((*scene)["objects"], kMaxSceneObjects - objects);
    if (objects > kMaxSceneObjects) {
        buildError(source, "/objects",
                   "the scene being loaded holds more than " + std::to_string(kMaxSceneObjects) +
                       " objects with its includes");
        return false;
    }
    parts.push_back({scene, source});
    return true;
}

bool EngineContext::loadSceneNow(std::string_view name) {
    const std::string sceneName(name);
    std::vector<ScenePart> parts;
    // A missing or malformed scene leaves the current one as it is.
    std::size_t objects = 0;
    if (!collectScene(sceneName, 0, parts, objects)) return false;
    if (beforeSceneLoad_) beforeSceneLoad_();
    forEachSystem([&](EngineSystem& sys) { sys.sceneUnloading(); });

    // Non-persistent roots go, with all their components and sequences.
    std::vector<SceneObject*> old;
    for (auto& r : roots_)
        if (!r->persistent_) old.push_back(r.get());
    for (auto* o : old) runDestroyCallbacks(*o);
    compactComponents();
    for (auto* o : old) detach(*o);

    activeSceneName_ = sceneName;
    activeSceneIndex_ = scenes_.indexOf(sceneName);

    // Every object of every part exists before any field is set, so references may point
    // across parts; then the creation steps run in file order.
    struct Built {
        std::vector<Component*> comps;
        std::vector<const nlohmann::json*> compJson;
        std::vector<std::string> compPointer;
    };
    std::vector<Built> built(parts.size());
    std::vector<SceneObject*> made;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const auto& objects = (*parts[p].scene)["objects"];
        for (std::size_t i = 0; i < objects.size(); ++i)
            buildTree(objects[i], nullptr, made, built[p].comps, built[p].compJson,
                      built[p].compPointer, "/objects/" + std::to_string(i), parts[p].source);
    }
    for (std::size_t p = 0; p < parts.size(); ++p)
        applyFields(built[p].comps, built[p].compJson, built[p].compPointer, nullptr,
                    parts[p].source);
    for (auto& b : built)
        for (auto* c : b.comps) runCreation(*c);
    return true;
}

// ---------------------------------------------------------------- templates

void EngineContext::buildError(std::string_view source, std::string_view pointer,
                               std::string_view what) {
    std::string text(source);
    if (!pointer.empty()) text += ": " + std::string(pointer);
    text += ": " + std::string(what);
    resources_.reportError(text);
}

bool EngineContext::buildTree(const nlohmann::json& node, SceneObject* parent,
                              std::vector<SceneObject*>& made, std::vector<Component*>& comps,
                              std::vector<const nlohmann::json*>& compJson,
                              std::vector<std::string>& compPointer, const std::string& pointer,
                              std::string_view source, int depth) {
    if (!node.is_object()) {
        buildError(source, pointer, "expected an object, got " + jsonTypeName(node));
        return false;
    }
    if (depth >= kMaxObjectDepth) {
        buildError(source, pointer,
                   "objects nest deeper than " + std::to_string(kMaxObjectDepth) +
                       " levels of \"children\"");
        return false;
    }
    // One pass over the members finds each known key's value; a lookup per key would search
    // the member tree nine times for every object of a scene.
    enum Key { kName, kTag, kLayer, kShown, kPosition, kRotation, kScale, kComponents, kChildren };
    static constexpr std::string_view kKeys[] = {
        "name", "tag", "layer", "shown", "position", "rotation", "scale", "components", "children"};
    const nlohmann::json* member[std::size(kKeys)] = {};
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& key = it.key();
        const auto* known = std::find(std::begin(kKeys), std::end(kKeys), std::string_view(key));
        if (known != std::end(kKeys))
            member[known - std::begin(kKeys)] = &it.value();
        else
            buildError(source, pointer + "/" + key,
                       "unknown key (expected one of name, tag, layer, shown, position, rotation, "
                       "scale, components, children)");
    }

    // The pointer is only for messages, and every message here names its own.
    FieldContext ctx{*this, nullptr, {}};
    std::string err;
    std::string name = "Object";
    if (member[kName] && !FieldCodec<std::string>::read(*member[kName], name, ctx, err))
        buildError(source, pointer + "/name", err);
    SceneObject& obj = createObject(name, parent);
    made.push_back(&obj);
    auto readInto = [&](Key key, auto& value) {
        if (!member[key]) return false;
        if (!FieldCodec<std::decay_t<decltype(value)>>::read(*member[key], value, ctx, err)) {
            buildError(source, pointer + "/" + std::string(kKeys[key]), err);
            return false;
        }
        return true;
    };
    std::string tag;
    if (readInto(kTag, tag)) obj.setTag(tag);
    std::int32_t layer = 0;
    if (readInto(kLayer, layer)) {
        if (layer < 0 || layer > 31)
            buildError(source, pointer + "/layer", "expected a layer from 0 to 31");
        else
            obj.setLayer(layer);
    }
    bool shown = true;
    if (readInto(kShown, shown)) {
        obj.shown_ = shown;
        obj.activeInHierarchy_ = shown && (!parent || parent->activeInHierarchy_);
    }
    glm::vec3 v{0.0f};
    if (readInto(kPosition, v)) obj.setLocalPosition(v);
    glm::quat q{1, 0, 0, 0};
    if (readInto(kRotation, q)) obj.setLocalRotation(q);
    glm::vec3 s{1.0f};
    if (readInto(kScale, s)) obj.setLocalScale(s);

    if (member[kComponents]) {
        const auto& list = *member[kComponents];
        if (!list.is_array()) {
            buildError(source, pointer + "/components", "expected an array of components");
        } else {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string cp = pointer + "/components/" + std::to_string(i);
                const auto& cj = list[i];
                const auto typeIt = cj.find("type");  // end() for anything but an object
                if (typeIt == cj.end() || !typeIt->is_string()) {
                    buildError(source, cp, "expected an object with a \"type\" string");
                    continue;
                }
                const std::string& type = typeIt->get_ref<const std::string&>();
                const TypeInfo* info = types_.find(type);
                if (!info || !info->create) {
                    buildError(source, cp + "/type", "unknown component type \"" + type + "\"");
                    continue;
                }
                auto c = info->create();
                c->typeInfo_ = info;
                Component& ref = obj.attach(std::move(c), false);
                comps.push_back(&ref);
                compJson.push_back(&cj);
                compPointer.push_back(cp);
            }
        }
    }
    if (member[kChildren]) {
        const auto& list = *member[kChildren];
        if (!list.is_array()) {
            buildError(source, pointer + "/children", "expected an array of objects");
        } else {
            for (std::size_t i = 0; i < list.size(); ++i)
                buildTree(list[i], &obj, made, comps, compJson, compPointer,
                          pointer + "/children/" + std::to_string(i), source, depth + 1);
        }
    }
    return true;
}

bool EngineContext::applyFields(std::vector<Component*>& comps,
                                std::vector<const nlohmann::json*>& compJson,
                                std::vector<std::string>& compPointer, SceneObject* root,
                                std::string_view source) {
    bool ok = true;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        const auto& cj = *compJson[i];
        // A field's JSON pointer is spelled out only for a message: a level has thousands of
        // fields, and building it for each took two string copies a field.
        const auto pointerOf = [&](const std::string& key, std::string_view within = {}) {
            std::string p = compPointer[i];
            p += '/';
            p += key;
            p += within;
            return p;
        };
        FieldContext ctx{*this, root, {}};
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type") continue;
            if (key == "enabled") {
                if (!it.value().is_boolean()) {
                    buildError(source, pointerOf(key), "expected true or false");
                    ok = false;
                } else {
                    c.enabled_ = it.value().get<bool>();
                }
                continue;
            }
            const FieldInfo* f = c.typeInfo_->field(key);
            if (!f) {
                buildError(source, pointerOf(key),
                           "unknown field of " + c.typeInfo_->name + " (see its field table)");
                ok = false;
                continue;
            }
            ctx.pointer.clear();
            std::string err;
            if (!f->read(c, it.value(), ctx, err)) {
                // The codec left in ctx.pointer where inside the value it failed ("/2").
                buildError(source, pointerOf(key, ctx.pointer), err);
                ok = false;
            }
        }
        // Rules between fields (a minimum below its maximum), once all of them are read.
        for (const FieldCheck& check : c.typeInfo_->checks) {
            if (const std::string err = check.check(c); !err.empty()) {
                buildError(source, pointerOf(cj.contains(check.high) ? check.high : check.low),
                           err);
                ok = false;
            }
        }
    }
    return ok;
}

SceneObject* EngineContext::instantiateTree(const nlohmann::json& tree, const glm::vec3& position,
                                            const glm::quat& rotation, SceneObject* parent,
                                            std::string_view sourceName) {
    std::vector<SceneObject*> made;
    std::vector<Component*> comps;
    std::vector<const nlohmann::json*> compJson;
    std::vector<std::string> compPointer;
    if (!buildTree(tree, parent, made, comps, compJson, compPointer, "", sourceName) ||
        made.empty())
        return nullptr;
    SceneObject* root = made.front();
    root->setPosition(position);
    root->setRotation(rotation);
    applyFields(comps, compJson, compPointer, root, sourceName);
    for (auto* c : comps) runCreation(*c);
    return root;
}

SceneObject* EngineContext::instantiate(std::string_view templatePath, const glm::vec3& position,
                                        const glm::quat& rotation, SceneObject* parent) {
    const nlohmann::json* tree = resources_.json(templatePath);
    if (!tree) return nullptr;
    const std::string source =
        resources_.root().string() + "/" + std::string(templatePath) + ".json";
    return instantiateTree(*tree, position, rotation, parent, source);
}

}  // namespace ts
