/*
 * Turns the ground-material JSON into a table and finds the entry for a touched material name. The
 * store's load hands the parsed JSON to parseVTXGroundMaterials, which builds one entry per array
 * element through parseEntry and the small read helpers. Problems are collected as text in a
 * shared error list while parsing goes on, so one pass can report several. Lookups go the other
 * way: GroundMaterialLookup answers a repeated question from its kept result and comes here to
 * search only when the table or name differs.
 */
#include "vehicle/ground_materials.h"

#include <optional>
#include <string>

namespace ts {

namespace {

using nlohmann::json;

// A number within `range`; outside it the default stays.
void readNumber(const json& obj, const char* key, float& out, FieldRange range,
                const std::string& where, std::vector<std::string>& errors) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    std::string error;
    // Parsed into a copy, so a refused value never reaches `out`: a slip of 12 against 0 … 10 adds
    // an error and leaves 0.25.
    float v = out;
    // The range test sees the JSON number as a double, before narrowing to float, and runs only
    // once readAuthoredFloat has accepted the value.
    if (readAuthoredFloat(*it, v, error) && inFieldRange(it->get<double>(), range, *it, error))
        out = v;
    else
        errors.push_back(where + key + ": " + error);
}

void readBool(const json& obj, const char* key, bool& out, const std::string& where,
              std::vector<std::string>& errors) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_boolean()) {
        errors.push_back(where + key + ": expected true or false, got " + jsonTypeName(*it));
        return;
    }
    out = it->get<bool>();
}

// A string member; null counts as empty.
bool readString(const json& obj, const char* key, std::string& out, const std::string& where,
                std::vector<std::string>& errors) {
    auto it = obj.find(key);
    // Absent and null both return false without an error and leave `out` untouched.
    if (it == obj.end() || it->is_null()) return false;
    if (!it->is_string()) {
        errors.push_back(where + key + ": expected a string, got " + jsonTypeName(*it));
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// Returns an entry even when parts of it fail, so later entries keep their array position as
// index. `where` has no trailing slash here; with "/frictions/2" a bad slip is reported under
// "/frictions/2/slip".
GroundMaterialFrictions parseEntry(const json& j, const std::string& where, Resources& resources,
                                   std::vector<std::string>& errors) {
    GroundMaterialFrictions e;
    if (!j.is_object()) {
        errors.push_back(where + ": expected an object, got " + jsonTypeName(j));
        // This default entry has an empty name, which no lookup can match.
        return e;
    }
    readString(j, "groundMaterial", e.groundMaterial, where + "/", errors);
    // Grip factors and the slip above which a wheel skids are 0 … 10; the damping rate of a
    // wheel on the ground 0 … 1000 N·m·s/rad. A negative one pushes instead of holding.
    readNumber(j, "forwardStiffness", e.forwardStiffness, FieldRange{0, 10}, where + "/", errors);
    readNumber(j, "sidewaysStiffness", e.sidewaysStiffness, FieldRange{0, 10}, where + "/", errors);
    readNumber(j, "slip", e.slip, FieldRange{0, 10}, where + "/", errors);
    readNumber(j, "damp", e.damp, FieldRange{0, 1000}, where + "/", errors);
    std::string path;
    // An empty path means no particles and is not an error; the reference is set only once the
    // template is known to exist.
    if (readString(j, "groundParticles", path, where + "/", errors) && !path.empty()) {
        if (resources.exists(path, ".json"))
            e.groundParticles.path = path;
        else
            errors.push_back(where + "/groundParticles: no template \"" + path +
                             "\" in the assets folder");
    }
    path.clear();
    if (readString(j, "groundSound", path, where + "/", errors) && !path.empty()) {
        e.groundSound = loadClip(resources, path);
        if (!e.groundSound)
            errors.push_back(where + "/groundSound: no clip \"" + path + "\" in the assets folder");
    }
    return e;
}

}  // namespace

std::optional<std::int32_t> findGroundMaterialEntry(const VTX_GroundMaterials& table,
                                                    std::string_view touched) {
    // Stays empty when nothing matches, which callers can tell apart from a real match on entry 0.
    std::optional<std::int32_t> entry;
    // Without this an empty name would match entries that were authored without a groundMaterial.
    if (touched.empty()) return entry;
    // No early exit, so the last duplicate wins: Asphalt, Grass, Asphalt gives 2 for Asphalt.
    for (std::size_t i = 0; i < table.frictions.size(); ++i)
        if (touched == table.frictions[i].groundMaterial) entry = static_cast<std::int32_t>(i);
    return entry;
}

std::optional<std::int32_t> GroundMaterialLookup::search(
    const std::shared_ptr<const VTX_GroundMaterials>& table, std::string_view touched) {
    // A null table leaves the kept answer as it was, so it still serves the earlier table.
    if (!table) return std::nullopt;
    // A miss is kept too, so a wheel resting on an unlisted surface does not search again each
    // step.
    entry_ = findGroundMaterialEntry(*table, touched);
    table_ = table;
    // Copied because `touched` is only a view of the caller's characters.
    name_.assign(touched);
    return entry_;
}

VTX_GroundMaterials parseVTXGroundMaterials(const nlohmann::json& j, Resources& resources,
                                            std::vector<std::string>& errors) {
    VTX_GroundMaterials table;
    if (!j.is_object()) {
        errors.push_back("expected an object at the top, got " + jsonTypeName(j));
        return table;
    }
    if (auto it = j.find("frictions"); it != j.end()) {
        if (!it->is_array()) {
            errors.push_back("/frictions: expected an array, got " + jsonTypeName(*it));
        } else {
            table.frictions.reserve(it->size());
            for (std::size_t i = 0; i < it->size(); ++i)
                table.frictions.push_back(
                    parseEntry((*it)[i], "/frictions/" + std::to_string(i), resources, errors));
        }
    }
    // A missing key, a wrong type and an empty array all end here; the table is still returned
    // empty, and load adds the fallback entry.
    if (table.frictions.empty())
        errors.push_back(
            "/frictions: the table needs at least one entry (entry 0 is the fallback)");
    // Read even when the frictions were unusable, so faults in these keys are reported in the same
    // pass.
    readBool(j, "useTerrainSplatMapForGroundFrictions", table.useTerrainSplatMapForGroundFrictions,
             "/", errors);
    readString(j, "terrainPhysicMaterial", table.terrainPhysicMaterial, "/", errors);
    return table;
}

VTX_GroundMaterials VTX_GroundMaterialsStore::load(ts::EngineContext& engine) {
    const std::string file = std::string(kResourcePath) + ".json";
    std::optional<VTX_GroundMaterials> table = parseResource(
        engine, kResourcePath, [&](const nlohmann::json& j, std::vector<std::string>& errors) {
            return parseVTXGroundMaterials(j, engine.resources(), errors);
        });
    if (!table) {
        engine.log().error(file +
                           ": ground-material table missing or malformed; using one "
                           "neutral surface");
        // A default table has no entries yet; the step below gives it the neutral one.
        table.emplace();
    }
    // Every wheel needs an entry 0 to fall back on, whatever the asset holds.
    if (table->frictions.empty()) table->frictions.push_back(GroundMaterialFrictions{});
    // `*table` is an lvalue, so without the move the whole entry vector would be copied.
    return std::move(*table);
}

VTX_GroundMaterialsStore& vtxGroundMaterialsStore(ts::EngineContext& engine) {
    return sharedRecordStore<VTX_GroundMaterialsStore>(engine);
}

}  // namespace ts
