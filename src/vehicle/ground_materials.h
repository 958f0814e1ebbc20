#pragma once
// VTX_GroundMaterials: the table of driving surfaces every wheel reads.
//
// Each entry ties a physics material (by name: the physics world keeps one material per name, so
// the name is the material's identity) to the tyre stiffnesses, wheel damping, slip particles and
// skid sound of that surface. The entry index is the ground-material index the wheels use; entry 0
// is the fallback for a wheel in the air or on a surface no entry names.
//
// The values are content, authored in assets/VTX Assets/VTX_GroundMaterials.json (resource path
// "VTX Assets/VTX_GroundMaterials"). The table is loaded the first time a wheel asks for it and
// then shared by every car for the rest of the process; it lives in the VTX_GroundMaterialsStore
// engine system, never in a global.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/shared_record_store.h"

namespace ts {

struct GroundMaterialFrictions {
    std::string groundMaterial;      // physics material name; colliders with it use this entry
    float forwardStiffness = 1.0f;   // stiffness of the forward friction curve
    float sidewaysStiffness = 1.0f;  // base stiffness of the sideways friction curve
    float slip = 0.25f;              // totalSlip above which the surface particles show
    float damp = 1.0f;               // the physics wheel's damping rate here, N·m·s/rad
    TemplateRef groundParticles;     // particle effect while slipping; empty for none
    AudioClipPtr groundSound;        // skid sound; null for silence
};

struct VTX_GroundMaterials {
    std::vector<GroundMaterialFrictions> frictions;
    // Pick the entry from the terrain's texture weights when the wheel stands on the terrain.
    bool useTerrainSplatMapForGroundFrictions = false;
    std::string terrainPhysicMaterial;  // the terrain collider's physics material name
};

// Reads a table from its JSON form:
//   {"frictions": [{"groundMaterial": "Asphalt", "forwardStiffness": 1, "sidewaysStiffness": 1,
//                   "slip": 0.25, "damp": 1, "groundParticles": "VTX Assets/Particles/Smoke",
//                   "groundSound": "Audio/skid"}, ...],
//    "useTerrainSplatMapForGroundFrictions": true, "terrainPhysicMaterial": "Terrain"}
// Missing keys keep the defaults; a value of the wrong type, a missing template or clip, or an
// empty table is an error line (naming the key) in `errors`, and the default stays.
VTX_GroundMaterials parseVTXGroundMaterials(const nlohmann::json& json, Resources& resources,
                                            std::vector<std::string>& errors);

// The entry whose groundMaterial is `touched` (the last such entry when several are), or
// std::nullopt when none is or `touched` is empty. Compares the name with every entry's.
std::optional<std::int32_t> findGroundMaterialEntry(const VTX_GroundMaterials& table,
                                                    std::string_view touched);

// findGroundMaterialEntry's latest answer, kept while it is asked about the same table object
// and the same name (the same characters, wherever they are stored): a wheel stays on one
// surface for many physics steps, and the search is a string comparison per entry. The table
// is held, so a replaced table can never be mistaken for the kept one; a shared table is never
// changed in place (the store hands it out const).
class GroundMaterialLookup {
  public:
    std::optional<std::int32_t> find(const std::shared_ptr<const VTX_GroundMaterials>& table,
                                     std::string_view touched) {
        if (table && table.get() == table_.get() && touched.size() == name_.size() &&
            std::char_traits<char>::compare(touched.data(), name_.data(), touched.size()) == 0)
            return entry_;
        return search(table, touched);
    }

  private:
    std::optional<std::int32_t> search(const std::shared_ptr<const VTX_GroundMaterials>& table,
                                       std::string_view touched);

    std::shared_ptr<const VTX_GroundMaterials> table_;
    std::string name_;
    std::optional<std::int32_t> entry_;
};

// The engine system that holds the shared table.
class VTX_GroundMaterialsStore : public SharedRecordStore<VTX_GroundMaterials> {
  public:
    static constexpr std::string_view kResourcePath = "VTX Assets/VTX_GroundMaterials";

    // get(): the shared table, loaded from the resources on the first call. A missing or
    // malformed asset is logged once; the table then has one neutral entry so every wheel still
    // finds index 0 (nothing retries the load). set() replaces it (tools and tests that want
    // other surfaces).

  private:
    VTX_GroundMaterials load(ts::EngineContext& engine) override;
};

// The engine's ground-material store, added on first use.
VTX_GroundMaterialsStore& vtxGroundMaterialsStore(ts::EngineContext& engine);

}  // namespace ts
