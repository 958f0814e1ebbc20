#pragma once
#include <CLI/CLI.hpp>

#include "app/app_options.h"

namespace ts::app {

// `trapspeed play`: the game in a window, or headless from a script.
void addPlayCommand(CLI::App& app, const AppOptions& options, int& exitCode);

}  // namespace ts::app
