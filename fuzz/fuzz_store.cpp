// The progress store's reading side: the input as progress.db (any bytes: foreign, damaged or
// hand-edited databases), opened, listed and printed as JSON the way `store list` does; and
// the row decoder on fields taken from the input.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/store/sqlite_store.h"

namespace {

// A private folder for the database, removed when the process ends.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string d = (std::filesystem::temp_directory_path() / "ts_fuzz_store_XXXXXX").string();
        if (::mkdtemp(d.data()) == nullptr) std::abort();
        path = d;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::filesystem::path folder() {
    static const Folder dir;
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 24) {
        int type = 0;
        std::int64_t i = 0;
        double real = 0;
        std::memcpy(&type, data, sizeof type);
        std::memcpy(&i, data + 4, sizeof i);
        std::memcpy(&real, data + 12, sizeof real);
        ts::decodeProgressRow(reinterpret_cast<const char*>(data + 20), static_cast<int>(size - 20),
                              type & 3, (type & 4) != 0, i, (type & 8) != 0, real);
    }

    const std::filesystem::path dir = folder();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    std::ofstream(dir / "progress.db", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        ts::SqliteProgressStore store(dir / "progress.db", [](std::string_view) {});
        nlohmann::json list = nlohmann::json::array();
        for (const ts::StoreEntry& e : store.entries()) {
            list.push_back({{"key", e.key}, {"value", e.type == ts::ValueType::Int ? e.i : 0}});
            store.getInt(e.key, 0);
            store.getFloat(e.key, 0.0f);
        }
        list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        store.setInt("Cash", static_cast<std::int32_t>(size));
        store.flush();
    }
    return 0;
}
