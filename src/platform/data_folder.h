#pragma once
// Small files the game keeps in its data folder beside the progress store (the best runs'
// ghosts, the ghost switch), reached by behaviours through this engine system. A run without
// one (headless tools and tests) keeps no such files.
//
// Names are relative paths of plain parts ("ghosts/Level1.ghost"): letters, digits, '_', '-'
// and '.', no part empty or starting with '.', at most 4 parts of 64 bytes. So no name reaches
// outside the folder, whatever a scene or a caller passes.
//
// Nor does anything found inside it: below the folder itself, no symbolic link is followed,
// for a folder ("ghosts" linked elsewhere) or a file (a ghost, or a link planted where a
// temporary file will be made). Every file is opened relative to its folder's descriptor with
// O_NOFOLLOW, and a temporary one is made with O_EXCL, so the game reads and writes only files
// that really are in its folder. The folder itself may be reached through links: that path is
// the player's choice (--data-dir).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace ts {

class DataFolder final : public EngineSystem {
  public:
    // `readOnly`: another process writes to this folder; this run reads its files and writes
    // nothing (every write and move fails, saying so).
    explicit DataFolder(std::filesystem::path root, bool readOnly = false)
        : root_(std::move(root)), readOnly_(readOnly) {}
    ~DataFolder() override;
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    static bool validName(std::string_view name);
    const std::filesystem::path& root() const { return root_; }
    bool readOnly() const { return readOnly_; }

    // The file's bytes; nothing when it does not exist (`error` empty) or cannot be read
    // (`error` says why: not a file, a link, too large, a read error). Files above kMaxBytes
    // are refused.
    std::optional<std::string> read(std::string_view name, std::string& error) const;
    // Replaces the file whole (a temporary "<name>.new" written, synced and renamed over it, so
    // a crash leaves the old one or the new one), creating its folders; false with `error` when
    // it cannot, leaving the old file and no temporary one behind.
    bool write(std::string_view name, std::string_view bytes, std::string& error);
    // Moves the file (or whatever stands under its name) aside as "<name>.bad-<UTC time>",
    // so that nothing written later replaces it; `movedTo` is the new path. False with `error`
    // when it cannot, and then the file stays.
    bool keepAside(std::string_view name, std::string& movedTo, std::string& error);

    // True the first time it is asked with `what` in this run: for a problem a behaviour meets
    // in every scene but should say once.
    bool firstTime(std::string_view what) { return said_.emplace(what).second; }

    static constexpr std::uintmax_t kMaxBytes = 64u << 20;

    // Called with the file's name after each write that replaced it whole (the browser build
    // copies the file into the browser's storage then).
    void setAfterWrite(std::function<void(std::string_view name)> afterWrite) {
        afterWrite_ = std::move(afterWrite);
    }

  private:
    // The folder holding `name`'s last part, opened without following links (and created when
    // `create`); -1 with `error`, or -1 with `error` empty when it does not exist.
    int openParent(std::string_view name, bool create, std::string& leaf, std::string& error) const;
    int rootFd(bool create, std::string& error) const;

    std::filesystem::path root_;
    bool readOnly_ = false;
    mutable int rootFd_ = -1;  // opened on first use and kept
    std::set<std::string, std::less<>> said_;
    std::function<void(std::string_view name)> afterWrite_;
};

// The engine's data folder, or nullptr when the run keeps no files.
inline DataFolder* dataFolder(EngineContext& engine) {
    return engine.system<DataFolder>();
}

}  // namespace ts
