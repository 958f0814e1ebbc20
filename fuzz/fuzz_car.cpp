// Car templates: the input replaces the shipped test car, which the test-drive scene spawns on
// the test track; the car then drives for a few frames.
#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = ts::fuzz::FuzzEngine::get();
    ts::EngineContext& engine = fuzz.engine();
    fuzz.writeAsset("Cars/TestCar.json", data, size);
    if (engine.loadSceneNow("TestDrive")) {
        engine.input().setAxisOverride("Vertical", 1.0f);
        for (int i = 0; i < 5; ++i) engine.frame(0.02);
    }
    fuzz.reset();
    return 0;
}
