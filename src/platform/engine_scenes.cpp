// Scenes and templates: scene load requests and loads (with their "include"d scenes), and the
// building of object trees from scene and template JSON: objects, components, their fields.
//
// Index of this file:
// - Scenes: loadScene (by name and by index), collectScene, loadSceneNow
// - Templates and trees: buildError, buildTree, applyFields, instantiateTree, instantiate
#include <algorithm>
#include <iterator>

#include "core/vecmath.h"
#include "platform/engine.h"

namespace ts {

// ---------------------------------------------------------------- scenes

bool EngineContext::loadScene(std::string_view name) {
    // A name passes if it is in the scene list or if Scenes/<name>.json exists, so a scene outside
    // the list can be loaded too. This only checks: a malformed file is found later, in
    // collectScene.
    if (scenes_.indexOf(name) < 0 && !resources_.exists("Scenes/" + std::string(name), ".json")) {
        log_.error("scene \"" + std::string(name) + "\" is not in the scene list");
        return false;
    }
    // Only the request is recorded here. A second request made before the load replaces the first,
    // so the last name asked for is the one performSceneLoad loads.
    pendingScene_ = std::string(name);
    loadPending_ = true;
    return true;
}

// Turns the index into its name and goes through the overload above, so both kinds of request
// share one pending name. With 3 scenes, 0 to 2 are valid; -1 and 3 are logged and refused without
// touching a request already pending.
bool EngineContext::loadScene(int index) {
    if (index < 0 || index >= static_cast<int>(scenes_.names.size())) {
        log_.error("scene index " + std::to_string(index) + " is outside the scene list (" +
                   std::to_string(scenes_.names.size()) + " scenes)");
        return false;
    }
    return loadScene(scenes_.names[static_cast<std::size_t>(index)]);
}

// The result is dropped: when the load fails, the current scene simply goes on.
void EngineContext::performSceneLoad() {
    loadSceneNow(pendingScene_);
}

namespace {

// Objects in `list` and below, counting no further than `limit` + 1.
std::size_t countObjects(const nlohmann::json& list, std::size_t limit) {
    // The early stops keep an oversized file from being walked to its end. With limit 3, one
    // object holding 5 children counts 1, passes 3 - 1 = 2 down, gets 3 back and returns 4, which
    // is enough to tell the caller the limit is broken. `limit - n` cannot wrap, because n > limit
    // has already returned.
    std::size_t n = 0;
    if (!list.is_array()) return n;
    for (const auto& o : list) {
        if (++n > limit) return n;
        // An entry that is not an object still counts, though it has no children to look into;
        // buildTree reports it later.
        if (!o.is_object()) continue;
        if (const auto it = o.find("children"); it != o.end()) n += countObjects(*it, limit - n);
        if (n > limit) return n;
    }
    return n;
}

}  // namespace

// Gathers a scene and its includes depth first, each include ahead of the scene that names it: if
// A includes B and C, and B includes D, `parts` ends as D, B, C, A. Nothing is built here, so any
// failure can simply be passed up. There is no check for repeats: a scene reached by two includes
// is listed, and later built, twice.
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
            // The requested scene has depth 0, so a chain of four includes below it passes and a
            // fifth is refused. This is also what ends a scene that includes itself, directly or
            // through others.
            if (depth >= 4) {
                buildError(source, "/include/" + std::to_string(i),
                           "includes nest deeper than 4 scenes (a cycle?)");
                return false;
            }
            // `parts` holds finished scenes only; the + 1 stands for the scene being read, which
            // is pushed after its includes. Were the limit 3, a scene with two includes already
            // collected would be refused a third.
            if (parts.size() + 1 >= kMaxSceneFiles) {
                buildError(source, "/include/" + std::to_string(i),
                           "the scene being loaded includes more than " +
                               std::to_string(kMaxSceneFiles - 1) + " scene files in all");
                return false;
            }
            if (!collectScene(inc[i].get<std::string>(), depth + 1, parts, objects)) return false;
        }
    }
    // `objects` is one running total for the whole load, and only what is left of the limit is
    // passed on. The subtraction cannot wrap: a total above the limit returns false below, and
    // that failure ends every call further up.
    objects += countObjects((*scene)["objects"], kMaxSceneObjects - objects);
    if (objects > kMaxSceneObjects) {
        buildError(source, "/objects",
                   "the scene being loaded holds more than " + std::to_string(kMaxSceneObjects) +
                       " objects with its includes");
        return false;
    }
    // The part points into the parsed document rather than copying it, so the document has to stay
    // in place until loadSceneNow has applied the fields.
    parts.push_back({scene, source});
    return true;
}

