#pragma once
// Resources loaded by path, once, and cached; a live reload reads changed files again
// (refresh), keeping the last good version of a file that no longer loads.
//
// A resource path names a file below the assets folder without its extension:
// "VTX Assets/VTX_Settings" is assets/VTX Assets/VTX_Settings.json. Paths are
// confined to the assets folder: absolute paths and ".." are refused, and so is a path whose
// real location (after following symbolic links) is outside the folder.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/file_watch.h"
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
    // column where known, what was expected) is logged once per path. The tree stays valid
    // until a refresh() reads its file again.
    const nlohmann::json* json(std::string_view path);

    // Any typed resource, built once by `load(const std::filesystem::path&)` which
    // returns std::optional<T> (or a std::shared_ptr<T>) and logs its own errors.
    template <class T, class Loader>
    std::shared_ptr<const T> cached(std::string_view path, std::string_view extension,
                                    Loader&& load);

    // Errors met so far (bad paths, missing or malformed files); tools exit non-zero.
    int errorCount() const { return errors_; }
    void reportError(std::string_view text) const;
    // Hears every error reported from now on, after the log has it (live reload shows them).
    void setErrorListener(std::function<void(std::string_view)> listener) {
        errorListener_ = std::move(listener);
    }
    // Reports each of `errors` (each "JSON pointer: what") against the file of resource `path`,
    // so the message names the file in the assets folder as the loaders' own errors do.
    void reportFileErrors(std::string_view path, std::string_view extension,
                          const std::vector<std::string>& errors) const;

    // --- live reload ---
    // What refresh() did: the files whose cached content was replaced, and those that failed
    // to load again and kept their last good version (or their failure). Paths as FileChanges
    // names them ("Cars/Car1.json").
    struct Refreshed {
        std::vector<std::string> replaced;
        std::vector<std::string> failed;
    };
    // Reads again what the cache holds of the changed files (every cached file when
    // `changes.everything`); files the cache never read are left for their first read. A JSON
    // file that reads and parses replaces its tree; one that does not keeps the tree it had,
    // its error reported as on the first read. A typed resource is marked stale: its next
    // cached() call loads it again and keeps the old value when that fails.
    Refreshed refresh(const FileChanges& changes);

    // The resource files read (from the cache or not) while a trace lives, and the errors
    // reported meanwhile: a record built from several files knows what to rebuild it from.
    // Traces nest; each sees every read made while it lives.
    class ReadTrace {
      public:
        explicit ReadTrace(Resources& resources);
        ~ReadTrace();
        ReadTrace(const ReadTrace&) = delete;
        ReadTrace& operator=(const ReadTrace&) = delete;
        // "VTX Assets/VTX_Settings.json", "Audio/skid.wav": sorted, each once.
        std::vector<std::string> files() const;
        int errors() const { return resources_.errorCount() - errorsAtStart_; }

      private:
        friend class Resources;
        Resources& resources_;
        int errorsAtStart_;
        std::vector<std::string> files_;
    };

  private:
    // Reads and parses "<path>.json"; nullptr (with the error reported) when that fails.
    std::shared_ptr<const nlohmann::json> readJson(std::string_view path);
    void noteRead(std::string_view path, std::string_view extension);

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

    struct Typed {
        std::shared_ptr<const void> value;  // nullptr: the load failed
        std::string extension;
        bool stale = false;  // its file changed: loaded again on the next cached() call
    };

    std::filesystem::path root_;
    Log& log_;
    mutable int errors_ = 0;
    std::function<void(std::string_view)> errorListener_;
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> json_;
    std::unordered_map<Key, Typed, KeyHash> typed_;
    mutable std::unordered_map<std::string, std::filesystem::path> realFolders_;
    std::vector<ReadTrace*> traces_;  // innermost last
};

template <class T, class Loader>
std::shared_ptr<const T> Resources::cached(std::string_view path, std::string_view extension,
                                           Loader&& load) {
    if (!traces_.empty()) noteRead(path, extension);
    Key key{typeid(T), std::string(path)};
    // A pointer to the entry, not an iterator: the loader may cache other resources, and a
    // rehash moves no element but invalidates iterators.
    const auto found = typed_.find(key);
    Typed* const known = found == typed_.end() ? nullptr : &found->second;
    if (known && !known->stale) return std::static_pointer_cast<const T>(known->value);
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
    if (known) {
        // Loaded again after its file changed: a failure keeps the last good value.
        known->stale = false;
        if (out) known->value = out;
        return std::static_pointer_cast<const T>(known->value);
    }
    // A failure is cached too: one error per path.
    typed_.emplace(std::move(key), Typed{out, std::string(extension)});
    return out;
}

// Line and column (1-based) of a byte offset in a text.
std::pair<int, int> lineAndColumn(std::string_view text, std::size_t byteOffset);

}  // namespace ts
