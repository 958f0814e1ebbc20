// The ground-material table: the shipped asset, the loader's error lines, and the shared store.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "vehicle/ground_materials.h"

namespace ts {
namespace {

class GroundMaterials : public ::testing::Test {
  protected:
    GroundMaterials() {
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::path(TS_SOURCE_DIR) / "assets";
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
    }
    std::unique_ptr<EngineContext> engine_;
};

TEST_F(GroundMaterials, ShippedTableLoadsCleanWithAsphaltFirstAndGrass) {
    const auto table = vtxGroundMaterialsStore(*engine_).get(*engine_);
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
    ASSERT_GE(table->frictions.size(), 2u);
    // Entry 0 is what a wheel in the air or on an unknown surface uses: the road.
    EXPECT_EQ(table->frictions[0].groundMaterial, "Asphalt");
    EXPECT_NE(table->frictions[0].groundSound, nullptr);
    bool grass = false;
    for (const auto& e : table->frictions) {
        EXPECT_FALSE(e.groundParticles.empty()) << e.groundMaterial;
        if (e.groundMaterial == "Grass") {
            grass = true;
            // Grass grips less than the road in both directions.
            EXPECT_LT(e.forwardStiffness, table->frictions[0].forwardStiffness);
            EXPECT_LT(e.sidewaysStiffness, table->frictions[0].sidewaysStiffness);
        }
    }
    EXPECT_TRUE(grass);
    EXPECT_TRUE(table->useTerrainSplatMapForGroundFrictions);
    EXPECT_FALSE(table->terrainPhysicMaterial.empty());
    // Loaded once, then shared.
    EXPECT_EQ(vtxGroundMaterialsStore(*engine_).get(*engine_), table);
}

TEST_F(GroundMaterials, BadValuesAreReportedByKeyAndKeepTheirDefaults) {
    const auto j = nlohmann::json::parse(R"({
      "frictions": [
        {"groundMaterial": "Asphalt", "forwardStiffness": "stiff", "damp": 3,
         "groundParticles": "VTX Assets/Particles/NoSuchSmoke", "groundSound": "Audio/no_such"},
        {"groundMaterial": 7}
      ],
      "useTerrainSplatMapForGroundFrictions": 1
    })");
    std::vector<std::string> errors;
    const VTX_GroundMaterials t = parseVTXGroundMaterials(j, engine_->resources(), errors);
    ASSERT_EQ(t.frictions.size(), 2u);
    EXPECT_FLOAT_EQ(t.frictions[0].forwardStiffness, 1.0f);
    EXPECT_FLOAT_EQ(t.frictions[0].damp, 3.0f);
    EXPECT_TRUE(t.frictions[0].groundParticles.empty());
    EXPECT_EQ(t.frictions[0].groundSound, nullptr);
    EXPECT_FALSE(t.useTerrainSplatMapForGroundFrictions);
    const char* keys[] = {"/frictions/0/forwardStiffness", "/frictions/0/groundParticles",
                          "/frictions/0/groundSound", "/frictions/1/groundMaterial",
                          "/useTerrainSplatMapForGroundFrictions"};
    for (const char* key : keys) {
        bool found = false;
        for (const auto& e : errors) found = found || e.rfind(key, 0) == 0;
        EXPECT_TRUE(found) << key;
    }
    EXPECT_EQ(errors.size(), 5u);
}

TEST_F(GroundMaterials, AnEmptyOrMissingTableStillGivesEveryWheelAnEntryZero) {
    std::vector<std::string> errors;
    const VTX_GroundMaterials empty = parseVTXGroundMaterials(
        nlohmann::json::parse(R"({"frictions": []})"), engine_->resources(), errors);
    EXPECT_TRUE(empty.frictions.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("at least one entry"), std::string::npos);

    // An assets folder without the table: one error, one neutral entry.
    EngineContext::Config config;
    config.assetsRoot = std::filesystem::temp_directory_path() / "ts-no-assets-here";
    EngineContext bare(config);
    bare.log().setEchoToStderr(false);
    const auto table = vtxGroundMaterialsStore(bare).get(bare);
    ASSERT_EQ(table->frictions.size(), 1u);
    EXPECT_GE(bare.log().countContaining("VTX Assets/VTX_GroundMaterials.json"), 1u);
    vtxGroundMaterialsStore(bare).get(bare);
    EXPECT_EQ(bare.log().countContaining("ground-material table missing"), 1u) << "logged once";
}

}  // namespace
}  // namespace ts
