#pragma once
// `trapspeed check-assets`: loads every scene and every car of the assets folder as the game
// does and reports each fault by file, one line each: an asset error (a malformed file, a value
// out of its range, a reference to an object, template or clip that is not there), a tag the
// game looks up that the scene lacks (its own lookups say so: the spawn point, the shop's
// buttons, the finish panel ...), a level's finish volume missing (the ladder table's tag), or a
// scene the scene list or the ladder names that does not exist. Exit 0 when there is none,
// 3 otherwise.
#include <CLI/CLI.hpp>

#include "app/app_options.h"

namespace ts::app {

void addCheckAssetsCommand(CLI::App& app, const AppOptions& options, int& exitCode);

}  // namespace ts::app
