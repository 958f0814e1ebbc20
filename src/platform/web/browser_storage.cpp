#include "platform/web/browser_storage.h"

#include <emscripten.h>

#include <cstdlib>

// browser_storage.pre.js defines Module.tsStorage: the restore before the game starts, the copies.
// The bodies are JavaScript, which the C++ formatter must leave alone.
// clang-format off
EM_JS(int, ts_storage_save, (const char* path, const char* name, int large), {
    return Module.tsStorage.save(UTF8ToString(path), UTF8ToString(name), !!large) ? 1 : 0;
});

EM_JS(char*, ts_storage_startup_problem, (), {
    const text = Module.tsStorage.problem || "";
    const bytes = lengthBytesUTF8(text) + 1;
    const out = _malloc(bytes);
    stringToUTF8(text, out, bytes);
    return out;
});
// clang-format on

namespace ts {

bool BrowserStorage::save(std::string_view name) {
    const std::string file(name);
    const std::string path = root_ + "/" + file;
    const bool large = !largePrefix_.empty() && name.substr(0, largePrefix_.size()) == largePrefix_;
    return ts_storage_save(path.c_str(), file.c_str(), large ? 1 : 0) != 0;
}

std::string BrowserStorage::startupProblem() {
    char* text = ts_storage_startup_problem();
    std::string problem(text ? text : "");
    std::free(text);
    return problem;
}

}  // namespace ts
