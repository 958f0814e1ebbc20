#pragma once
// What the two halves of the SQLite progress store share (sqlite_store.cpp: values, the writer
// and closing; sqlite_store_open.cpp: opening, checking and loading the file). Private to them.
#include <sqlite3.h>

#include <string>

#include "platform/store/sqlite_store.h"

namespace ts::store_detail {

// The `store` tool or a second reader may hold the database briefly.
constexpr int kBusyTimeoutMs = 2000;

inline std::string errorText(sqlite3* db, int rc) {
    return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
}

// A file that is no database of ours, as opposed to one that could not be reached.
inline bool isBadFileCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

struct Stmt {
    sqlite3_stmt* handle = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(handle); }
};

}  // namespace ts::store_detail

namespace ts {

// Prepared once per open connection.
struct SqliteProgressStore::Statements {
    store_detail::Stmt upsert, begin, commit, rollback, deleteAll;
};

}  // namespace ts
