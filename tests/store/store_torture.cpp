// Store torture: a child process writes and flushes progress as fast as it can and is killed
// with SIGKILL at a random moment; then the database must pass SQLite's integrity check, open
// without complaint, and hold at least every value the child saw acknowledged by flush().
//
//   store_torture [--rounds N] [--seed S] [--dir PATH] [--cli TRAPSPEED]
//
// Keys are written round-robin with an increasing sequence number, so after flush() returned
// at sequence S, key k must hold at least the last sequence number below S that went to k.
// With --cli, the writer runs `trapspeed store set` once per value instead, and the kill
// also takes the command that is running. Exit 0 when every round held, 1 otherwise (each broken
// round is described on stderr).
//
// Only what the store says it saved is acknowledged: a flush that failed (a full disk) ends the
// round as broken with the store's own error, rather than as a value that seems to have been
// lost. And a round is checked only once every process of it has gone: a command killed with
// its writer may still be dying, holding the database's locks, when the writer is reaped.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/store/sqlite_store.h"

extern char** environ;

namespace {

constexpr int kKeys = 12;

// How a writer ends by itself (it should only ever be killed).
constexpr int kAckFailed = 3;      // the pipe to the parent
constexpr int kSpawnFailed = 4;    // `store set` could not be started
constexpr int kCommandFailed = 5;  // `store set` exited with an error
constexpr int kFlushFailed = 6;    // flush() reported that it did not save

std::string whyItExited(int status) {
    if (!WIFEXITED(status)) return "status " + std::to_string(status);
    switch (WEXITSTATUS(status)) {
        case kAckFailed:
            return "it could not report to the parent";
        case kSpawnFailed:
            return "`store set` could not be started";
        case kCommandFailed:
            return "`store set` failed (its error is above)";
        case kFlushFailed:
            return "a flush did not save (the store's error is above)";
        default:
            return "exit code " + std::to_string(WEXITSTATUS(status));
    }
}

std::string keyName(int k) {
    return "torture" + std::to_string(k);
}

// Runs until killed: sets keys round-robin, flushes every few writes (sometimes leaving the
// rest to the background writer), and reports each acknowledged sequence number on `ackFd`.
[[noreturn]] void writer(const std::filesystem::path& db, int ackFd, std::uint32_t seed) {
    ts::SqliteProgressStore store(
        db, [](std::string_view m) { std::cerr << "writer: " << std::string(m) << "\n"; });
    std::int64_t seq = 0;
    for (int k = 0; k < kKeys; ++k) seq = std::max<std::int64_t>(seq, store.getInt(keyName(k), 0));
    std::mt19937 rng(seed);
    for (;;) {
        const int burst = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < burst; ++i) {
            ++seq;
            const int k = static_cast<int>(seq % kKeys);
            store.setInt(keyName(k), static_cast<std::int32_t>(seq));
            // A float key too, written with the same number, through the other column.
            if (k == 0) store.setFloat("tortureFloat", static_cast<float>(seq));
        }
        if (rng() % 4 != 0) {
            store.flush();
            if (!store.lastSaveSucceeded()) _exit(kFlushFailed);
            if (::write(ackFd, &seq, sizeof seq) != sizeof seq) _exit(kAckFailed);
        } else {
            ::usleep(rng() % 3000);  // let the background writer take this batch
        }
    }
}

