// What the store does with a file it cannot read, and with storage that refuses writes.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace ts {
namespace {

using testing_support::ErrorLog;
using testing_support::TempDir;
namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void execSql(const fs::path& db, const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

std::vector<fs::path> badCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const bool sideFile = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.starts_with("progress.db.bad-") && !sideFile) out.push_back(e.path());
    }
    return out;
}

struct BadFileCase {
    const char* name;
    std::function<void(const fs::path& db)> make;
};

class UnreadableFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(UnreadableFile, IsMovedAsideWithOneErrorAndTheStoreStartsFresh) {
    TempDir dir;
    GetParam().make(dir.db());
    const std::string badBytes = readFile(dir.db());
    ErrorLog log;
    {
        SqliteProgressStore store(dir.db(), log.sink());
        ASSERT_EQ(log.count(), 1u) << (log.count() ? log.lines()[0] : "");
        EXPECT_NE(log.lines()[0].find("unreadable"), std::string::npos) << log.lines()[0];
        EXPECT_TRUE(store.isPersistent());
        EXPECT_TRUE(store.entries().empty());
        EXPECT_EQ(store.getInt("Cash", 300), 300);
        store.setInt("Cash", 10);
        store.setFloat("engineTorque", 810.0f);
    }
    // The bad file is kept byte for byte under its new name, the new file holds the new values.
    const auto copies = badCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(readFile(copies[0]) == badBytes) << "the moved file differs from the bad one";
    SqliteProgressStore reopened(dir.db(), log.sink());
    EXPECT_EQ(reopened.getInt("Cash", 0), 10);
    EXPECT_EQ(reopened.getFloat("engineTorque", 0.0f), 810.0f);
    EXPECT_EQ(log.count(), 1u);  // nothing more to complain about
    EXPECT_EQ(badCopies(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnreadableFile,
    ::testing::Values(BadFileCase{"Garbage",
                                  [](const fs::path& db) {
                                      std::string junk;
                                      for (int i = 0; i < 5000; ++i)
                                          junk.push_back(static_cast<char>(i * 37 + 11));
                                      writeFile(db, junk);
                                  }},
                      BadFileCase{"Truncated",
                                  [](const fs::path& db) {
                                      {
                                          SqliteProgressStore store(db, [](std::string_view) {});
                                          for (int i = 0; i < 400; ++i) {
                                              store.setInt("a fairly long key name to fill pages " +
                                                               std::to_string(i),
                                                           i);
                                          }
                                      }
                                      ASSERT_FALSE(fs::exists(db.string() + "-wal"));
                                      const auto size = fs::file_size(db);
                                      ASSERT_GT(size, 3 * 4096u);
                                      fs::resize_file(db, size / 2 + 100);
                                  }},
                      BadFileCase{"OtherProgramsTables",
                                  [](const fs::path& db) {
                                      execSql(db,
                                              "CREATE TABLE scores (name TEXT, points INTEGER);"
                                              "INSERT INTO scores VALUES ('x', 1)");
                                  }},
                      BadFileCase{
                          "ProgressTableWithOtherColumns",
                          [](const fs::path& db) {
                              execSql(db,
                                      "CREATE TABLE progress (key TEXT PRIMARY KEY, value BLOB);"
                                      "INSERT INTO progress VALUES ('Cash', x'00')");
                          }},
                      BadFileCase{"EmptyFileWithBadWal",
                                  [](const fs::path& db) {
                                      writeFile(db, std::string(100, 'x'));
                                      writeFile(db.string() + "-wal", std::string(100, 'y'));
                                  }}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST(UnreadableFileSideFiles, WalAndShmMoveWithTheDatabase) {
    TempDir dir;
    writeFile(dir.db(), std::string(2048, 'z'));
    writeFile(dir.db().string() + "-wal", "wal bytes");
    writeFile(dir.db().string() + "-shm", "shm bytes");
    ErrorLog log;
    { SqliteProgressStore store(dir.db(), log.sink()); }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("progress.db.bad-")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], names[0] + "-shm");
    EXPECT_EQ(names[2], names[0] + "-wal");
    // The log is kept byte for byte; the -shm is only an index that SQLite rebuilds anyway.
    EXPECT_EQ(readFile(dir.path() / names[2]), "wal bytes");
}

TEST(UnopenableLocation, OneErrorAndValuesStayReadable) {
    // The data folder's path is taken by a regular file: nothing can be created there (this
    // holds for root too).
    TempDir dir;
    writeFile(dir.path() / "blocker", "not a folder");
    const fs::path db = dir.path() / "blocker" / "progress.db";
    ErrorLog log;
    {
        SqliteProgressStore store(db, log.sink());
        EXPECT_FALSE(store.isPersistent());
        store.setInt("Cash", 10);
        store.flush();
        store.setInt("Cash", 20);
        store.flush();
        EXPECT_EQ(store.getInt("Cash", 0), 20);
        EXPECT_EQ(log.count(), 1u);
        // Once the folder is there, the next flush opens the database and saves. A database
        // that appeared meanwhile keeps its other keys for the next launch, but this run's
        // table (read by the game thread without a lock) is not reloaded under it.
        fs::remove(dir.path() / "blocker");
        {
            SqliteProgressStore other(db, [](std::string_view) {});
            other.setInt("levelreach", 3);
            other.setInt("Cash", 999);
        }
        store.flush();
        EXPECT_TRUE(store.isPersistent());
        EXPECT_FALSE(store.has("levelreach"));
        EXPECT_EQ(store.getInt("Cash", 0), 20);
    }
    EXPECT_EQ(log.count(), 1u);
    SqliteProgressStore reopened(db, log.sink());
    EXPECT_EQ(reopened.getInt("Cash", 0), 20) << "this run's value wins";
    EXPECT_EQ(reopened.getInt("levelreach", 0), 3);
}

// The process's file-size limit: full() makes every write fail as on a full medium, lift() gives
// the original limit back. SIGXFSZ is ignored so a write fails with EFBIG instead of a kill.
struct FileSizeLimit {
    rlimit original{};
    FileSizeLimit() {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &original);
    }
    void full() const {
        rlimit none = original;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    void lift() const { setrlimit(RLIMIT_FSIZE, &original); }
};

// Writes fail for real when the process may not grow or write files (RLIMIT_FSIZE), which stops
// root as well. The limit is per process, so the scenario runs in a forked child; it reports
// each broken expectation on stderr and exits non-zero.
int failingDiskScenario(const fs::path& db) {
    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::cerr << "FAILED: " << what << "\n";
            ++failures;
        }
    };
    FileSizeLimit limit;

