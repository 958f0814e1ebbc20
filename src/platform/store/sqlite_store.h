#pragma once
// The progress store on disk: an SQLite database (WAL mode) behind an in-memory table.
//
// Reads and writes touch only memory and never wait for the disk. A write of an unchanged value
// (same type, same bits) does nothing at all, which matters because "Cash" is written every
// frame. Changed values are written by a background thread (started by the first change) in one
// transaction, at most once per kWriteInterval, and synchronously by flush(). On a first launch
// (no file yet) that thread starts at once and makes the database (the file, WAL mode, the
// table: a disk sync each) while the game loads its first scene; a flush meanwhile waits for it.
//
// Failures never reach the game:
//  - A database that cannot be read (not a database, truncated, corrupt, or holding other
//    tables) is moved aside as "<name>.bad-<UTC time>" (with its -wal and -shm files), one error
//    is reported and the store starts empty.
//  - A failed write (full disk, read-only folder) reports one error; the values stay in memory
//    and are written again on the next change or flush. After a write succeeds, a later failure
//    is reported again.
//  - A database that exists but cannot be opened for writing at start (read-only or full
//    medium, where WAL cannot make its -shm file) is read through a read-only connection, so
//    the run starts from the saved progress. When it cannot be read at all, the run keeps its
//    values in memory only and never writes: a run that has not seen the saved progress must
//    not overwrite it. Either case is reported in one line.
//  - A path that is not a regular file (a directory, a FIFO) is never opened, nor is a
//    symbolic link in place of the database or its side files: the game writes only inside
//    its data folder.
//
// A store opened with StoreAccess::ReadOnly reads the saved values and never writes, creates or
// moves anything: a second game on a data folder another process writes to.
//
// Errors go to the ErrorSink given at construction. It may be called from the writer thread, so
// it must be thread-safe (the default one writes a single line to stderr).
//
// Table "progress": key TEXT PRIMARY KEY, type INTEGER (1 int, 2 float), int_value INTEGER,
// real_value REAL. For floats int_value holds the float's bit pattern (the exact value, including
// -0.0 and NaN, which SQLite's REAL cannot keep) and real_value the readable value.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/store/key_value_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ts {

using ErrorSink = std::function<void(std::string_view message)>;

// Writes "error: <message>" and a newline to stderr in one call.
ErrorSink stderrErrorSink();

// Turns one row of the progress table into a key and value; nullopt for a row that holds no
// value this store can read (unknown type, out-of-range integer, no value at all). The key
// views `key`, which may hold any bytes.
std::optional<std::pair<std::string_view, StoredValue>> decodeProgressRow(
    const char* key, int keyBytes, int type, bool hasInt, int64_t intValue, bool hasReal,
    double realValue);

// How the store writes behind the game.
struct SqliteStoreOptions {
    // true: a thread of the store's own writes the changes. false: nothing is written until the
    // owner calls writeIfDue() (each frame) or flush(), for a program without threads (the
    // browser build); the same gather delay and interval apply.
    bool writerThread = true;
    // Called after every write that left the database whole on its medium (a commit, a clear):
    // the browser build copies the file into the browser's storage then. Called on the thread
    // that wrote.
    std::function<void()> afterSave;
    // How often at most changes are written behind the game.
    std::chrono::milliseconds writeInterval{250};
};

enum class StoreAccess { ReadWrite, ReadOnly };

class SqliteProgressStore final : public KeyValueStore {
  public:
    static constexpr std::chrono::milliseconds kWriteInterval{250};
    static constexpr std::chrono::milliseconds kGatherDelay{50};  // one frame's writes, one commit

    // Opens (or creates) the database at `dbPath`, creating its folder with mode 0700, and loads
    // every value. Never fails: see the header comment for what happens to a bad file.
    explicit SqliteProgressStore(std::filesystem::path dbPath,
                                 ErrorSink onError = stderrErrorSink(),
                                 StoreAccess access = StoreAccess::ReadWrite,
                                 SqliteStoreOptions options = {});
    // close().
    ~SqliteProgressStore() override;
    SqliteProgressStore(const SqliteProgressStore&) = delete;
    SqliteProgressStore& operator=(const SqliteProgressStore&) = delete;

