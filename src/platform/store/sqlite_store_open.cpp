// Opening the progress store's database: checking that a file is ours before anything changes
// it, loading its rows, moving a bad file aside, and reading a file that cannot be written.
// The values and the writer are in sqlite_store.cpp.
//
//   checkFile            a readable database, empty or holding exactly our table (reads only)
//   ensureOpenLocked     open, or move a bad file aside and start a new one, saying which once
//   openLocked           the read-only look first, then the connection that writes
//   loadRows             the rows into the table, keys already in memory winning
//   loadReadOnlyLocked   the saved rows of a file that cannot be opened for writing
//   decodeProgressRow    one row into a key and a value
//   moveBadFileAside     "<name>.bad-<UTC time>", with its -wal and -shm
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "platform/store/data_location.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/sqlite_store_impl.h"

namespace ts {

using store_detail::errorText;
using store_detail::isBadFileCode;
using store_detail::kBusyTimeoutMs;
using store_detail::Stmt;

namespace {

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

// Never through a link: the game writes only inside its data folder.
constexpr int kNoFollow = SQLITE_OPEN_NOFOLLOW;

// Why the database or one of its side files may not be opened, or empty.
std::string linkProblem(const std::filesystem::path& db) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::filesystem::path p = db.string() + suffix;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)))
            return p.filename().string() + " is a symbolic link, which is not followed";
    }
    return {};
}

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

    if (std::string why = linkProblem(path_); !why.empty()) {
        error = std::move(why);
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
        if (sqlite3_open_v2(path_.c_str(), &probe, SQLITE_OPEN_READONLY | kNoFollow, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(probe, kBusyTimeoutMs);
            const FileCheck verdict = checkFile(probe, newFile, error);
            sqlite3_close(probe);
            if (verdict == FileCheck::Bad) return OpenResult::BadFile;
        } else {
            sqlite3_close(probe);
        }
    }

    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kNoFollow, nullptr);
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
    if (std::string why = linkProblem(path_); !why.empty()) {
        error = std::move(why);
        return false;
    }
    if (!std::filesystem::is_regular_file(path_, ec)) {
        error = "it is not a regular file";
        return false;
    }
    auto tryOpen = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &db, flags | kNoFollow, nullptr);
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
