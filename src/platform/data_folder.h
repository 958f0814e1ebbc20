#pragma once
// Small files the game keeps in its data folder beside the progress store (the best runs'
// ghosts, the ghost switch), reached by behaviours through this engine system. A run without
// one (headless tools and tests) keeps no such files.
//
// Names are relative paths of plain parts ("ghosts/Level1.ghost"): letters, digits, '_', '-'
// and '.', no part empty or starting with '.', at most 4 parts of 64 bytes. So no name reaches
// outside the folder, whatever a scene or a caller passes.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace ts {

class DataFolder final : public EngineSystem {
  public:
    explicit DataFolder(std::filesystem::path root) : root_(std::move(root)) {}

    static bool validName(std::string_view name);
    const std::filesystem::path& root() const { return root_; }

    // The file's bytes; nothing when it does not exist (`error` empty) or cannot be read
    // (`error` says why). Files above kMaxBytes are refused.
    std::optional<std::string> read(std::string_view name, std::string& error) const;
    // Replaces the file whole (a temporary file renamed over it, so a crash leaves the old one
    // or the new one), creating its folders; false with `error` when it cannot.
    bool write(std::string_view name, std::string_view bytes, std::string& error);

    static constexpr std::uintmax_t kMaxBytes = 64u << 20;

    // Called with the file's name after each write that replaced it whole (the browser build
    // copies the file into the browser's storage then).
    void setAfterWrite(std::function<void(std::string_view name)> afterWrite) {
        afterWrite_ = std::move(afterWrite);
    }

  private:
    std::filesystem::path root_;
    std::function<void(std::string_view name)> afterWrite_;
};

// The engine's data folder, or nullptr when the run keeps no files.
inline DataFolder* dataFolder(EngineContext& engine) {
    return engine.system<DataFolder>();
}

}  // namespace ts