// Works in fixed stages: read every file, tear down the old scene, build all objects, set all
// fields, run the creation steps. False is returned only before the teardown; from then on a bad
// object or field is reported and the load still returns true.
bool EngineContext::loadSceneNow(std::string_view name) {
    // performSceneLoad passes a view of pendingScene_, and a callback run during the load may call
    // loadScene and overwrite that string. The copy keeps the name intact to the end.
    const std::string sceneName(name);
    // Systems hear sceneReading even when the load then fails; sceneUnloading below comes only
    // once all the files have been accepted.
    forEachSystem([](EngineSystem& sys) { sys.sceneReading(); });
    std::vector<ScenePart> parts;
    // A missing or malformed scene leaves the current one as it is.
    std::size_t objects = 0;
    if (!collectScene(sceneName, 0, parts, objects)) return false;
    if (beforeSceneLoad_) beforeSceneLoad_();
    forEachSystem([&](EngineSystem& sys) { sys.sceneUnloading(); });

    // Non-persistent roots go, with all their components and sequences.
    std::vector<SceneObject*> old;
    // The roots to remove are gathered first, so that no loop is walking roots_ while destroy
    // callbacks run or objects are detached.
    for (auto& r : roots_)
        if (!r->persistent_) old.push_back(r.get());
    // Callbacks run for all the old roots before the first one is detached, so none of them finds
    // part of the old scene already taken away.
    for (auto* o : old) runDestroyCallbacks(*o);
    compactComponents();
    for (auto* o : old) detach(*o);

    // Set between teardown and building: destroy callbacks still see the old scene's name,
    // creation steps see the new one. The index is negative for a scene that was found as a file
    // but is not in the list.
    activeSceneName_ = sceneName;
    activeSceneIndex_ = scenes_.indexOf(sceneName);

    // Every object of every part exists before any field is set, so references may point
    // across parts; then the creation steps run in file order.
    struct Built {
        // Three parallel lists: entry i of each belongs to the same component. They are kept per
        // part because applyFields needs that part's file name for its messages.
        std::vector<Component*> comps;
        std::vector<const nlohmann::json*> compJson;
        std::vector<std::string> compPointer;
    };
    std::vector<Built> built(parts.size());
    std::vector<SceneObject*> made;
    // buildTree's result is not looked at: an entry it refuses has been reported and is left out,
    // and the objects after it are still built.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const auto& objects = (*parts[p].scene)["objects"];
        for (std::size_t i = 0; i < objects.size(); ++i)
            buildTree(objects[i], nullptr, made, built[p].comps, built[p].compJson,
                      built[p].compPointer, "/objects/" + std::to_string(i), parts[p].source);
    }
    for (std::size_t p = 0; p < parts.size(); ++p)
        applyFields(built[p].comps, built[p].compJson, built[p].compPointer, nullptr,
                    parts[p].source);
    // A separate loop, so that a creation step following a reference into another part finds that
    // component's authored values already set.
    for (auto& b : built)
        for (auto* c : b.comps) runCreation(*c);
    return true;
}

// ---------------------------------------------------------------- templates

void EngineContext::buildError(std::string_view source, std::string_view pointer,
                               std::string_view what) {
    // Gives "file: /objects/0/layer: message", or "file: message" when the pointer is empty
    // because the whole document is meant. It only reports; whether to go on is up to the caller.
    std::string text(source);
    if (!pointer.empty()) text += ": " + std::string(pointer);
    text += ": " + std::string(what);
    resources_.reportError(text);
}