    int32_t getInt(std::string_view key, int32_t whenAbsent) const override;
    float getFloat(std::string_view key, float whenAbsent) const override;
    void setInt(std::string_view key, int32_t value) override;
    void setFloat(std::string_view key, float value) override;
    bool has(std::string_view key) const override;
    std::vector<StoreEntry> entries() const override;
    void flush() override;
    void clear() override;
    // Without a writer thread: writes the changes once the gather delay and the write interval
    // (SqliteStoreOptions) have passed since the first unsaved change and the last write.
    // Cheap when nothing is due.
    void writeIfDue();
    // Stops the writer thread, writes whatever is still unsaved (one more try after a failed
    // flush) and closes the database. True when everything this run changed, a clear()
    // included, is on disk: after it nothing more is written, so a tool can say for certain
    // whether its change was saved. Later calls return the same.
    bool close();

    const std::filesystem::path& path() const { return path_; }
    // Steps of statements that write to the database (BEGIN, each row, COMMIT, ...), since
    // construction. Lets tests prove that unchanged values cost no writes.
    uint64_t statementsExecuted() const { return statements_.load(std::memory_order_relaxed); }
    // True while the database is open; false after it could not be opened at all (then values
    // live in memory and every flush tries to open it again).
    bool isPersistent() const;
    // True when the last flush() or clear() left everything on disk; false when it could not
    // (no database, a failed write, or a run kept in memory only).
    bool lastSaveSucceeded() const;
    // False when a database existed at start but could not be read at all: the run then keeps
    // its values in memory only and never writes, so the saved progress is not overwritten.
    bool savedProgressRead() const { return savedProgressRead_; }

  private:
    struct Statements;
    enum class OpenResult { Ok, BadFile, Failed };

    void set(std::string_view key, StoredValue value);
    // `create`: first make the database (a first launch), before waiting for changes.
    void writerLoop(bool create);
    bool persistNow();  // holds dbMutex_ for the whole batch
    bool writeBatchLocked(std::string& error);
    bool ensureOpenLocked();
    OpenResult openLocked(std::string& error);
    void closeLocked();
    int loadRows(sqlite3* db, std::string& error);  // into table_, keys in memory win
    bool loadReadOnlyLocked(std::string& error);
    bool moveBadFileAside(std::string& movedTo, std::string& error);
    bool execLocked(const char* sql, bool counts, std::string& error);
    void reportWriteFailure(const std::string& error);
    void report(const std::string& message) const;

    std::filesystem::path path_;
    ErrorSink onError_;
    SqliteStoreOptions options_;
    // Without a writer thread: when the first unsaved change came and the last write went.
    std::chrono::steady_clock::time_point firstUnsaved_{}, lastWrite_{};

    // Guards table_ against the writer thread. The owner thread reads table_ without it (it is
    // the only thread that changes keys or values); it takes it to change anything.
    mutable std::mutex tableMutex_;
    ValueTable table_;
    bool pending_ = false;  // a change is waiting for the writer; guarded by tableMutex_
    bool stop_ = false;     // guarded by tableMutex_
    bool closed_ = false;   // close() ran; owner thread only
    std::condition_variable wake_;

    // Serialises use of the connection between the writer thread and flush()/clear().
    mutable std::mutex dbMutex_;
    bool loadRowsOnOpen_ = true;  // only while constructing; guarded by dbMutex_
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;  // prepared once per open connection
    bool writeFailureReported_ = false;
    bool lastSaveOk_ = true;          // guarded by dbMutex_
    bool clearPending_ = false;       // a clear() not yet on disk; guarded by dbMutex_
    std::string lastOpenError_;       // guarded by dbMutex_
    bool memoryOnly_ = false;         // never writes; set while constructing only
    bool savedProgressRead_ = false;  // set while constructing only
    std::vector<std::pair<std::string, StoredValue>> batch_;

    std::atomic<uint64_t> statements_{0};
    std::thread writer_;
};

}  // namespace ts
