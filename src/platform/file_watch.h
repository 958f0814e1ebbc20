#pragma once
// Watching a folder for files that change, for live reload of the assets.
//
// A watch notes every file created, written, replaced, touched or removed anywhere below its
// folder from the moment it starts; poll() hands over what it noted since the last poll and
// never blocks. On Linux the kernel tells (inotify); elsewhere (and in builds without it, such as
// the web build) the folder is scanned at each poll and sizes and modification times compared.
//
//   std::unique_ptr<FileWatch> watch = watchFolder(engine.resources().root());
//   for (const std::string& file : watch->poll().files) ...  // "Cars/Car1.json"
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// What changed below a watched folder: paths relative to it, folders separated by '/'.
struct FileChanges {
    std::vector<std::string> files;  // sorted, each once
    // The watch lost count (the kernel's queue overflowed): any file may have changed.
    bool everything = false;

    bool empty() const { return files.empty() && !everything; }
    // Adds `other`'s files, keeping the list sorted and each file once.
    void merge(const FileChanges& other);
};

class FileWatch {
  public:
    virtual ~FileWatch() = default;
    // What changed since the watch began or the last poll.
    virtual FileChanges poll() = 0;
    // "inotify" or "scan", for the log.
    virtual std::string_view kind() const = 0;
};

// The platform's best watch of `root`: the kernel's where there is one and it can be had (the
// per-user watch limit may be reached), otherwise a scan.
std::unique_ptr<FileWatch> watchFolder(const std::filesystem::path& root);
// A watch that scans `root` at each poll, a stat of every file: cheap at a scene load, too dear
// for every frame (bench_engine's BM_AssetsWatchPoll times it on the shipped assets).
std::unique_ptr<FileWatch> watchFolderByScanning(const std::filesystem::path& root);
// The kernel's watch of `root` and every folder below it; nullptr where the platform has none or
// it cannot be set up.
std::unique_ptr<FileWatch> watchFolderByKernel(const std::filesystem::path& root);

}  // namespace ts
