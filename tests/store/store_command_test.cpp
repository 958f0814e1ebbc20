// The `trapspeed store` subcommand, run in-process: each run builds a fresh CLI app and a fresh
// store, as a new process would.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/store_command.h"
#include "platform/store/sqlite_store.h"
#include "store_test_support.h"

namespace ts {
namespace {

using testing_support::ErrorLog;
using testing_support::TempDir;

// Drives the store command's set, get, list and reset through the CLI parser and checks the exit
// code, the printed text and what the database then holds. The fixture's helper turns an argument
// list into a RunResult; calls within one test have only the files in the fixture's folder in
// common, so a value seen by a later call came from disk. The codes expected are 0 for success, 1
// for an absent key or a failed save, and 2 for refused arguments. Tests that need a blocked data
// folder or a held database build the app themselves.
struct RunResult {
    // Matches none of the codes the tests expect, so a command that never ran cannot pass for one
    // that succeeded.
    int exitCode = -1;
    std::string out;
    std::string err;
};

class StoreCommand : public ::testing::Test {
  protected:
    // Runs `trapspeed --data-dir <tmp> store <args...>`.
    RunResult run(std::vector<std::string> args) {
        CLI::App app("trapspeed");
        app::AppOptions options;
        app.add_option("--data-dir", options.dataDir);
        RunResult r;
        std::ostringstream out;
        std::ostringstream err;
        app::addStoreCommand(app, options, r.exitCode, out, err);
        // The data folder is an option of the main app, so it goes before the subcommand: {"get",
        // "Cash"} becomes --data-dir, the folder, store, get, Cash.
        args.insert(args.begin(), {"--data-dir", dir_.path().string(), "store"});
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 wants it so
        try {
            app.parse(reversed);
        } catch (const CLI::ParseError& e) {
            // CLI11 reports parse errors by exception; exit() writes any message to the two
            // streams and returns the code the error carries, replacing whatever r.exitCode held.
            r.exitCode = app.exit(e, out, err);
        }
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // GoogleTest builds a new fixture for each test, so tests do not see each other's values,
    // while the runs inside one test share this folder.
    TempDir dir_;
};

TEST_F(StoreCommand, SetThenGetInANewRunPrintsTheValue) {
    const RunResult set = run({"set", "Cash", "10", "--int"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const RunResult get = run({"get", "Cash"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "10\n");
    // The game's store sees the same value.
    ErrorLog log;
    // Also pins the location: the command must use progress.db directly inside the data folder.
    SqliteProgressStore store(dir_.path() / "progress.db", log.sink());
    EXPECT_EQ(store.getInt("Cash", 0), 10);
}

struct GetCase {
    std::vector<std::string> setArgs;
    std::string printed;
};

TEST_F(StoreCommand, GetPrintsIntsPlainAndFloatsRecognisablyAndExactly) {
    // A whole float keeps a decimal point or an exponent, which tells it from an int: 810 stored
    // with --float prints 810.0. Values with a leading dash, such as -5, must be taken as values
    // and not as options.
    const std::vector<GetCase> cases = {
        {{"set", "k", "-5", "--int"}, "-5"},
        {{"set", "k", "2147483647", "--int"}, "2147483647"},
        {{"set", "k", "810", "--float"}, "810.0"},
        {{"set", "k", "810.0", "--float"}, "810.0"},
        {{"set", "k", "0.1", "--float"}, "0.1"},
        {{"set", "k", "-1.25", "--float"}, "-1.25"},
        {{"set", "k", "+3", "--float"}, "3.0"},
        {{"set", "k", "1e20", "--float"}, "1e+20"},
    };
    // The cases overwrite the same key, so the third one also turns a stored int into a float.
    for (const auto& c : cases) {
        const RunResult set = run(c.setArgs);
        ASSERT_EQ(set.exitCode, 0) << c.setArgs[2] << ": " << set.err;
        const RunResult get = run({"get", "k"});
        EXPECT_EQ(get.out, c.printed + "\n") << c.setArgs[2];
    }
    // Printed floats read back as the same float.
    run({"set", "k", "0.3", "--float"});
    ErrorLog log;
    SqliteProgressStore store(dir_.path() / "progress.db", log.sink());
    // The set above is not checked separately: had it failed, k would still hold 1e20 from the
    // last case and this comparison would fail.
    EXPECT_EQ(std::bit_cast<uint32_t>(store.getFloat("k", 0)), std::bit_cast<uint32_t>(0.3f));
}

TEST_F(StoreCommand, BadUsageExitsTwoAndChangesNothing) {
    ASSERT_EQ(run({"set", "Cash", "7", "--int"}).exitCode, 0);
    // In order: not a number, a fraction for an int, a number above the int32 maximum of
    // 2147483647, an empty value, trailing text after a float, no type, both types, and a reset
    // without --yes.
    const std::vector<std::vector<std::string>> bad = {
        {"set", "Cash", "ten", "--int"},           {"set", "Cash", "10.5", "--int"},
        {"set", "Cash", "99999999999", "--int"},   {"set", "Cash", "", "--int"},
        {"set", "Cash", "1.5x", "--float"},        {"set", "Cash", "10"},
        {"set", "Cash", "10", "--int", "--float"}, {"reset"},
    };
    for (const auto& args : bad) {
        const RunResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << (args.size() > 2 ? args[2] : "");
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(run({"get", "Cash"}).out, "7\n");
}

TEST_F(StoreCommand, GetOfAnAbsentKeyExitsOne) {
    const RunResult r = run({"get", "levelreach"});
    EXPECT_EQ(r.exitCode, 1);
    // The message goes to the error stream only, so a caller reading the output cannot take it for
    // a value.
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("levelreach"), std::string::npos);
}

TEST_F(StoreCommand, ListPrintsEveryValueAsJsonAndResetEmptiesTheStore) {
    run({"set", "Cash", "1500", "--int"});
    run({"set", "engineTorque", "810", "--float"});
    run({"set", "Boost", "0.02", "--float"});
    const RunResult list = run({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const auto json = nlohmann::json::parse(list.out);
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 3u);
    // Written as Cash, engineTorque, Boost but listed as Boost, Cash, engineTorque: the list is
    // sorted by key, and the indexes below rely on that.
    EXPECT_EQ(json[0]["key"], "Boost");
    EXPECT_EQ(json[0]["type"], "float");
    EXPECT_EQ(json[0]["value"].get<float>(), 0.02f);
    EXPECT_EQ(json[1]["key"], "Cash");
    EXPECT_EQ(json[1]["type"], "int");
    EXPECT_TRUE(json[1]["value"].is_number_integer());
    EXPECT_EQ(json[1]["value"], 1500);
    EXPECT_EQ(json[2]["type"], "float");
    // The JSON parser takes a number without a point or exponent as an integer, so this fails if
    // 810 is printed in place of 810.0.
    EXPECT_TRUE(json[2]["value"].is_number_float());
    EXPECT_EQ(json[2]["value"].get<float>(), 810.0f);

    const RunResult reset = run({"reset", "--yes"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(nlohmann::json::parse(run({"list"}).out).size(), 0u);
    EXPECT_EQ(run({"get", "Cash"}).exitCode, 1);
}

TEST_F(StoreCommand, KeysThatAreNotShortPrintableUtf8AreRefusedWithExitTwo) {
    // The last entry needs its explicit length of 7; without it the string would end at the NUL
    // and become "nul", an acceptable key. The C1 entry is split in two literals because the "c"
    // of "control" would otherwise be read as another hex digit of \x85.
    const std::vector<std::string> badKeys = {
        "",
        std::string(100000, 'k'),
        std::string(257, 'k'),
        "bad\xffkey",
        "\xc0\xaf",       // overlong '/'
        "\xed\xa0\x80",   // a surrogate
        "trunc\xe2\x82",  // cut short
        "line\nbreak",
        "tab\tkey",
        "c1\xc2\x85"
        "control",  // NEXT LINE, a C1 control
        std::string("nul\0key", 7),
    };
    for (const std::string& key : badKeys) {
        for (const auto& args :
             std::vector<std::vector<std::string>>{{"set", key, "1", "--int"}, {"get", key}}) {
            const RunResult r = run(args);
            // A bad key gives 2 for get as well, not the 1 of an absent key. The failure text
            // shows the key's size because the key itself may be huge or unprintable.
            EXPECT_EQ(r.exitCode, 2) << args[0] << " key of " << key.size() << " bytes";
            EXPECT_NE(r.err.find("the key"), std::string::npos) << r.err;
        }
    }
    const RunResult list = run({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(nlohmann::json::parse(list.out).size(), 0u) << "nothing was stored";
    // The longest key allowed, and text beyond ASCII, are fine.
    for (const std::string& key : {std::string(256, 'k'), std::string("Fahrzeug\xc3\xbc_Camber")}) {
        EXPECT_EQ(run({"set", key, "1", "--int"}).exitCode, 0);
        EXPECT_EQ(run({"get", key}).out, "1\n");
    }
}

TEST_F(StoreCommand, ListPrintsKeysOtherToolsWroteWhateverTheirBytes) {
    // Creates the database and its progress table, which the raw inserts below need.
    ASSERT_EQ(run({"set", "Cash", "10", "--int"}).exitCode, 0);
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open((dir_.path() / "progress.db").c_str(), &h), SQLITE_OK);
        // Casting a blob to TEXT keeps its bytes without a UTF-8 check, which gets keys into the
        // table that set would refuse. Rows of type 1 fill the int column and the row of type 2
        // the float column, with NULL in the other.
        const char* sql =
            "INSERT INTO progress VALUES (CAST(x'626164ff6b6579' AS TEXT), 1, 7, NULL);"
            "INSERT INTO progress VALUES (CAST(x'6e756c006b6579' AS TEXT), 1, 8, NULL);"
            "INSERT INTO progress VALUES (CAST(x'c0' AS TEXT), 2, NULL, 1.5)";
        ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
    for (int i = 0; i < 2; ++i) {  // and again: nothing needs resetting
        const RunResult list = run({"list"});
        ASSERT_EQ(list.exitCode, 0) << list.err;
        const auto json = nlohmann::json::parse(list.out);  // valid UTF-8 JSON throughout
        ASSERT_EQ(json.size(), 4u);
        std::vector<std::string> keys;
        for (const auto& item : json) keys.push_back(item["key"].get<std::string>());
        EXPECT_NE(std::find(keys.begin(), keys.end(), "Cash"), keys.end());
        EXPECT_NE(std::find(keys.begin(), keys.end(), "bad\xef\xbf\xbdkey"), keys.end())
            << "the bad byte prints as U+FFFD";
        EXPECT_NE(std::find(keys.begin(), keys.end(), std::string("nul\0key", 7)), keys.end());
    }
    EXPECT_EQ(run({"get", "Cash"}).out, "10\n");
}

// Folders and files where nothing can be saved (these stop root as well).
struct UnsaveableCase {
    const char* name;
    // Receives the temporary root and spoils its entry "sub", which the test then uses as the data
    // folder.
    void (*make)(const std::filesystem::path& dataDir);
};

TEST_F(StoreCommand, SetAndResetSayNothingWasSavedAndExitOneWhereNothingCanBeSaved) {
    const UnsaveableCase cases[] = {
        {"data folder is a file",
         [](const std::filesystem::path& d) { std::ofstream(d / "sub") << "a file"; }},
        {"progress.db is a folder",
         [](const std::filesystem::path& d) {
             std::filesystem::create_directories(d / "sub" / "progress.db");
         }},
        {"progress.db is a FIFO",
         [](const std::filesystem::path& d) {
             std::filesystem::create_directories(d / "sub");
             ASSERT_EQ(::mkfifo((d / "sub" / "progress.db").c_str(), 0600), 0);
         }},
    };
    for (const UnsaveableCase& c : cases) {
        testing_support::TempDir root;
        c.make(root.path());
        // Both commands run on the same spoiled folder, so reset also meets whatever set left
        // there.
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"set", "Cash", "10", "--int"}, {"reset", "--yes"}}) {
            CLI::App app("trapspeed");
            app::AppOptions options;
            // Set directly, because the fixture's helper can only point at its own folder.
            options.dataDir = (root.path() / "sub").string();
            int exitCode = -1;
            std::ostringstream out, err;
            app::addStoreCommand(app, options, exitCode, out, err);
            std::vector<std::string> argv = {"store"};
            argv.insert(argv.end(), args.begin(), args.end());
            app.parse(std::vector<std::string>(argv.rbegin(), argv.rend()));
            EXPECT_EQ(exitCode, 1) << c.name << ": " << args[0];
            EXPECT_NE(err.str().find("nothing was saved"), std::string::npos)
                << c.name << ": " << err.str();
        }
    }
}

// Another program holds the database (a write transaction of its own) while `store set` saves:
// for a while, then for longer than every try. The exit code and the last line say what
// really became of the value, which the file confirms.
TEST(StoreCommandBusy, SetSaysWhatBecameOfTheValueWhenTheDatabaseIsHeld) {
    struct Case {
        const char* name;
        std::chrono::milliseconds hold;  // 0: until the command has returned
        bool saved;
    };
    const Case cases[] = {
        {"held a little longer than one try waits", std::chrono::milliseconds{2500}, true},
        {"held throughout", std::chrono::milliseconds{0}, false},
    };
    // Each case runs in its own thread with its own folder, so the long waits overlap instead of
    // adding up.
    std::vector<std::thread> runs;
    for (const Case& c : cases) {
        runs.emplace_back([c] {
            testing_support::TempDir dir;
            {
                ErrorLog log;
                SqliteProgressStore store(dir.db(), log.sink());
                store.setInt("Cash", 10);
            }
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open(dir.db().c_str(), &h), SQLITE_OK);
            // IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at the
            // first write, and the command could save before that.
            ASSERT_EQ(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(h);
            std::atomic<bool> done{false};
            std::thread holder([&] {
                const auto until = std::chrono::steady_clock::now() + c.hold;
                // With a hold of 2500 ms the loop watches the clock; with 0 it waits for done,
                // which is set once the command has returned.
                while (c.hold.count() > 0 ? std::chrono::steady_clock::now() < until : !done)
                    std::this_thread::sleep_for(std::chrono::milliseconds{10});
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            });
            CLI::App app("trapspeed");
            app::AppOptions options;
            options.dataDir = dir.path().string();
            int exitCode = -1;
            std::ostringstream out, err;
            app::addStoreCommand(app, options, exitCode, out, err);
            // Already in reversed order: it reads as store set Cash 5 --int.
            app.parse(std::vector<std::string>{"--int", "5", "Cash", "set", "store"});
            // Must come before the join, or the case held throughout would never end. The join in
            // turn precedes the close, since the holder still uses the connection for its
            // ROLLBACK.
            done = true;
            holder.join();
            sqlite3_close(h);

            ErrorLog log;
            SqliteProgressStore after(dir.db(), log.sink());
            const bool saved = after.getInt("Cash", 0) == 5;
            EXPECT_EQ(saved, c.saved) << c.name << ": " << err.str();
            // Compared with what the file holds, not with the expected outcome, so a code that
            // misreports the save fails either way.
            EXPECT_EQ(exitCode, saved ? 0 : 1) << c.name << ": " << err.str();
            const std::string text = err.str();
            // Starting at size - 2 skips the final newline: for "a\nb\n" the search starts at
            // index 2, finds the newline at 1 and leaves "b\n". With a single line rfind returns
            // npos, and npos + 1 wraps to 0, which keeps the whole text.
            const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
            EXPECT_NE(last.find(saved ? "on a later try" : "nothing was saved"), std::string::npos)
                << c.name << ": " << text;
        });
    }
    // Destroying a thread that is still joinable ends the program, so all are joined before the
    // vector goes.
    for (auto& t : runs) t.join();
}

}  // namespace
}  // namespace ts
