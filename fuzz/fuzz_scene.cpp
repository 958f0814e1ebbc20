// Scene and template loading: the input is both a scene file and a template file, loaded and
// instantiated over the shipped assets, then run for a few frames.
#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = ts::fuzz::FuzzEngine::get();
    ts::EngineContext& engine = fuzz.engine();
    fuzz.writeAsset("Scenes/Fuzz.json", data, size);
    fuzz.writeAsset("Templates/Fuzz.json", data, size);
    if (engine.loadSceneNow("Fuzz")) {
        for (int i = 0; i < 3; ++i) engine.frame(0.02);
    }
    engine.instantiate("Templates/Fuzz", glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    engine.frame(0.02);
    fuzz.reset();
    return 0;
}
