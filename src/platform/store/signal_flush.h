#pragma once
// Saving progress when the game is stopped with Ctrl-C (SIGINT) or SIGTERM.
//
// A signal handler may do almost nothing safely: no locks, no allocation, no SQLite. So the
// handler only records which signal arrived in a process-wide sig_atomic_t, and the game loop
// polls it between frames, flushes the store and leaves normally. The flag is the one piece of
// process-wide mutable state here because signal dispositions are themselves process-wide: the
// OS delivers the signal to the process, not to an object. Game code never sees it; it goes
// through an ExitSignalWatch owned by the main loop.
#include <csignal>

namespace ts {

class KeyValueStore;

class ExitSignalWatch {
  public:
    // Installs handlers for SIGINT and SIGTERM; the previous handlers come back on destruction.
    ExitSignalWatch();
    ~ExitSignalWatch();
    ExitSignalWatch(const ExitSignalWatch&) = delete;
    ExitSignalWatch& operator=(const ExitSignalWatch&) = delete;

    // True once SIGINT or SIGTERM arrived while this watch was installed.
    bool exitRequested() const;
    // The signal that arrived, or 0.
    int requestedSignal() const;

    // When an exit was requested: flushes `store` and returns true (the caller then leaves its
    // loop). Otherwise does nothing and returns false. Cheap enough to call every frame.
    bool flushIfExitRequested(KeyValueStore& store) const;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace ts
