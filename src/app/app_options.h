#pragma once
// Options shared by every `trapspeed` subcommand.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ts::app {

struct AppOptions {
    std::string dataDir;  // --data-dir; empty: $XDG_DATA_HOME/trapspeed or ~/.local/share/trapspeed
    std::string assetsDir;              // --assets; empty: the build's assets folder
    std::optional<std::uint64_t> seed;  // --seed; empty: seeded from the clock
    // Set by main: the process exits right after the command, so a game need not free its
    // objects one by one (its progress is still saved). Never set in sanitizer builds, whose
    // leak check needs everything freed.
    bool processExitsAfter = false;
};

// Folder holding progress.db for these options (not created here).
std::filesystem::path resolveDataDir(const AppOptions& options);
// Assets folder for these options.
std::filesystem::path resolveAssetsDir(const AppOptions& options);

}  // namespace ts::app
