// The state scripts read: `dump` prints all of it, `print` and `expect` read one value of it, and
// where that value is inside one object only that object's record is written.
#include <string>
#include <unordered_set>
#include <vector>

#include "app/ads_commands.h"
#include "app/script_driver.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

namespace ts::app {

namespace {

// The name the dump lists an object under: its path, with "#2", "#3" ... while that is taken.
template <class Taken>
std::string listingKey(const std::string& path, Taken taken) {
    std::string key = path;
    for (int n = 2; taken(key); ++n) key = path + "#" + std::to_string(n);
    return key;
}

// One object's record: path, tag, shown, its text, and its components' public fields.
nlohmann::ordered_json objectRecord(const SceneObject& o) {
    nlohmann::ordered_json j;
    j["path"] = o.path();
    j["tag"] = o.tag();
    j["shown"] = o.activeInHierarchy();
    if (auto* t = o.getComponent<TextWidget>()) j["text"] = t->text;
    nlohmann::ordered_json comps = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        const Component& c = o.component(i);
        if (c.destroyed()) continue;
        std::string key(c.typeName());
        for (int n = 2; comps.contains(key); ++n)
            key = std::string(c.typeName()) + "#" + std::to_string(n);
        nlohmann::ordered_json cj;
        cj["enabled"] = c.enabled();
        if (const TypeInfo* info = c.typeInfo())
            for (auto& f : info->fields) cj[f.name] = f.write(c);
        comps[key] = std::move(cj);
    }
    j["components"] = std::move(comps);
    return j;
}

// The records of `o` and everything below it, in the dump's order.
void dumpObject(const SceneObject& o, nlohmann::ordered_json& objects) {
    objects[listingKey(o.path(), [&](const std::string& k) { return objects.contains(k); })] =
        objectRecord(o);
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (!o.child(i).destroyRequested()) dumpObject(o.child(i), objects);
}

// The object `dump` lists under `key`, found by the dump's own walk and naming (a path met again
// gets "#2", "#3" ...), without writing any object's record.
const SceneObject* objectListedAs(const EngineContext& engine, const std::string& key) {
    std::unordered_set<std::string> listed;
    const SceneObject* found = nullptr;
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        std::string name =
            listingKey(o.path(), [&](const std::string& k) { return listed.contains(k); });
        if (name == key) {
            found = &o;
            return;
        }
        listed.insert(std::move(name));
        for (std::size_t i = 0; i < o.childCount() && !found; ++i)
            if (!o.child(i).destroyRequested()) self(self, o.child(i));
    };
    for (auto& r : engine.roots()) {
        if (found) break;
        if (!r->destroyRequested()) visit(visit, *r);
    }
    return found;
}

// The first two reference tokens of a JSON pointer, unescaped ("~1" is "/", "~0" is "~"); a
// missing token is left out.
std::vector<std::string> leadingTokens(std::string_view pointer) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (tokens.size() < 2 && at < pointer.size() && pointer[at] == '/') {
        const std::size_t end = std::min(pointer.find('/', at + 1), pointer.size());
        std::string token;
        for (std::size_t i = at + 1; i < end; ++i) {
            if (pointer[i] == '~' && i + 1 < end) {
                token += pointer[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                token += pointer[i];
            }
        }
        tokens.push_back(std::move(token));
        at = end;
    }
    return tokens;
}

// The state; without "objects" when `objects` is false, and with `onlyKey` only the record of
// `only` (nullptr: none) listed under that name.
nlohmann::ordered_json stateDocument(EngineContext& engine, bool takeLog, bool objects,
                                     const std::string* onlyKey, const SceneObject* only) {
    nlohmann::ordered_json d;
    d["frame"] = engine.time().frame;
    d["time"] = engine.time().time;
    d["scene"] = engine.activeSceneName();
    d["sceneIndex"] = engine.activeSceneIndex();
    if (objects) {
        nlohmann::ordered_json list = nlohmann::ordered_json::object();
        if (onlyKey) {
            if (only) list[*onlyKey] = objectRecord(*only);
        } else {
            for (auto& r : engine.roots())
                if (!r->destroyRequested()) dumpObject(*r, list);
        }
        d["objects"] = std::move(list);
    }
    nlohmann::ordered_json store = nlohmann::ordered_json::object();
    for (const auto& e : engine.store().entries()) {
        if (e.type == ValueType::Int)
            store[e.key] = e.i;
        else
            store[e.key] = e.f;
    }
    d["store"] = std::move(store);
    if (auto ads = dumpAds(engine); !ads.is_null()) d["ads"] = std::move(ads);
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    if (takeLog)
        for (auto& l : engine.log().takeCaptured())
            log.push_back({{"level", std::string(toString(l.level))}, {"text", l.text}});
    d["log"] = std::move(log);
    return d;
}

}  // namespace

nlohmann::ordered_json dumpState(EngineContext& engine, bool takeLog) {
    return stateDocument(engine, takeLog, true, nullptr, nullptr);
}

nlohmann::ordered_json dumpStateFor(EngineContext& engine, std::string_view pointer) {
    const std::vector<std::string> tokens = leadingTokens(pointer);
    if (tokens.empty()) return dumpState(engine, false);
    if (tokens[0] != "objects") return stateDocument(engine, false, false, nullptr, nullptr);
    if (tokens.size() < 2) return dumpState(engine, false);
    // A name the dump would not list leaves "objects" without it, as in the whole dump.
    return stateDocument(engine, false, true, &tokens[1], objectListedAs(engine, tokens[1]));
}

}  // namespace ts::app
