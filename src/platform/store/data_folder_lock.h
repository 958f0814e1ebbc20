#pragma once
// One writer per data folder.
//
// Every process that may change the progress store or the data folder's other files (a game,
// `store set`, `store reset`) holds the folder's lock alone for as long as it runs; the tools
// that only read (`store list`, `store get`) share it. A second game finds the lock held and
// runs without saving; a tool that would write refuses. Two writers on one folder would
// otherwise each save their own view of it over the other's.
//
// The lock is flock(2) on the file "trapspeed.lock" in the folder:
//  - the kernel drops it when the process ends, however it ends, so a crash leaves no stale
//    lock (the file stays behind, unlocked, and the next run takes it);
//  - it belongs to the file, not to a path, so the folder reached through a link or another
//    spelling of its path is the same lock;
//  - the descriptor is not inherited by programs the game starts (a browser), which would
//    otherwise keep the folder locked after the game has gone.
// A writer notes its process id and kind in the file ("4242 game"), so the one refused can say
// who holds it, and a tool that would wait for another tool gives up at once on a game.
#include <chrono>
#include <filesystem>
#include <string>

namespace ts {

class DataFolderLock {
  public:
    enum class Kind {
        Game,   // writes, for a whole run
        Tool,   // writes, for a moment (`store set`)
        Reader  // only reads; shares the lock with other readers
    };
    enum class Outcome {
        Held,        // this process holds it
        Busy,        // another process holds it
        Unavailable  // the folder or its lock file cannot be made or opened
    };
    static constexpr const char* kFileName = "trapspeed.lock";

    DataFolderLock() = default;  // holds nothing
    // Creates the folder (mode 0700) when missing and takes the lock, trying again for up to
    // `wait` while another process holds it for a moment (not while a game holds it).
    static DataFolderLock take(const std::filesystem::path& folder, Kind kind,
                               std::chrono::milliseconds wait = std::chrono::milliseconds{0});

    ~DataFolderLock();
    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Outcome outcome() const { return outcome_; }
    bool held() const { return outcome_ == Outcome::Held; }
    // Why the lock is not held, naming the folder: "another trapspeed (process 4242) is using
    // the data folder /home/p/.local/share/trapspeed" or "cannot lock the data folder ...:
    // reason". Empty while held.
    const std::string& problem() const { return problem_; }

  private:
    int fd_ = -1;
    Outcome outcome_ = Outcome::Unavailable;
    std::string problem_;
};

}  // namespace ts
