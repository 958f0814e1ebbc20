#pragma once
#include <CLI/CLI.hpp>

#include "app/app_options.h"

namespace ts {
class EngineContext;
}

namespace ts::app {

// `trapspeed play`: the game in a window, or headless from a script.
void addPlayCommand(CLI::App& app, const AppOptions& options, int& exitCode);

// Loads the scene to start in (empty: the first of the scene list) and applies a quality
// ("low", "high"; empty: the saved setting); false after saying why not on stderr.
bool loadStartScene(EngineContext& engine, const std::string& scene, const std::string& quality);

}  // namespace ts::app
