#include "flow/levels.h"

#include <cmath>
#include <map>
#include <utility>

#include "platform/fields.h"

namespace ts {

namespace {

using nlohmann::json;

// row[key] as a non-empty string, or one error line and "".
std::string readName(const json& row, const char* key, const std::string& where, const char* what,
                     std::vector<std::string>& errors) {
    const std::string path = where + "/" + key;
    auto it = row.find(key);
    if (it == row.end()) {
        errors.push_back(path + ": missing (expected " + what + ")");
        return {};
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        errors.push_back(path + ": expected " + what + ", got " +
                         (it->is_string() ? std::string("an empty string") : jsonTypeName(*it)));
        return {};
    }
    return it->get<std::string>();
}

// row[key] for a level that is opened from the one before it (a name), or for the first level,
// which is always open (null).
std::string readOpening(const json& row, const char* key, const std::string& where, bool first,
                        const char* what, std::vector<std::string>& errors) {
    if (!first) return readName(row, key, where, what, errors);
    auto it = row.find(key);
    if (it != row.end() && !it->is_null())
        errors.push_back(where + "/" + key +
                         ": expected null (the first level is always open), got " +
                         jsonTypeName(*it));
    return {};
}

float readFastPass(const json& row, const std::string& where, std::vector<std::string>& errors) {
    const std::string path = where + "/fastPass";
    auto it = row.find("fastPass");
    if (it == row.end()) {
        errors.push_back(path + ": missing (expected km/h above 0)");
    } else if (!it->is_number()) {
        errors.push_back(path + ": expected km/h above 0, got " + jsonTypeName(*it));
    } else {
        const double kmh = it->get<double>();
        if (std::isfinite(kmh) && kmh > 0.0 && kmh <= kMaxAuthoredFloat)
            return static_cast<float>(kmh);
        errors.push_back(path + ": expected km/h above 0 (at most 1e6), got " + it->dump());
    }
    return std::numeric_limits<float>::infinity();
}

// Each value of `member` in one level only, among the first `rows`: a repeat is reported and
// cleared, so one key, tag or scene never stands for two levels.
void refuseRepeats(LevelTable& table, std::string LevelRow::*member, const char* key,
                   std::size_t rows, std::vector<std::string>& errors) {
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string& value = table.levels[i].*member;
        if (value.empty()) continue;
        auto [it, isNew] = seen.emplace(value, i);
        if (isNew) continue;
        errors.push_back("/levels/" + std::to_string(i) + "/" + key + ": \"" + value +
                         "\" is /levels/" + std::to_string(it->second) + "'s already");
        value.clear();
    }
}

}  // namespace

int LevelTable::levelOfScene(std::string_view scene) const {
    for (int n = 1; n <= count(); ++n)
        if (levels[static_cast<std::size_t>(n - 1)].scene == scene) return n;
    return 0;
}

int LevelTable::finishRowOf(int level) const {
    const LevelRow* row = this->level(level);
    if (!row || row->finishTag.empty()) return 0;
    // The finish handling judges only the levels that have one after them (car_controller.cpp).
    for (int n = 1; n < count(); ++n)
        if (this->level(n)->finishTag == row->finishTag) return n;
    return 0;
}

LevelTable parseLevelTable(const json& j, std::vector<std::string>& errors) {
    LevelTable table;
    auto levels = j.is_object() ? j.find("levels") : j.end();
    if (!j.is_object() || levels == j.end() || !levels->is_array() || levels->empty()) {
        errors.push_back(std::string("/levels: ") +
                         (!j.is_object() || levels == j.end()
                              ? "missing (expected an array of levels in ladder order)"
                              : "expected an array of at least one level, got " +
                                    (levels->is_array() ? std::string("an empty array")
                                                        : jsonTypeName(*levels))));
        return table;
    }
    for (std::size_t i = 0; i < levels->size(); ++i) {
        const json& row = (*levels)[i];
        const std::string where = "/levels/" + std::to_string(i);
        LevelRow& level = table.levels.emplace_back();
        if (!row.is_object()) {
            errors.push_back(where + ": expected a level (an object), got " + jsonTypeName(row));
            continue;
        }
        const bool first = i == 0;
        level.scene = readName(row, "scene", where, "the level's scene name", errors);
        level.unlockKey =
            readOpening(row, "unlockKey", where, first, "the progress key that opens it", errors);
        level.nextButtonTag = readOpening(row, "nextButtonTag", where, first,
                                          "the tag of the button that leads to it", errors);
        level.finishTag = readName(row, "finishTag", where, "the finish volume's tag", errors);
        level.fastPass = readFastPass(row, where, errors);
    }
    const std::size_t all = table.levels.size();
    refuseRepeats(table, &LevelRow::scene, "scene", all, errors);
    refuseRepeats(table, &LevelRow::unlockKey, "unlockKey", all, errors);
    refuseRepeats(table, &LevelRow::nextButtonTag, "nextButtonTag", all, errors);
    // A finish volume opens the level after the one it ends. The last level has none after it,
    // so it may share the finish of another (Level6 carries Level5's); any other shared tag
    // would open two levels at once.
    refuseRepeats(table, &LevelRow::finishTag, "finishTag", all - 1, errors);
    return table;
}

LevelTable LevelTableStore::load(EngineContext& engine) {
    // An assets folder without a ladder (a tool's or a test's few scenes) has no levels.
    if (!engine.resources().exists(kResourcePath, ".json")) return {};
    return parseResource(engine, kResourcePath, parseLevelTable).value_or(LevelTable{});
}

const LevelTable& levelTable(EngineContext& engine) {
    return *sharedRecordStore<LevelTableStore>(engine).get(engine);
}

}  // namespace ts