// The same through the command line: `trapspeed store set` one value at a time, each
// acknowledged when the command exited 0. The kill takes the running command with it.
[[noreturn]] void cliWriter(const std::filesystem::path& db, int ackFd, const std::string& exe) {
    std::int64_t seq = 0;
    {
        ts::SqliteProgressStore store(db, [](std::string_view) {});
        for (int k = 0; k < kKeys; ++k)
            seq = std::max<std::int64_t>(seq, store.getInt(keyName(k), 0));
    }
    const std::string dataDir = db.parent_path().string();
    // The commands need not hold the parent's pipe: they are not the ones who acknowledge.
    ::fcntl(ackFd, F_SETFD, FD_CLOEXEC);
    for (;;) {
        ++seq;
        const std::string key = keyName(static_cast<int>(seq % kKeys));
        const std::string value = std::to_string(seq);
        std::vector<std::string> args = {exe,   "--data-dir", dataDir, "store",
                                         "set", key,          value,   "--int"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            _exit(kSpawnFailed);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(kCommandFailed);
        if (::write(ackFd, &seq, sizeof seq) != sizeof seq) _exit(kAckFailed);
    }
}

// The value key k must hold at least, once sequence `acked` was acknowledged.
std::int64_t mustHold(int k, std::int64_t acked) {
    std::int64_t v = acked - ((acked % kKeys) - k + kKeys) % kKeys;
    return v > 0 ? v : 0;
}

bool checkRound(const std::filesystem::path& db, std::int64_t acked, int round, bool floats) {
    bool ok = true;
    auto fail = [&](const std::string& what) {
        std::cerr << "round " << round << ": " << what << "\n";
        ok = false;
    };
    // A writer killed while it was still opening the store may not have made the file yet;
    // that is sound only while nothing was acknowledged.
    if (!std::filesystem::exists(db)) {
        if (acked > 0) fail("no database after " + std::to_string(acked) + " acknowledged writes");
        return ok;
    }
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        fail(std::string("cannot open: ") + sqlite3_errmsg(h));
        sqlite3_close(h);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0)
            fail(std::string("integrity check: ") + (verdict ? verdict : "?"));
    } else {
        fail(std::string("integrity check did not run: ") + sqlite3_errmsg(h));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);

    std::vector<std::string> errors;
    ts::SqliteProgressStore store(db, [&errors](std::string_view m) { errors.emplace_back(m); });
    for (const auto& e : errors) fail("the store complained: " + e);
    std::int64_t highest = 0;
    for (int k = 0; k < kKeys; ++k) {
        const std::int64_t v = store.getInt(keyName(k), 0);
        highest = std::max(highest, v);
        if (v < mustHold(k, acked))
            fail(keyName(k) + " holds " + std::to_string(v) + ", but " +
                 std::to_string(mustHold(k, acked)) + " was acknowledged");
    }
    const float f = store.getFloat("tortureFloat", 0.0f);
    // Written with key 0, so it must hold as much (floats are exact up to 2^24).
    if (floats && acked < (1 << 24) && static_cast<std::int64_t>(f) < mustHold(0, acked))
        fail("tortureFloat holds " + std::to_string(f) + " after " + std::to_string(acked));
    for (const auto& entry : std::filesystem::directory_iterator(db.parent_path()))
        if (entry.path().filename().string().find(".bad-") != std::string::npos)
            fail("the store moved its own file aside: " + entry.path().string());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 300;
    std::uint32_t seed = std::random_device{}();
    std::filesystem::path dir;
    std::string cli;  // the trapspeed executable: write through `store set` instead
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (flag == "--seed")
            seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (flag == "--dir")
            dir = argv[i + 1];
        else if (flag == "--cli")
            cli = argv[i + 1];
        else {
            std::cerr << "usage: store_torture [--rounds N] [--seed S] [--dir PATH] "
                         "[--cli TRAPSPEED]\n";
            return 2;
        }
    }
    bool ownDir = false;
    if (dir.empty()) {
        std::string d = (std::filesystem::temp_directory_path() / "ts_torture_XXXXXX").string();
        if (::mkdtemp(d.data()) == nullptr) return 2;
        dir = d;
        ownDir = true;
    }
    const std::filesystem::path db = dir / "progress.db";
    // A `store set` orphaned by its writer's death becomes this process's child, so the round
    // can wait for it to be gone too.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::mt19937 rng(seed);
    std::int64_t acked = 0;
    int broken = 0;
    for (int round = 1; round <= rounds; ++round) {
        std::array<int, 2> fds{};
        if (::pipe(fds.data()) != 0) return 2;
        const std::uint32_t childSeed = static_cast<std::uint32_t>(rng());
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);  // so the kill below reaches a running `store set` too
            ::close(fds[0]);
            if (cli.empty()) writer(db, fds[1], childSeed);
            cliWriter(db, fds[1], cli);
        }
        ::setpgid(pid, pid);
        ::close(fds[1]);
        // Anywhere from while it opens the database to deep into a run of writes (a command
        // takes a few milliseconds, so give those longer).
        ::usleep(static_cast<useconds_t>(rng() % (cli.empty() ? 40000 : 150000)));
        ::kill(-pid, SIGKILL);
        // The writer, then whatever of its group is still dying (a `store set` in the middle of
        // a commit holds the database's locks until it has gone).
        int status = 0;
        for (int st = 0;;) {
            const pid_t gone = ::waitpid(-pid, &st, 0);
            if (gone < 0) break;  // no child of the round is left
            if (gone == pid) status = st;
        }
        std::int64_t seq = 0;
        while (::read(fds[0], &seq, sizeof seq) == sizeof seq) acked = std::max(acked, seq);
        ::close(fds[0]);
        if (!WIFSIGNALED(status)) {
            std::cerr << "round " << round
                      << ": the writer exited by itself: " << whyItExited(status) << "\n";
            ++broken;
            continue;
        }
        if (!checkRound(db, acked, round, cli.empty())) ++broken;
    }
    std::cout << "store torture: " << rounds << " rounds, " << broken << " broken, " << acked
              << " writes acknowledged, seed " << seed << "\n";
    if (ownDir) std::filesystem::remove_all(dir);
    return broken == 0 ? 0 : 1;
}
