#pragma once
// Shared helpers for the store tests: a private temporary folder and an error collector.
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/sqlite_store.h"

namespace ts::testing_support {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ts-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path db() const { return path_ / "progress.db"; }

  private:
    std::filesystem::path path_;
};

// Collects reported errors; thread-safe because the writer thread may report.
class ErrorLog {
  public:
    ErrorSink sink() {
        return [this](std::string_view m) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(m);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count() const { return lines().size(); }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace ts::testing_support
