// The progress store's values, its background writer and closing; opening, checking and
// loading the database file are in sqlite_store_open.cpp.
#include "platform/store/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/store/sqlite_store_impl.h"

namespace ts {

using store_detail::errorText;

ErrorSink stderrErrorSink() {
    return [](std::string_view message) {
        std::string line = "error: ";
        line.append(message);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
}

SqliteProgressStore::SqliteProgressStore(std::filesystem::path dbPath, ErrorSink onError,
                                         StoreAccess access, SqliteStoreOptions options)
    : path_(std::move(dbPath)), onError_(std::move(onError)), options_(std::move(options)) {
    std::lock_guard dbLock(dbMutex_);
    std::error_code ec;
    const bool fileExisted = std::filesystem::exists(std::filesystem::symlink_status(path_, ec));
    if (access == StoreAccess::ReadOnly) {
        // Another process writes here: read what it saved, touch nothing.
        memoryOnly_ = true;
        writeFailureReported_ = true;
        std::string error;
        savedProgressRead_ = !fileExisted || loadReadOnlyLocked(error);
        if (!savedProgressRead_)
            report("progress store " + path_.string() + " cannot be read (" + error +
                   "); this run starts with no saved progress");
        loadRowsOnOpen_ = false;
        return;
    }
    if (!fileExisted && !ec && options_.writerThread) {
        // A first launch: nothing saved to read. The database is made on the writer thread,
        // started now, off the game's way to its first frame; a flush meanwhile waits for it.
        // Opening reports its own failures (from that thread). Without a writer thread (the
        // browser build) it is made here, below.
        savedProgressRead_ = true;
        loadRowsOnOpen_ = false;
        writer_ = std::thread([this] { writerLoop(true); });
        return;
    }
    // When a file is there, one line below says what became of it instead.
    writeFailureReported_ = fileExisted;
    if (ensureOpenLocked() || !fileExisted) {
        savedProgressRead_ = true;
        writeFailureReported_ = !db_;
    } else {
        // The file is there but cannot be opened for writing (read-only or full medium,
        // busy, not a regular file). Read what it holds; when even that fails, this run
        // must never write, or it would replace progress it has not seen.
        std::string error;
        if (loadReadOnlyLocked(error)) {
            savedProgressRead_ = true;
            report("cannot open progress store " + path_.string() + " for writing (" +
                   lastOpenError_ +
                   "); its saved progress was read, and this run's changes are saved once "
                   "it can be opened");
        } else {
            memoryOnly_ = true;
            report("progress store " + path_.string() + " exists but cannot be read (" +
                   lastOpenError_ + "; " + error +
                   "); this run keeps its progress in memory only and saves nothing, so "
                   "the saved progress stays as it is");
        }
    }
    // From here on the game thread reads the table without a lock, so a database that
    // only opens later (the folder was locked or unwritable at start) must not load
    // rows into it: the saved rows were read above, and this run's values win.
    loadRowsOnOpen_ = false;
}

SqliteProgressStore::~SqliteProgressStore() {
    close();
}

bool SqliteProgressStore::close() {
    if (closed_) return lastSaveSucceeded();
    closed_ = true;
    if (writer_.joinable()) {
        {
            std::lock_guard lock(tableMutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
    persistNow();
    std::lock_guard dbLock(dbMutex_);
    closeLocked();
    return lastSaveOk_;
}

void SqliteProgressStore::report(const std::string& message) const {
    if (onError_) onError_(message);
}

// ---- reads and writes (owner thread) ----

int32_t SqliteProgressStore::getInt(std::string_view key, int32_t whenAbsent) const {
    return table_.getInt(key, whenAbsent);
}

float SqliteProgressStore::getFloat(std::string_view key, float whenAbsent) const {
    return table_.getFloat(key, whenAbsent);
}

void SqliteProgressStore::setInt(std::string_view key, int32_t value) {
    set(key, StoredValue::ofInt(value));
}

void SqliteProgressStore::setFloat(std::string_view key, float value) {
    set(key, StoredValue::ofFloat(value));
}

void SqliteProgressStore::set(std::string_view key, StoredValue value) {
    // The common case, an unchanged value, needs no lock: only this thread changes the table.
    if (const ValueTable::Slot* slot = table_.find(key); slot && slot->value == value) return;
    bool wakeWriter = false;
    {
        std::lock_guard lock(tableMutex_);
        table_.set(key, value);
        wakeWriter = !pending_;
        pending_ = true;
    }
    // The writer starts with the first change: a run that changes nothing (a tool that only
    // reads, a short scripted run) never pays for the thread, nor does one that never writes.
    if (memoryOnly_ || closed_) return;
    if (!options_.writerThread) {
        if (wakeWriter) firstUnsaved_ = std::chrono::steady_clock::now();
        return;
    }
    if (!writer_.joinable())
        writer_ = std::thread([this] { writerLoop(false); });
    else if (wakeWriter)
        wake_.notify_one();
}

bool SqliteProgressStore::has(std::string_view key) const {
    return table_.find(key) != nullptr;
}

std::vector<StoreEntry> SqliteProgressStore::entries() const {
    return table_.entries();
}

void SqliteProgressStore::flush() {
    persistNow();
}

void SqliteProgressStore::writeIfDue() {
    if (options_.writerThread || !pending_ || closed_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < firstUnsaved_ + kGatherDelay || now < lastWrite_ + options_.writeInterval) return;
    persistNow();
    lastWrite_ = std::chrono::steady_clock::now();
}

void SqliteProgressStore::clear() {
    {
        std::lock_guard dbLock(dbMutex_);
        std::lock_guard lock(tableMutex_);
        table_.clear();
        pending_ = false;
        // Written with the next batch, in its transaction, and tried again until it is.
        clearPending_ = true;
    }
    persistNow();
}

bool SqliteProgressStore::lastSaveSucceeded() const {
    std::lock_guard dbLock(dbMutex_);
    return lastSaveOk_;
}

bool SqliteProgressStore::isPersistent() const {
    std::lock_guard dbLock(dbMutex_);
    return db_ != nullptr;
}

// ---- persisting ----

void SqliteProgressStore::writerLoop(bool create) {
    if (create) {
        std::lock_guard dbLock(dbMutex_);
        ensureOpenLocked();
    }
    auto lastPersist = std::chrono::steady_clock::now() - options_.writeInterval;
    std::unique_lock lock(tableMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        const auto due = std::max(lastPersist + options_.writeInterval,
                                  std::chrono::steady_clock::now() + kGatherDelay);
        if (wake_.wait_until(lock, due, [this] { return stop_; })) return;
        lock.unlock();
        persistNow();
        lastPersist = std::chrono::steady_clock::now();
        lock.lock();
    }
}

bool SqliteProgressStore::persistNow() {
    std::lock_guard dbLock(dbMutex_);
    batch_.clear();
    {
        std::lock_guard lock(tableMutex_);
        pending_ = false;
        for (auto& [key, slot] : table_.slots()) {
            if (!slot.dirty) continue;
            batch_.emplace_back(key, slot.value);
            slot.dirty = false;
        }
    }
    if (batch_.empty() && !clearPending_) return lastSaveOk_ = !memoryOnly_;

    std::string error;
    if (!writeBatchLocked(error)) {
        if (db_ && !sqlite3_get_autocommit(db_)) {
            sqlite3_step(stmts_->rollback.handle);
            statements_.fetch_add(1, std::memory_order_relaxed);
            sqlite3_reset(stmts_->rollback.handle);
        }
        // Keep the values queued; a key cleared or rewritten meanwhile stays as it is now.
        {
            std::lock_guard lock(tableMutex_);
            for (const auto& [key, value] : batch_) {
                if (ValueTable::Slot* slot = table_.find(key)) slot->dirty = true;
            }
        }
        if (!memoryOnly_) reportWriteFailure(error);
        // A connection that met a failing medium may keep what it learnt then (a read-only
        // -shm mapping stays read-only): start afresh on the next try.
        closeLocked();
        return lastSaveOk_ = false;
    }
    clearPending_ = false;
    writeFailureReported_ = false;
    lastSaveOk_ = true;
    if (options_.afterSave) options_.afterSave();
    return true;
}

// BEGIN, the pending clear, every row of batch_, COMMIT; false with `error` at the first step
// that fails (the caller rolls back).
bool SqliteProgressStore::writeBatchLocked(std::string& error) {
    if (!ensureOpenLocked()) {
        error = "progress store " + path_.string() + " is not open";
        return false;
    }
    if (!execLocked(nullptr, true, error)) return false;  // BEGIN
    auto step = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        statements_.fetch_add(1, std::memory_order_relaxed);
        sqlite3_reset(stmt);
        if (rc == SQLITE_DONE) return true;
        error = errorText(db_, rc);
        return false;
    };
    if (clearPending_ && !step(stmts_->deleteAll.handle)) return false;
    sqlite3_stmt* up = stmts_->upsert.handle;
    for (const auto& [key, value] : batch_) {
        sqlite3_bind_text(up, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(up, 2, static_cast<int>(value.type));
        if (value.type == ValueType::Int) {
            sqlite3_bind_int64(up, 3, value.asInt());
            sqlite3_bind_null(up, 4);
        } else {
            sqlite3_bind_int64(up, 3, static_cast<sqlite3_int64>(value.bits));
            sqlite3_bind_double(up, 4, static_cast<double>(value.asFloat()));
        }
        const bool ok = step(up);
        sqlite3_clear_bindings(up);
        if (!ok) return false;
    }
    return step(stmts_->commit.handle);
}

void SqliteProgressStore::reportWriteFailure(const std::string& error) {
    if (writeFailureReported_) return;
    writeFailureReported_ = true;
    report("cannot save progress to " + path_.string() + ": " + error +
           " (progress is kept for this run and saved again later)");
}

bool SqliteProgressStore::execLocked(const char* sql, bool counts, std::string& error) {
    // nullptr means the prepared BEGIN, the only statement run often enough to keep prepared.
    int rc;
    if (sql == nullptr) {
        rc = sqlite3_step(stmts_->begin.handle);
        sqlite3_reset(stmts_->begin.handle);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else {
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    }
    if (counts) statements_.fetch_add(1, std::memory_order_relaxed);
    if (rc != SQLITE_OK) {
        error = errorText(db_, rc);
        return false;
    }
    return true;
}

}  // namespace ts
