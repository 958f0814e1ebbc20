// The ground-material table: the shipped asset, the loader's error lines, and the shared store.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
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

std::shared_ptr<const VTX_GroundMaterials> tableOf(std::vector<std::string> names) {
    auto t = std::make_shared<VTX_GroundMaterials>();
    for (std::string& n : names) t->frictions.emplace_back().groundMaterial = std::move(n);
    return t;
}

// The wheel keeps the entry of the surface it touched last; whatever the wheel asks next, the kept
// answer must be the one a fresh search of the table gives. The name is one buffer rewritten in
// place (as a collider's material string would be), so a lookup that keyed on where the name is
// stored, or on its length, would keep a stale entry.
TEST(GroundMaterialLookupTest, KeptEntryAlwaysMatchesAFreshSearch) {
    auto shipped = tableOf({"Asphalt", "Grass", "Sand", "Snow", "Dirt"});
    // Grass twice: the last entry naming a surface is the one used.
    auto reordered = tableOf({"Grass", "Snow", "Asphalt", "Grass"});
    struct Step {
        const std::shared_ptr<const VTX_GroundMaterials>* table;
        const char* name;
        std::optional<std::int32_t> entry;
    };
    const Step steps[] = {
        {&shipped, "Asphalt", 0},   {&shipped, "Asphalt", 0},   {&shipped, "Sand", 2},
        {&shipped, "Snow", 3},      {&shipped, "Snow", 3},      {&shipped, "Sand", 2},
        {&shipped, "Ice", {}},      {&shipped, "", {}},         {&shipped, "Asphalt", 0},
        {&shipped, "Asphal", {}},   {&shipped, "Asphalts", {}}, {&shipped, "asphalt", {}},
        {&reordered, "Asphalt", 2}, {&reordered, "Grass", 3},   {&shipped, "Grass", 1},
        {&reordered, "Grass", 3},   {&reordered, "Sand", {}},   {&shipped, "Sand", 2},
    };
    GroundMaterialLookup lookup;
    std::string name;
    name.reserve(32);  // every name below is written into the same storage
    const char* storage = name.data();
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + (s.table == &shipped ? " in shipped" : " in reordered"));
        name.assign(s.name);
        ASSERT_EQ(name.data(), storage);
        const auto fresh = findGroundMaterialEntry(**s.table, name);
        EXPECT_EQ(fresh, s.entry);
        EXPECT_EQ(lookup.find(*s.table, name), fresh);
    }
    EXPECT_EQ(lookup.find(nullptr, "Asphalt"), std::nullopt);
}

// A table the store replaces is a new object, even when the old one is let go first and the new
// one could be given the old one's memory: the lookup holds the table it answered for.
TEST(GroundMaterialLookupTest, AReplacedTableIsSearchedAgain) {
    GroundMaterialLookup lookup;
    auto table = tableOf({"Asphalt", "Grass"});
    EXPECT_EQ(lookup.find(table, "Grass"), 1);
    for (int i = 0; i < 4; ++i) {
        table.reset();
        table = tableOf({"Grass", "Asphalt"});
        EXPECT_EQ(lookup.find(table, "Grass"), 0);
        table.reset();
        table = tableOf({"Asphalt", "Grass"});
        EXPECT_EQ(lookup.find(table, "Grass"), 1);
    }
}

}  // namespace
}  // namespace ts
