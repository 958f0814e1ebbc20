#pragma once
// Where the progress store lives on disk.
#include <filesystem>
#include <string>
#include <string_view>

namespace ts {

// The folder for progress.db:
//   `dataDirOption` when not empty (the --data-dir command-line option),
//   else $XDG_DATA_HOME/trapspeed when XDG_DATA_HOME is an absolute path,
//   else $HOME/.local/share/trapspeed,
//   else ./trapspeed-data (no HOME at all: a service account or a stripped environment).
std::filesystem::path defaultDataDir(std::string_view dataDirOption);

// defaultDataDir(dataDirOption) / "progress.db".
std::filesystem::path defaultProgressPath(std::string_view dataDirOption);

// Creates `dir` and any missing parents with mode 0700 (the store holds one player's progress;
// nobody else needs to read it). Existing folders keep their mode. Returns false and sets
// `error` when a folder cannot be created.
bool createPrivateDirectories(const std::filesystem::path& dir, std::string& error);

// The UTC time as "20250131T235959Z": the suffix of a damaged file kept aside.
std::string utcStamp();

}  // namespace ts
