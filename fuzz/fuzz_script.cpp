// The script parser and driver: any bytes as a headless script over the engine test scene.
#include <sstream>

#include "app/script_driver.h"
#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = ts::fuzz::FuzzEngine::get();
    ts::EngineContext& engine = fuzz.engine();
    if (!engine.loadSceneNow("EngineTest")) std::abort();
    std::ostringstream out, err;
    ts::app::ScriptDriver driver(engine, ts::app::ScriptOptions{}, out, err);
    // "wait 86400" is valid; stop long runs after a few hundred frames instead of hours.
    int frames = 0;
    driver.setStopRequested([&frames] { return ++frames > 300; });
    driver.run(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    fuzz.reset();
    return 0;
}
