/*
 * Finds changed files below a folder in one of two ways, both reporting names relative to the
 * root. The scanning way keeps a snapshot of sizes and times, compares it with a fresh one at each
 * poll and then puts the fresh one in its place. The kernel way drains an inotify queue and turns
 * watch descriptors into folder names through a map that is kept up to date as folders come and
 * go. Both take their starting state in the constructor, so files already there are not reported.
 * The factories at the end try the kernel and fall back to scanning.
 */
#include "platform/file_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && __has_include(<sys/inotify.h>)
#define TS_KERNEL_WATCH 1
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace ts {

namespace fs = std::filesystem;

void FileChanges::merge(const FileChanges& other) {
    everything = everything || other.everything;
    std::vector<std::string> all;
    all.reserve(files.size() + other.files.size());
    // Both lists must be sorted; a name in both comes out once, so {a, c} with {b, c} gives {a, b,
    // c}. The output may not overlap the inputs, hence the separate vector.
    std::set_union(files.begin(), files.end(), other.files.begin(), other.files.end(),
                   std::back_inserter(all));
    files = std::move(all);
}

namespace {

std::string relativeName(const fs::path& root, const fs::path& file) {
    // Works on the text of the paths alone, so the file need not exist: root "assets" and file
    // "assets/Cars/Car1.json" give "Cars/Car1.json".
    return file.lexically_relative(root).generic_string();
}

// ---------------------------------------------------------------- scan

class ScanWatch : public FileWatch {
  public:
    // Members are initialised in the order they are declared, so root_ must stay above seen_, or
    // scan() would use a path not yet constructed.
    explicit ScanWatch(fs::path root) : root_(std::move(root)), seen_(scan()) {}

    FileChanges poll() override {
        std::map<std::string, Stamp> now = scan();
        FileChanges out;
        // Both maps are sorted by name: one merge pass finds the added, removed and changed.
        auto a = seen_.begin(), b = now.begin();
        while (a != seen_.end() || b != now.end()) {
            // With {a, c} seen and {b, c} now: a sorts before b, so it was removed; b sorts before
            // c, so it was added; c is in both and its stamps decide.
            if (b == now.end() || (a != seen_.end() && a->first < b->first)) {
                out.files.push_back((a++)->first);  // removed
            } else if (a == seen_.end() || b->first < a->first) {
                out.files.push_back((b++)->first);  // added
            } else {
                if (!(a->second == b->second)) out.files.push_back(a->first);
                ++a, ++b;
            }
        }
        seen_ = std::move(now);
        return out;
    }
    std::string_view kind() const override { return "scan"; }

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        fs::file_time_type written{};
        bool operator==(const Stamp&) const = default;
    };

    std::map<std::string, Stamp> scan() const {
        std::map<std::string, Stamp> files;
        std::error_code ec;
        fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied,
                                            ec);
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
            // Kept apart from ec, which ends the loop: a file that vanishes in mid-scan does not
            // stop the others from being read.
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc)) continue;
            Stamp s;
            s.size = it->file_size(fileEc);
            s.written = it->last_write_time(fileEc);
            files.emplace(relativeName(root_, it->path()), s);
        }
        return files;
    }

    fs::path root_;
    std::map<std::string, Stamp> seen_;
};

// ---------------------------------------------------------------- kernel

#if defined(TS_KERNEL_WATCH)

