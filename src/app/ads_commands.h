#pragma once
// The script driver's side of the local ad service: the `ads` commands and the dump's `ads`
// section (docs/scripting.md).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ts {
class EngineContext;
}

namespace ts::app {

// Runs `ads ...` (words as split by the driver, "ads" first). False with `error` set for a
// bad command; the error reads "usage: ..." or names what was wrong.
bool runAdsCommand(EngineContext& engine, const std::vector<std::string>& words,
                   std::string& error);

// The local ad service's initialisations, open video and requests; null when the engine has
// no local ad service.
nlohmann::ordered_json dumpAds(EngineContext& engine);

}  // namespace ts::app
