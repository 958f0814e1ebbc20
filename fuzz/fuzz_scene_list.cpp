// The scene list: the input as scenes.json, then a load of its first scene by index.
#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = ts::fuzz::FuzzEngine::get();
    ts::EngineContext& engine = fuzz.engine();
    fuzz.writeAsset("scenes.json", data, size);
    if (ts::app::loadSceneList(engine) && engine.loadScene(0)) engine.frame(0.02);
    fuzz.reset();
    return 0;
}
