#include "platform/store/sqlite_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "platform/store/data_location.h"

namespace ts {

namespace {

constexpr int kBusyTimeoutMs = 2000;  // the `store` tool may hold the lock briefly

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS progress ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type INTEGER NOT NULL, "
    "int_value INTEGER, "
    "real_value REAL)";

constexpr const char* kUpsert =
    "INSERT INTO progress (key, type, int_value, real_value) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value, "
    "real_value = excluded.real_value";

std::string errorText(sqlite3* db, int rc) {
    return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

bool isBadFileCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::array<char, 32> buf{};
    std::strftime(buf.data(), buf.size(), "%Y%m%dT%H%M%SZ", &tm);
    return buf.data();
}

struct Stmt {
    sqlite3_stmt* handle = nullptr;
    ~Stmt() { sqlite3_finalize(handle); }
};

enum class FileCheck { Ok, Bad, Failed };

// Checks that `db` is a readable database that is empty or holds exactly our table. Reads only.
FileCheck checkFile(sqlite3* db, bool& newFile, std::string& error) {
    int rc = SQLITE_OK;
    auto failed = [&](int code) {
        error = errorText(db, code);
        return isBadFileCode(code) ? FileCheck::Bad : FileCheck::Failed;
    };
    auto bad = [&](std::string message) {
        error = std::move(message);
        return FileCheck::Bad;
    };

    {
        // The first read checks the header (a file that is not a database fails here); a
        // truncated or damaged file can still have a readable header, so check every page.
        Stmt check;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.handle, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
        rc = sqlite3_step(check.handle);
        if (rc != SQLITE_ROW) return failed(rc);
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.handle, 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            return bad(std::string("damaged: ") + (verdict ? verdict : "?"));
        }
    }

    // Schema: either no tables at all (a new file) or exactly our table with our columns.
    int tableCount = 0;
    bool haveProgress = false;
    {
        Stmt tables;
        rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1,
                                &tables.handle, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
        while ((rc = sqlite3_step(tables.handle)) == SQLITE_ROW) {
            ++tableCount;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables.handle, 0));
            if (name && std::string_view(name) == "progress") haveProgress = true;
        }
        if (rc != SQLITE_DONE) return failed(rc);
    }
    newFile = tableCount == 0;
    if (!newFile && (!haveProgress || tableCount != 1)) {
        return bad("it holds tables of another program");
    }
    if (!newFile) {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kColumns{{
            {"key", "TEXT"},
            {"type", "INTEGER"},
            {"int_value", "INTEGER"},
            {"real_value", "REAL"},
        }};
        Stmt info;
        rc = sqlite3_prepare_v2(db, "PRAGMA table_info(progress)", -1, &info.handle, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
        std::size_t column = 0;
        bool matches = true;
        while ((rc = sqlite3_step(info.handle)) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.handle, 1));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.handle, 2));
            if (column >= kColumns.size() || !name || !type || kColumns[column].first != name ||
                kColumns[column].second != type) {
                matches = false;
            }
            ++column;
        }
        if (rc != SQLITE_DONE) return failed(rc);
        if (!matches || column != kColumns.size()) {
            return bad("its progress table has other columns");
        }
    }

    return FileCheck::Ok;
}

}  // namespace

struct SqliteProgressStore::Statements {
    Stmt upsert, begin, commit, rollback, deleteAll;
};