// Creates the object, attaches its components and recurses into its children, but sets no
// component fields: it records each component with its JSON and pointer for applyFields. Parents
// come before children in all the lists. False means this node itself was refused, and then no
// object was created for it; a bad member is reported and the object kept.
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
    // Must stay in the order of enum Key, since the position found here is used as the Key and
    // readInto turns a Key back into its spelling: "layer" is at 2, which is kLayer.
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
    // The fallback for a missing name and for an invalid one, as the string codec changes its
    // target only on success.
    std::string name = "Object";
    if (member[kName] && !FieldCodec<std::string>::read(*member[kName], name, ctx, err))
        buildError(source, pointer + "/name", err);
    SceneObject& obj = createObject(name, parent);
    made.push_back(&obj);
    // True only if the key is present and its value was read, so the setters below are skipped
    // otherwise and the object keeps what createObject gave it. The codec follows from the type of
    // the variable passed in.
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
        // The integer codec accepts any int32, so the range is checked here; layers 0 to 31 are
        // what a 32-bit layer mask can hold.
        if (layer < 0 || layer > 31)
            buildError(source, pointer + "/layer", "expected a layer from 0 to 31");
        else
            obj.setLayer(layer);
    }
    bool shown = true;
    if (readInto(kShown, shown)) {
        obj.shown_ = shown;
        // The parent's flag is already final, because children are built last. A child with
        // "shown": true under a hidden parent is therefore inactive.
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
                // applyFields looks up fields and checks through typeInfo_, so it has to be set on
                // each component built here.
                c->typeInfo_ = info;
                // `c` is empty after the move; from here on the component is reached through
                // `ref`.
                Component& ref = obj.attach(std::move(c), false);
                // The three lists grow together, after the last `continue`, or their indices would
                // no longer match. compJson keeps the address of the element inside the document.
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
            // A refused child does not fail its parent: it is left out along with everything below
            // it, and its siblings are still built.
            for (std::size_t i = 0; i < list.size(); ++i)
                buildTree(list[i], &obj, made, comps, compJson, compPointer,
                          pointer + "/children/" + std::to_string(i), source, depth + 1);
        }
    }
    return true;
}

// Sets the authored fields of components that buildTree has made, going on after each error so
// that one load reports them all. The result tells whether everything was accepted; loadSceneNow
// and instantiateTree ignore it and keep the component.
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
        // nlohmann::json keeps an object's keys sorted, so fields are set in alphabetical order,
        // not in file order. No field's reading may rely on another having been set first.
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type") continue;
            // "enabled" belongs to every component and is handled ahead of the table, so a field
            // registered under this name, or as "type", would never be reached from a file.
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
            // ctx is shared by all fields of the component. Without this, the "/2" left by one
            // failed list would turn up in the message for the next field that fails.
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
            // Runs even if the file gives only one of the pair, since that one can clash with the
            // other's default. With defaults 1 and 5 and an authored low of 7, a check made by
            // TypeBuilder::ordered puts both back to 1 and 5, and the error points at the low
            // field.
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
    // buildTree returns false only before it creates the top object, so there is nothing to clean
    // up here.
    if (!buildTree(tree, parent, made, comps, compJson, compPointer, "", sourceName) ||
        made.empty())
        return nullptr;
    SceneObject* root = made.front();
    // Replaces any position and rotation the template gives its top object, while its scale
    // stands. Done before the creation steps, so they find the object already in place.
    root->setPosition(position);
    root->setRotation(rotation);
    // Passing the root makes paths resolve inside this copy: "Wheels/FL" is this instance's wheel,
    // not that of another copy of the template.
    applyFields(comps, compJson, compPointer, root, sourceName);
    for (auto* c : comps) runCreation(*c);
    return root;
}

// Takes a resource path without its extension, such as "Cars/TestCar". The full file name put
// together here serves only for error messages.
SceneObject* EngineContext::instantiate(std::string_view templatePath, const glm::vec3& position,
                                        const glm::quat& rotation, SceneObject* parent) {
    const nlohmann::json* tree = resources_.json(templatePath);
    if (!tree) return nullptr;
    const std::string source =
        resources_.root().string() + "/" + std::string(templatePath) + ".json";
    return instantiateTree(*tree, position, rotation, parent, source);
}

}  // namespace ts
