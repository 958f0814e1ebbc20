#pragma once
// `trapspeed balance`: the balance report (docs/balance.md).
//
//   trapspeed balance [--cars 1,3] [--levels 1,2] [--engine 0,5,10] [--boost 0,5]
//                     [--earnings 0] [--policy cheapest|engine-first|boost-first] [--jobs N]
//                     [--sim-runs N] [--json FILE] [--plot FILE.svg]
//
// Exit codes: 0 done; 1 an output file could not be written; 2 bad usage; 3 a run could not be
// played (a missing or broken asset).
#include <CLI/CLI.hpp>

#include "app/app_options.h"

namespace ts::app {

void addBalanceCommand(CLI::App& app, const AppOptions& options, int& exitCode);

}  // namespace ts::app