    ErrorLog log;
    {
        SqliteProgressStore store(db, log.sink());
        store.setInt("Cash", 10);
        store.flush();
        check(log.count() == 0, "the first save works");

        limit.full();
        store.setInt("Cash", 20);
        store.flush();
        check(log.count() == 1, "a failed save logs one error");
        store.setInt("Cash", 30);
        store.setFloat("engineTorque", 40.0f);
        store.flush();
        store.flush();
        check(log.count() == 1, "further failed saves stay quiet");
        check(store.getInt("Cash", 0) == 30, "values stay readable");
        check(store.getFloat("engineTorque", 0.0f) == 40.0f, "new keys stay readable");

        limit.lift();
        store.flush();
        check(log.count() == 1, "the retry succeeds");
        {
            SqliteProgressStore other(db, [](std::string_view) {});
            check(other.getInt("Cash", 0) == 30, "the retry saved the latest int");
            check(other.getFloat("engineTorque", 0.0f) == 40.0f, "the retry saved the float");
        }

        limit.full();
        store.setInt("Cash", 50);
        store.flush();
        check(log.count() == 2, "a failure after a success is logged again");
        limit.lift();
    }
    {
        SqliteProgressStore other(db, [](std::string_view) {});
        check(other.getInt("Cash", 0) == 50, "the close saved what was pending");
    }
    for (const auto& line : log.lines()) std::cerr << "logged: " << line << "\n";
    return failures == 0 ? 0 : 1;
}

TEST(FailingDisk, OneErrorPerFailureRunValuesStayReadableAndRetrySaves) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this folder
    TempDir dir;
    EXPECT_EXIT(std::_Exit(failingDiskScenario(dir.db())), ::testing::ExitedWithCode(0),
                "logged: cannot save progress");
}

// A database that is there but cannot be written: its -shm file cannot be written (a folder is
// in the way, which SQLite can only map read-only, as on a read-only medium; this stops root
// too).
void saveCash(const fs::path& db, int32_t cash) {
    SqliteProgressStore store(db, [](std::string_view) {});
    store.setInt("Cash", cash);
    store.setInt("levelreach", 4);
}

