/*
 * Turns the configuration's JSON into a GameConfig and reports what is wrong with it. gameConfig
 * goes through the shared record store, whose load fetches the JSON, runs parseGameConfig and
 * passes each error line on to the resources. Parsing gathers faults instead of stopping at the
 * first: a value that fails its check stays empty and the remaining ones are still read. Only a
 * top level or a "links" that is not an object ends the parse early.
 */
#include "platform/game_config.h"

#include <algorithm>
#include <utility>

#include "platform/fields.h"
#include "platform/web.h"

namespace ts {

namespace {

// Works on text, so leading zeros count: "0012345" passes, while "123456" fails on its length.
bool isGameIdentifier(const std::string& id) {
    return id.size() == 7 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads obj[key] into `out` when `valid` accepts it; otherwise one error line.
template <class Valid>
void readString(const nlohmann::json& obj, const char* key, const std::string& where,
                std::string& out, const char* expected, Valid valid,
                std::vector<std::string>& errors) {
    // `where` is empty for the top level, giving "/menuGameId", and "/links" one level down,
    // giving "/links/storePage".
    const std::string path = where + "/" + key;
    auto it = obj.find(key);
    if (it == obj.end()) {
        errors.push_back(path + ": missing (expected " + std::string(expected) + ")");
        return;
    }
    if (!it->is_string()) {
        errors.push_back(path + ": expected " + std::string(expected) + ", got " +
                         jsonTypeName(*it));
        return;
    }
    std::string value = it->get<std::string>();
    if (!valid(value)) {
        errors.push_back(path + ": expected " + std::string(expected) + ", got \"" + value + "\"");
        return;
    }
    out = std::move(value);
}

// Both callers have checked that `obj` is an object, which it.key() relies on. `keys` holds views,
// so the strings behind them must outlive the call; here they are literals.
void rejectUnknownKeys(const nlohmann::json& obj, const std::vector<std::string_view>& keys,
                       const std::string& where, std::vector<std::string>& errors) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
            errors.push_back(where + "/" + it.key() + ": unknown key");
}

}  // namespace

GameConfig parseGameConfig(const nlohmann::json& json, std::vector<std::string>& errors) {
    GameConfig c;
    if (!json.is_object()) {
        errors.push_back("expected an object at the top, got " + jsonTypeName(json));
        return c;
    }
    rejectUnknownKeys(json, {"primaryGameId", "menuGameId", "links"}, "", errors);
    constexpr const char* kId = "a 7-digit decimal string";
    readString(json, "primaryGameId", "", c.primaryGameId, kId, isGameIdentifier, errors);
    readString(json, "menuGameId", "", c.menuGameId, kId, isGameIdentifier, errors);
    // Two empty identifiers are equal too, but each has had its own error line by now, so they are
    // not compared. On a clash the first identifier is kept and the second emptied, like any other
    // faulty value.
    if (!c.primaryGameId.empty() && c.primaryGameId == c.menuGameId) {
        errors.push_back("/menuGameId: must differ from /primaryGameId");
        c.menuGameId.clear();
    }

    auto links = json.find("links");
    if (links == json.end() || !links->is_object()) {
        errors.push_back(std::string("/links: ") +
                         (links == json.end()
                              ? "missing (expected an object of addresses)"
                              : "expected an object of addresses, got " + jsonTypeName(*links)));
        // The identifiers read above are still returned; only the links stay empty.
        return c;
    }
    struct Link {
        const char* key;
        std::string GameLinks::*member;
    };
    // Pairs each JSON key with the member it fills. The loop below both reads the value and adds
    // the key to the accepted ones, so a new link needs one entry here and is then known to both
    // checks.
    static constexpr Link kLinks[] = {
        {"videoChannel", &GameLinks::videoChannel},
        {"moreGames", &GameLinks::moreGames},
        {"socialLinksPanel", &GameLinks::socialLinksPanel},
        {"socialSettingsPanel", &GameLinks::socialSettingsPanel},
        {"privacyLinksPanel", &GameLinks::privacyLinksPanel},
        {"privacySettingsPanel", &GameLinks::privacySettingsPanel},
        {"storePage", &GameLinks::storePage},
    };
    std::vector<std::string_view> keys;
    for (const Link& l : kLinks) {
        keys.push_back(l.key);
        readString(
            *links, l.key, "/links", c.links.*l.member, "an https address",
            [](const std::string& url) { return isAllowedWebAddress(url); }, errors);
    }
    rejectUnknownKeys(*links, keys, "/links", errors);
    return c;
}

GameConfig GameConfigStore::load(EngineContext& engine) {
    // resources().json() has reported a missing or malformed file already.
    const nlohmann::json* json = engine.resources().json(kResourcePath);
    if (!json) return {};
    const std::string file =
        (engine.resources().root() / (std::string(kResourcePath) + ".json")).string();
    std::vector<std::string> errors;
    GameConfig config = parseGameConfig(*json, errors);
    // A line comes out as the file's path, then for example ": /links/storePage: missing (expected
    // an https address)".
    for (const std::string& e : errors) engine.resources().reportError(file + ": " + e);
    return config;
}

const GameConfig& gameConfig(EngineContext& engine) {
    return *sharedRecordStore<GameConfigStore>(engine).get(engine);
}

}  // namespace ts
