// The ground-material table: the input as "VTX Assets/VTX_GroundMaterials.json".
#include "fuzz_engine.h"
#include "vehicle/ground_materials.h"

// Each input is stored first and then fetched through the resource loader by its name without the
// extension; a null pointer skips the table parser.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = ts::fuzz::FuzzEngine::get();
    ts::EngineContext& engine = fuzz.engine();
    fuzz.writeAsset("VTX Assets/VTX_GroundMaterials.json", data, size);
    if (const nlohmann::json* json = engine.resources().json("VTX Assets/VTX_GroundMaterials")) {
        std::vector<std::string> errors;
        ts::parseVTXGroundMaterials(*json, engine.resources(), errors);
        engine.resources().reportFileErrors("VTX Assets/VTX_GroundMaterials", ".json", errors);
    }
    // Sits outside the branch, so the shared engine is reset for both parsed and rejected inputs.
    fuzz.reset();
    return 0;
}