TEST(SavedButUnwritable, TheRunStartsFromTheSavedProgressAndSavesOnTopOfItLater) {
    TempDir dir;
    saveCash(dir.db(), 1000);
    ASSERT_FALSE(fs::exists(dir.db().string() + "-wal"));
    fs::create_directory(dir.db().string() + "-shm");
    ErrorLog log;
    {
        SqliteProgressStore store(dir.db(), log.sink());
        EXPECT_TRUE(store.savedProgressRead());
        // The game reads "Cash" with its own starting cash as the value when absent.
        EXPECT_EQ(store.getInt("Cash", 5), 1000);
        EXPECT_EQ(store.getInt("levelreach", 0), 4);
        store.setInt("Cash", store.getInt("Cash", 5) + 20);
        store.flush();
        EXPECT_FALSE(store.lastSaveSucceeded());
        // The medium recovers: the next flush saves this run's values, made from the saved ones.
        fs::remove(dir.db().string() + "-shm");
        store.setInt("Cash", store.getInt("Cash", 5) + 1);
        store.flush();
        EXPECT_TRUE(store.lastSaveSucceeded());
    }
    EXPECT_EQ(log.count(), 1u);
    SqliteProgressStore reopened(dir.db(), log.sink());
    EXPECT_EQ(reopened.getInt("Cash", 0), 1021);
    EXPECT_EQ(reopened.getInt("levelreach", 0), 4);
}

// A full medium at start (RLIMIT_FSIZE = 0 in a child, as above): WAL cannot size its -shm file.
int fullAtStartScenario(const fs::path& db) {
    FileSizeLimit limit;
    limit.full();
    int rc = 0;
    ErrorLog log;  // stderr is a file here, which the limit stops too: print at the end
    {
        SqliteProgressStore store(db, log.sink());
        if (store.getInt("Cash", 5) != 1000) rc = 1;
        store.setInt("Cash", store.getInt("Cash", 5));
        limit.lift();
        store.flush();
    }
    SqliteProgressStore reopened(db, [](std::string_view) {});
    if (reopened.getInt("Cash", 0) != 1000) rc = 2;
    if (log.count() != 1) rc = 3;
    for (const auto& line : log.lines()) std::cerr << "logged: " << line << "\n";
    std::cerr << "exit " << rc << "\n";
    return rc;
}

// A crash left a -wal file, then the medium filled up: the -wal cannot be read without a -shm
// file, and the main file alone holds older values. The run must not show those, and must not
// save over the -wal's values when the medium frees up.
int unreadableAtStartScenario(const fs::path& db) {
    FileSizeLimit limit;
    limit.full();
    int rc = 0;
    ErrorLog log;
    {
        SqliteProgressStore store(db, log.sink());
        if (store.savedProgressRead()) rc = 1;
        if (store.getInt("Cash", 5) != 5) rc = 2;
        store.setInt("Cash", 5);  // what the game writes every frame
        store.flush();
        limit.lift();
        store.setInt("Cash", 6);
        store.flush();
        if (store.lastSaveSucceeded()) rc = 3;
        if (store.getInt("Cash", 0) != 6) rc = 4;
    }
    SqliteProgressStore reopened(db, [](std::string_view) {});
    if (reopened.getInt("Cash", 0) != 1000) rc = 5;
    if (log.count() != 1) rc = 6;
    for (const auto& line : log.lines()) std::cerr << "logged: " << line << "\n";
    std::cerr << "exit " << rc << "\n";
    return rc;
}

TEST(SavedButUnreadable, TheRunKeepsItsValuesInMemoryAndNeverOverwritesTheSavedOnes) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir live, crashed;
    saveCash(live.db(), 900);
    {
        // Copy the files while a writer holds its last change in the -wal only.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(live.db().c_str(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h,
                               "PRAGMA wal_autocheckpoint = 0;"
                               "UPDATE progress SET int_value = 1000 WHERE key = 'Cash'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        fs::copy_file(live.db(), crashed.db());
        fs::copy_file(live.db().string() + "-wal", crashed.db().string() + "-wal");
        sqlite3_close(h);
    }
    ASSERT_GT(fs::file_size(crashed.db().string() + "-wal"), 0u);
    EXPECT_EXIT(std::_Exit(unreadableAtStartScenario(crashed.db())), ::testing::ExitedWithCode(0),
                "in memory only(.|\n)*exit 0");
}

TEST(SavedButUnwritable, AFullMediumAtStartStillShowsTheSavedProgress) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    saveCash(dir.db(), 1000);
    EXPECT_EXIT(std::_Exit(fullAtStartScenario(dir.db())), ::testing::ExitedWithCode(0),
                "saved progress was read(.|\n)*exit 0");
}

}  // namespace
}  // namespace ts