ErrorSink stderrErrorSink() {
    return [](std::string_view message) {
        std::string line = "error: ";
        line.append(message);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
}

SqliteProgressStore::SqliteProgressStore(std::filesystem::path dbPath, ErrorSink onError,
                                         SqliteStoreOptions options)
    : path_(std::move(dbPath)), onError_(std::move(onError)), options_(std::move(options)) {
    {
        std::lock_guard dbLock(dbMutex_);
        std::error_code ec;
        const bool fileExisted = std::filesystem::exists(path_, ec);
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
}

SqliteProgressStore::~SqliteProgressStore() {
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
    if (!options_.writerThread) {
        if (wakeWriter) firstUnsaved_ = std::chrono::steady_clock::now();
        return;
    }
    // The writer starts with the first change: a run that changes nothing (a tool that only
    // reads, a short scripted run) never pays for the thread.
    if (!writer_.joinable())
        writer_ = std::thread([this] { writerLoop(); });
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
    if (options_.writerThread || !pending_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < firstUnsaved_ + kGatherDelay || now < lastWrite_ + options_.writeInterval) return;
    persistNow();
    lastWrite_ = std::chrono::steady_clock::now();
}

void SqliteProgressStore::clear() {
    std::lock_guard dbLock(dbMutex_);
    {
        std::lock_guard lock(tableMutex_);
        table_.clear();
        pending_ = false;
    }
    lastSaveOk_ = false;
    if (!ensureOpenLocked()) return;
    sqlite3_stmt* del = stmts_->deleteAll.handle;
    const int rc = sqlite3_step(del);
    statements_.fetch_add(1, std::memory_order_relaxed);
    sqlite3_reset(del);
    if (rc != SQLITE_DONE) {
        reportWriteFailure(errorText(db_, rc));
        return;
    }
    lastSaveOk_ = true;
    if (options_.afterSave) options_.afterSave();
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

void SqliteProgressStore::writerLoop() {
    auto lastPersist = std::chrono::steady_clock::now() - kWriteInterval;
    std::unique_lock lock(tableMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        const auto due =
            std::max(lastPersist + options_.writeInterval, std::chrono::steady_clock::now() + kGatherDelay);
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
    if (batch_.empty()) return lastSaveOk_ = !memoryOnly_;

    std::string error;
    bool ok = ensureOpenLocked();
    if (!ok) error = "progress store " + path_.string() + " is not open";
    if (ok) ok = execLocked(nullptr, true, error);  // BEGIN
    if (ok) {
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
            const int rc = sqlite3_step(up);
            statements_.fetch_add(1, std::memory_order_relaxed);
            sqlite3_reset(up);
            sqlite3_clear_bindings(up);
            if (rc != SQLITE_DONE) {
                error = errorText(db_, rc);
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        const int rc = sqlite3_step(stmts_->commit.handle);
        statements_.fetch_add(1, std::memory_order_relaxed);
        sqlite3_reset(stmts_->commit.handle);
        if (rc != SQLITE_DONE) {
            error = errorText(db_, rc);
            ok = false;
        }
    }
    if (!ok) {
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
    writeFailureReported_ = false;
    lastSaveOk_ = true;
    if (options_.afterSave) options_.afterSave();
    return true;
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

// ---- opening ----

bool SqliteProgressStore::ensureOpenLocked() {
    if (db_) return true;
    if (memoryOnly_) return false;
    std::string error;
    switch (openLocked(error)) {
        case OpenResult::Ok:
            return true;
        case OpenResult::Failed:
            lastOpenError_ = error;
            // Not the file's fault (no folder, no permission, locked): leave it alone and try
            // again on the next write.
            if (!writeFailureReported_) {
                writeFailureReported_ = true;
                report("cannot open progress store " + path_.string() + ": " + error +
                       " (progress is kept for this run only until it can be saved)");
            }
            return false;
        case OpenResult::BadFile:
            break;
    }
    std::string movedTo;
    std::string moveError;
    if (!moveBadFileAside(movedTo, moveError)) {
        report("progress store " + path_.string() + " is unreadable (" + error +
               ") and could not be moved aside: " + moveError);
        writeFailureReported_ = true;
        return false;
    }
    std::string retryError;
    if (openLocked(retryError) != OpenResult::Ok) {
        report("progress store " + path_.string() + " is unreadable (" + error + "); moved it to " +
               movedTo + " but could not start a new one: " + retryError);
        writeFailureReported_ = true;
        return false;
    }
    report("progress store " + path_.string() + " is unreadable (" + error + "); moved it to " +
           movedTo + " and started with no saved progress");
    return true;
}

SqliteProgressStore::OpenResult SqliteProgressStore::openLocked(std::string& error) {
    std::string dirError;
    if (!createPrivateDirectories(path_.parent_path(), dirError)) {
        error = dirError;
        return OpenResult::Failed;
    }

    // A FIFO would block the open, a directory or device is no database: leave them alone.
    if (std::error_code ec; std::filesystem::exists(std::filesystem::status(path_, ec)) &&
                            !std::filesystem::is_regular_file(path_, ec)) {
        error = "it is not a regular file";
        return OpenResult::Failed;
    }

    bool newFile = false;
    // A first look through a read-only connection: unlike a read-write one, closing it never
    // checkpoints or deletes a -wal file, so a bad file's side files are moved aside intact.
    // When the probe cannot even open the file, the read-write connection below decides.
    if (std::error_code ec; std::filesystem::file_size(path_, ec) > 0 && !ec) {
        sqlite3* probe = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(probe, kBusyTimeoutMs);
            const FileCheck verdict = checkFile(probe, newFile, error);
            sqlite3_close(probe);
            if (verdict == FileCheck::Bad) return OpenResult::BadFile;
        } else {
            sqlite3_close(probe);
        }
    }

    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = errorText(db_, rc);
        closeLocked();
        return isBadFileCode(rc) ? OpenResult::BadFile : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    auto fail = [&](int code, std::string message) {
        error = std::move(message);
        closeLocked();
        return isBadFileCode(code) ? OpenResult::BadFile : OpenResult::Failed;
    };

    switch (checkFile(db_, newFile, error)) {
        case FileCheck::Ok:
            break;
        case FileCheck::Bad:
            closeLocked();
            return OpenResult::BadFile;
        case FileCheck::Failed:
            closeLocked();
            return OpenResult::Failed;
    }

    // Only now that the file is known to be ours may it be changed (WAL mode rewrites the
    // header); a file moved aside stays exactly as it was found.
    rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    if (newFile) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
        statements_.fetch_add(1, std::memory_order_relaxed);
        if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    }

    if (loadRowsOnOpen_) {
        rc = loadRows(db_, error);
        if (rc != SQLITE_OK) return fail(rc, error);
    }

    auto stmts = std::make_unique<Statements>();
    const std::pair<Stmt*, const char*> toPrepare[] = {
        {&stmts->upsert, kUpsert},
        {&stmts->begin, "BEGIN IMMEDIATE"},
        {&stmts->commit, "COMMIT"},
        {&stmts->rollback, "ROLLBACK"},
        {&stmts->deleteAll, "DELETE FROM progress"},
    };
    for (const auto& [stmt, sql] : toPrepare) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt->handle, nullptr);
        if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    }
    stmts_ = std::move(stmts);
    return OpenResult::Ok;
}

int SqliteProgressStore::loadRows(sqlite3* db, std::string& error) {
    Stmt rows;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, int_value, real_value FROM progress", -1,
                                &rows.handle, nullptr);
    if (rc != SQLITE_OK) {
        error = errorText(db, rc);
        return rc;
    }
    int skipped = 0;
    std::lock_guard lock(tableMutex_);
    while ((rc = sqlite3_step(rows.handle)) == SQLITE_ROW) {
        const std::optional<std::pair<std::string_view, StoredValue>> row = decodeProgressRow(
            reinterpret_cast<const char*>(sqlite3_column_text(rows.handle, 0)),
            sqlite3_column_bytes(rows.handle, 0), sqlite3_column_int(rows.handle, 1),
            sqlite3_column_type(rows.handle, 2) == SQLITE_INTEGER,
            sqlite3_column_int64(rows.handle, 2),
            sqlite3_column_type(rows.handle, 3) == SQLITE_FLOAT,
            sqlite3_column_double(rows.handle, 3));
        if (row) {
            table_.loadIfAbsent(row->first, row->second);
        } else {
            ++skipped;
        }
    }
    if (rc != SQLITE_DONE) {
        error = errorText(db, rc);
        return rc;
    }
    if (skipped > 0) {
        report("progress store " + path_.string() + ": ignored " + std::to_string(skipped) +
               " unreadable value(s)");
    }
    return SQLITE_OK;
}

bool SqliteProgressStore::loadReadOnlyLocked(std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) {
        error = "it is not a regular file";
        return false;
    }
    auto tryOpen = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            bool newFile = false;
            switch (checkFile(db, newFile, error)) {
                case FileCheck::Ok:
                    rc = newFile ? SQLITE_OK : loadRows(db, error);
                    break;
                case FileCheck::Bad:
                case FileCheck::Failed:
                    rc = SQLITE_ERROR;
                    break;
            }
        } else {
            error = errorText(db, rc);
        }
        sqlite3_close(db);
        return rc == SQLITE_OK;
    };
    // A plain read-only connection still needs the -shm file of a WAL database; a full or
    // read-only medium may not let it be created. Then read the file as immutable, which
    // ignores any -wal file: only trust that when there is no -wal content to miss.
    if (tryOpen(path_.string(), SQLITE_OPEN_READONLY)) return true;
    const std::string firstError = error;
    const std::filesystem::path wal = path_.string() + "-wal";
    if (std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) > 0 && !ec) {
        error = firstError + "; its -wal file cannot be read with it";
        return false;
    }
    std::string uri = "file:";
    for (unsigned char c : path_.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += {'%', kHex[c >> 4], kHex[c & 0xf]};
        }
    }
    uri += "?immutable=1";
    if (tryOpen(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)) return true;
    error = firstError;
    return false;
}

