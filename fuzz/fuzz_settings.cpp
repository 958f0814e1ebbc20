// The global vehicle settings: the input as "VTX Assets/VTX_Settings.json", read the way the
// game reads it.
#include "fuzz_engine.h"
#include "vehicle/vtx_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = ts::fuzz::FuzzEngine::get();
    ts::EngineContext& engine = fuzz.engine();
    fuzz.writeAsset("VTX Assets/VTX_Settings.json", data, size);
    if (const nlohmann::json* json = engine.resources().json("VTX Assets/VTX_Settings")) {
        std::vector<std::string> errors;
        ts::parseVTXSettings(*json, engine, errors);
        engine.resources().reportFileErrors("VTX Assets/VTX_Settings", ".json", errors);
    }
    fuzz.reset();
    return 0;
}
