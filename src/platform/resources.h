#pragma once
// Resources loaded by path, once, and cached.
//
// A resource path names a file below the assets folder without its extension:
// "VTX Assets/VTX_Settings" is assets/VTX Assets/VTX_Settings.json. Paths are
// confined to the assets folder: absolute paths and ".." are refused, and so is a path whose
// real location (after following symbolic links) is outside the folder.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace ts {

// The document in `text` when it is plain JSON that this reader takes in one pass: the same
// tree, value types and numbers as nlohmann::json::parse gives. nullopt for anything else
// (malformed text, a byte-order mark, a \u escape of a surrogate, an integer beyond 64 bits, a
// number beyond a double or below its normal range): the caller then parses with nlohmann, which
// also names where the text goes wrong. The scene files are a few hundred kilobytes and read
// several times faster this way. Arrays and objects nested deeper than `maxDepth` give nullopt
// too, before the reader's own recursion could run out of stack.
std::optional<nlohmann::json> parsePlainJson(std::string_view text, std::size_t maxDepth);

class Resources {
  public:
    Resources(std::filesystem::path root, Log& log) : root_(std::move(root)), log_(log) {}

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root);

    // The file for `path` + `extension` inside the assets folder, or nullopt (with one
    // error logged) when the path tries to leave it.
    std::optional<std::filesystem::path> resolve(std::string_view path,
                                                 std::string_view extension) const;
    bool exists(std::string_view path, std::string_view extension) const;

    // Parsed JSON of "<path>.json", cached. nullptr when missing, malformed, nested deeper
    // than kMaxJsonDepth or holding a number beyond a double; the error (file, line and
    // column where known, what was expected) is logged once per path.
    const nlohmann::json* json(std::string_view path);

    // Any typed resource, built once by `load(const std::filesystem::path&)` which
    // returns std::optional<T> (or a std::shared_ptr<T>) and logs its own errors.
    template <class T, class Loader>
    std::shared_ptr<const T> cached(std::string_view path, std::string_view extension,
                                    Loader&& load);

    // Errors met so far (bad paths, missing or malformed files); tools exit non-zero.
    int errorCount() const { return errors_; }
    void reportError(std::string_view text) const;
    // Reports each of `errors` (each "JSON pointer: what") against the file of resource `path`,
    // so the message names the file in the assets folder as the loaders' own errors do.
    void reportFileErrors(std::string_view path, std::string_view extension,
                          const std::vector<std::string>& errors) const;

  private:
    // Whether `rel`, below the assets folder, really is inside it (links followed).
    bool insideRoot(const std::filesystem::path& rel) const;
    // Where the folder `rel` below the assets folder really is; nullptr when that cannot be told.
    const std::filesystem::path* realFolder(const std::filesystem::path& rel) const;

    struct Key {
        std::type_index type;
        std::string path;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.path) ^ k.type.hash_code();
        }
    };

    std::filesystem::path root_;
    Log& log_;
    mutable int errors_ = 0;
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> json_;
    std::unordered_map<Key, std::shared_ptr<const void>, KeyHash> typed_;
    mutable std::unordered_map<std::string, std::filesystem::path> realFolders_;
};

template <class T, class Loader>
std::shared_ptr<const T> Resources::cached(std::string_view path, std::string_view extension,
                                           Loader&& load) {
    Key key{typeid(T), std::string(path)};
    if (auto it = typed_.find(key); it != typed_.end())
        return std::static_pointer_cast<const T>(it->second);
    std::shared_ptr<const T> out;
    if (auto file = resolve(path, extension)) {
        auto loaded = load(*file);
        if constexpr (requires { loaded.has_value(); }) {
            if (loaded) out = std::make_shared<const T>(std::move(*loaded));
        } else {
            out = std::move(loaded);
        }
    }
    if (!out) ++errors_;
    typed_.emplace(std::move(key), out);  // a failure is cached too: one error per path
    return out;
}

// Line and column (1-based) of a byte offset in a text.
std::pair<int, int> lineAndColumn(std::string_view text, std::size_t byteOffset);

}  // namespace ts
