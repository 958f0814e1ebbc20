#include "app/app_options.h"

#include <cstdlib>

#include "platform/store/data_location.h"

namespace ts::app {

std::filesystem::path resolveDataDir(const AppOptions& options) {
    return defaultDataDir(options.dataDir);
}

std::filesystem::path resolveAssetsDir(const AppOptions& options) {
    if (!options.assetsDir.empty()) return options.assetsDir;
    // TS_ASSETS lets tests and packaged runs point elsewhere without a flag.
    if (const char* env = std::getenv("TS_ASSETS"); env && env[0] != '\0') return env;
    return TS_DEFAULT_ASSETS_DIR;
}

}  // namespace ts::app
