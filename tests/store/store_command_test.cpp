// The `trapspeed store` subcommand, run in-process: each run builds a fresh CLI app and a fresh
// store, as a new process would.
#include <bit>
#include <sstream>
#include <string>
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

struct RunResult {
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
        args.insert(args.begin(), {"--data-dir", dir_.path().string(), "store"});
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 wants it so
        try {
            app.parse(reversed);
        } catch (const CLI::ParseError& e) {
            r.exitCode = app.exit(e, out, err);
        }
        r.out = out.str();
        r.err = err.str();
        return r;
    }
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
    SqliteProgressStore store(dir_.path() / "progress.db", log.sink());
    EXPECT_EQ(store.getInt("Cash", 0), 10);
}

struct GetCase {
    std::vector<std::string> setArgs;
    std::string printed;
};

TEST_F(StoreCommand, GetPrintsIntsPlainAndFloatsRecognisablyAndExactly) {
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
    EXPECT_EQ(std::bit_cast<uint32_t>(store.getFloat("k", 0)), std::bit_cast<uint32_t>(0.3f));
}

TEST_F(StoreCommand, BadUsageExitsTwoAndChangesNothing) {
    ASSERT_EQ(run({"set", "Cash", "7", "--int"}).exitCode, 0);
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
    EXPECT_EQ(json[0]["key"], "Boost");
    EXPECT_EQ(json[0]["type"], "float");
    EXPECT_EQ(json[0]["value"].get<float>(), 0.02f);
    EXPECT_EQ(json[1]["key"], "Cash");
    EXPECT_EQ(json[1]["type"], "int");
    EXPECT_TRUE(json[1]["value"].is_number_integer());
    EXPECT_EQ(json[1]["value"], 1500);
    EXPECT_EQ(json[2]["type"], "float");
    EXPECT_TRUE(json[2]["value"].is_number_float());
    EXPECT_EQ(json[2]["value"].get<float>(), 810.0f);

    const RunResult reset = run({"reset", "--yes"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(nlohmann::json::parse(run({"list"}).out).size(), 0u);
    EXPECT_EQ(run({"get", "Cash"}).exitCode, 1);
}

}  // namespace
}  // namespace ts