std::optional<std::pair<std::string_view, StoredValue>> decodeProgressRow(
    const char* key, int keyBytes, int type, bool hasInt, int64_t intValue, bool hasReal,
    double realValue) {
    const std::string_view k(key ? key : "",
                             key && keyBytes > 0 ? static_cast<std::size_t>(keyBytes) : 0);
    if (type == static_cast<int>(ValueType::Int) && hasInt && intValue >= INT32_MIN &&
        intValue <= INT32_MAX) {
        return std::pair{k, StoredValue::ofInt(static_cast<int32_t>(intValue))};
    }
    if (type == static_cast<int>(ValueType::Float) && hasInt && intValue >= 0 &&
        intValue <= UINT32_MAX) {
        return std::pair{k, StoredValue{ValueType::Float, static_cast<uint32_t>(intValue)}};
    }
    if (type == static_cast<int>(ValueType::Float) && hasReal) {
        // Written by hand or by a tool: the readable value is all there is.
        return std::pair{k, StoredValue::ofFloat(static_cast<float>(realValue))};
    }
    return std::nullopt;
}

void SqliteProgressStore::closeLocked() {
    stmts_.reset();  // statements first: sqlite3_close refuses while any is alive
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool SqliteProgressStore::moveBadFileAside(std::string& movedTo, std::string& error) {
    const std::string base = path_.string() + ".bad-" + utcStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(target, ec); ++n) {
        target = base + "-" + std::to_string(n);
    }
    std::filesystem::rename(path_, target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path side = path_.string() + suffix;
        if (std::filesystem::exists(side, ec)) {
            std::filesystem::rename(side, target + suffix, ec);
            if (ec) std::filesystem::remove(side, ec);  // a stale side file must not be reused
        }
    }
    movedTo = target;
    return true;
}

}  // namespace ts