class KernelWatch : public FileWatch {
  public:
    explicit KernelWatch(fs::path root) : root_(std::move(root)) {
        // Non-blocking, because poll() reads until the queue is empty and would otherwise hang on
        // the last read.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return;
        FileChanges ignored;
        if (!watchTree("", ignored)) {
            ::close(fd_);
            // Makes ok() false and keeps the destructor from closing the descriptor a second time.
            fd_ = -1;
        }
    }
    ~KernelWatch() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    FileChanges poll() override {
        FileChanges out;
        // One save can raise several events for the same file (create, modify, close); the set
        // folds them into one sorted entry.
        std::set<std::string> files;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;  // EAGAIN: nothing more queued
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in length: len counts the name with its padding, so this lands on
                // the next header.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                note(*e, files, out);
            }
        }
        out.files.assign(files.begin(), files.end());
        return out;
    }
    std::string_view kind() const override { return "inotify"; }

  private:
    static constexpr std::uint32_t kMask = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                           IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR |
                                           IN_EXCL_UNLINK;

    void note(const inotify_event& e, std::set<std::string>& files, FileChanges& out) {
        // Tested before the lookup: an overflow event belongs to no folder and would be dropped as
        // unknown below.
        if (e.mask & IN_Q_OVERFLOW) {
            out.everything = true;
            return;
        }
        const auto dir = dirs_.find(e.wd);
        // The kernel has ended this watch, so its descriptor must leave the map. The event carries
        // no name and has to be handled before the test for an empty one.
        if (e.mask & IN_IGNORED) {
            if (dir != dirs_.end()) dirs_.erase(dir);
            return;
        }
        // An unknown descriptor is possible too: events of a folder dropped below may still be
        // queued.
        if (dir == dirs_.end() || e.len == 0) return;  // the folder itself
        const std::string name(e.name);                // NUL-padded to its length
        const std::string rel = dir->second.empty() ? name : dir->second + "/" + name;
        if (!(e.mask & IN_ISDIR)) {
            files.insert(rel);
            return;
        }
        if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
            // A folder made or moved in: watched from now on, and what it brought has changed.
            FileChanges brought;
            watchTree(rel, brought);
            files.insert(brought.files.begin(), brought.files.end());
        } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
            // Whatever the folder held is gone, by names this watch no longer knows.
            for (auto it = dirs_.begin(); it != dirs_.end();) {
                // The added slash keeps a removed "Cars" from also dropping "Cars2". A folder
                // renamed inside the tree loses its watches here and gets new ones when its
                // moved-in event follows.
                if (it->second == rel || it->second.starts_with(rel + "/")) {
                    inotify_rm_watch(fd_, it->first);
                    it = dirs_.erase(it);
                } else {
                    ++it;
                }
            }
            out.everything = true;
        }
    }

    // Watches the folder `rel` (below the root) and every folder in it; the files found on the
    // way go to `found`. False when the folder itself cannot be watched.
    bool watchTree(const std::string& rel, FileChanges& found) {
        const fs::path dir = rel.empty() ? root_ : root_ / rel;
        // The watch is set before the folder is listed, so a file created in between shows up in
        // the listing or as an event, perhaps both, but is not missed.
        const int wd = inotify_add_watch(fd_, dir.c_str(), kMask);
        if (wd < 0) return false;
        // Watching a folder again yields the same descriptor, so a repeated call just rewrites its
        // name.
        dirs_[wd] = rel;
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            std::error_code entryEc;
            const std::string child = rel.empty() ? entry.path().filename().generic_string()
                                                  : rel + "/" + entry.path().filename().string();
            // Links to folders are not followed, as in the scan, so a link back to a parent cannot
            // cause endless recursion.
            if (entry.is_directory(entryEc) && !entry.is_symlink(entryEc))
                watchTree(child, found);
            else if (entry.is_regular_file(entryEc))
                found.files.push_back(child);
        }
        std::sort(found.files.begin(), found.files.end());
        return true;
    }

    fs::path root_;
    int fd_ = -1;
    std::unordered_map<int, std::string> dirs_;  // watch descriptor: folder below the root
};

#endif

}  // namespace

std::unique_ptr<FileWatch> watchFolderByScanning(const fs::path& root) {
    return std::make_unique<ScanWatch>(root);
}

std::unique_ptr<FileWatch> watchFolderByKernel(const fs::path& root) {
#if defined(TS_KERNEL_WATCH)
    auto watch = std::make_unique<KernelWatch>(root);
    if (watch->ok()) return watch;
#else
    static_cast<void>(root);
#endif
    return nullptr;
}

std::unique_ptr<FileWatch> watchFolder(const fs::path& root) {
    if (auto kernel = watchFolderByKernel(root)) return kernel;
    return watchFolderByScanning(root);
}

}  // namespace ts
