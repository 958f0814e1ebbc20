// `trapspeed balance` through the real binary: the table of a tiny grid, its JSON, the fresh
// player against a script that plays the same, the run checks and the argument errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/math.h"
#include "flow/levels.h"
#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kBinary = TS_BINARY_DIR "/src/app/trapspeed";

// The ladder the runs play, as shipped.
LevelTable shippedLadder() {
    std::vector<std::string> errors;
    return parseLevelTable(Json::parse(std::ifstream(TS_SOURCE_DIR "/assets/Config/Levels.json")),
                           errors);
}

// One line of the run table.
struct Row {
    int car, level, engine, boost, earnings;
    double finish, runSeconds, line;
    bool pass;
    long cash;
    double lateral, roll;
    std::string flags;
};

// The rows of the run table: from the header line to the first empty line.
std::vector<Row> tableRows(const std::string& out) {
    std::vector<Row> rows;
    std::istringstream in(out);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (!inTable) {
            inTable = line.find("car level engine") != std::string::npos;
            continue;
        }
        if (line.empty()) break;
        std::istringstream cells(line);
        Row r{};
        std::string pass;
        cells >> r.car >> r.level >> r.engine >> r.boost >> r.earnings >> r.finish >>
            r.runSeconds >> r.line >> pass >> r.cash >> r.lateral >> r.roll;
        EXPECT_TRUE(cells) << "unreadable table line: " << line;
        EXPECT_TRUE(pass == "pass" || pass == "fail") << line;
        r.pass = pass == "pass";
        std::getline(cells, r.flags);
        rows.push_back(r);
    }
    return rows;
}

class BalanceCommand : public ::testing::Test {
  protected:
    BalanceCommand() {
        std::string dir = (fs::temp_directory_path() / "ts_balance_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    ~BalanceCommand() override { fs::remove_all(dir_); }

    ProcessResult balance(std::vector<std::string> args, const fs::path& assets = {}) {
        std::vector<std::string> argv{kBinary, "--seed", "1"};
        if (!assets.empty()) argv.insert(argv.end(), {"--assets", assets.string()});
        argv.push_back("balance");
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv);
    }

    Json readJson(const fs::path& p) {
        std::ifstream f(p);
        return Json::parse(f);  // throws, and so fails the test, on a malformed file
    }

    // Plays `script` from a fresh store with the same seed, as `trapspeed play` does.
    ProcessResult play(const std::string& script, const std::string& ads) {
        const fs::path path = dir_ / "replay.txt";
        std::ofstream(path) << script;
        fs::remove_all(dir_ / "data");
        return runProcess({kBinary, "--seed", "1", "--data-dir", (dir_ / "data").string(), "play",
                           "--headless", "--quiet", "--ads", ads, "--script", path.string()});
    }

    fs::path assetsWith(const std::string& file, const std::string& from, const std::string& to) {
        return testing::assetsWith(dir_, file, from, to);
    }

    fs::path dir_;
};

TEST_F(BalanceCommand, TinyGridTableAgreesWithTheGameAndItsJson) {
    const fs::path json = dir_ / "report.json";
    const auto r = balance({"--cars", "1", "--levels", "1", "--engine", "0,20", "--boost", "0",
                            "--earnings", "0", "--sim-runs", "0", "--json", json.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Row> rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    for (const Row& row : rows) {
        EXPECT_EQ(row.car, 1);
        EXPECT_EQ(row.level, 1);
        // A held run down the first level finishes at a real speed, well within the time cap.
        EXPECT_GT(row.finish, 150.0) << row.engine;
        EXPECT_GT(row.runSeconds, 5.0);
        EXPECT_LT(row.runSeconds, 60.0);
        // The game's first fast-pass line, and the game's own verdict agrees with it.
        EXPECT_EQ(row.line, 210.0);
        EXPECT_EQ(row.pass, row.finish > row.line) << row.finish;
    }
    EXPECT_EQ(rows[0].engine, 0);
    EXPECT_EQ(rows[1].engine, 20);
    // 20 engine upgrades add 200 N·m: the car is not slower for them.
    EXPECT_GE(rows[1].finish, rows[0].finish);
    EXPECT_LE(rows[1].runSeconds, rows[0].runSeconds);

    const Json j = readJson(json);
    ASSERT_EQ(j["runs"].size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& run = j["runs"][i];
        EXPECT_EQ(run["engine"], rows[i].engine);
        EXPECT_TRUE(run["finished"].get<bool>());
        EXPECT_NEAR(run["finishKmh"].get<double>(), rows[i].finish, 0.05);
        EXPECT_NEAR(run["runSeconds"].get<double>(), rows[i].runSeconds, 0.05);
        EXPECT_EQ(run["pass"].get<bool>(), rows[i].pass);
        EXPECT_EQ(run["cash"].get<long>(), rows[i].cash);
        // Without earnings upgrades a run credits 1.53 per km/h, rounded half to even.
        EXPECT_EQ(rows[i].cash, roundHalfEven(run["finishKmh"].get<float>() * 1.53f));
    }
    EXPECT_TRUE(j["sims"].empty());
}

TEST_F(BalanceCommand, RunsOnManyThreadsGiveWhatOneThreadGives) {
    const fs::path one = dir_ / "one.json", many = dir_ / "many.json";
    const std::vector<std::string> grid{"--cars", "1,4",     "--levels", "1,2",        "--engine",
                                        "0,10",   "--boost", "0,5",      "--sim-runs", "0"};
    auto args = grid;
    args.insert(args.end(), {"--jobs", "1", "--json", one.string()});
    ASSERT_EQ(balance(args).exitCode, 0);
    args = grid;
    args.insert(args.end(), {"--jobs", "8", "--json", many.string()});
    ASSERT_EQ(balance(args).exitCode, 0);
    const Json a = readJson(one)["runs"], b = readJson(many)["runs"];
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a, b);
    // And the runs differ where the cars and upgrades do: nothing is copied between them.
    std::set<double> speeds;
    for (const Json& run : a) speeds.insert(run["finishKmh"].get<double>());
    EXPECT_GT(speeds.size(), 8u);
}

// The prints of a replay: one value per `print` line, in order.
std::vector<double> printed(const std::string& out, const std::string& pointerEnd) {
    std::vector<double> values;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string pointer = line.substr(0, space);
        if (pointer.size() >= pointerEnd.size() &&
            pointer.compare(pointer.size() - pointerEnd.size(), pointerEnd.size(), pointerEnd) == 0)
            values.push_back(std::stod(line.substr(space + 1)));
    }
    return values;
}

TEST_F(BalanceCommand, FreshPlayersRunsAreWhatTheirScriptPlays) {
    const fs::path json = dir_ / "sim.json";
    const auto r = balance({"--cars", "1", "--levels", "1", "--engine", "0", "--boost", "0",
                            "--sim-runs", "4", "--json", json.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json j = readJson(json);
    ASSERT_EQ(j["sims"].size(), 2u);
    for (const Json& sim : j["sims"]) {
        SCOPED_TRACE(sim["videos"].get<bool>() ? "videos" : "no videos");
        EXPECT_EQ(sim["error"], "");
        const Json& runs = sim["runs"];
        ASSERT_EQ(runs.size(), 4u);
        std::string script;
        for (const Json& line : sim["script"]) script += line.get<std::string>() + "\n";
        // The player acts only through the screen: buttons, the finger, time passing.
        for (const Json& line : sim["script"]) {
            const std::string l = line.get<std::string>();
            EXPECT_TRUE(l.starts_with("click ") || l.starts_with("pointer ") ||
                        l.starts_with("frames ") || l.starts_with("print ") || l.starts_with("#"))
                << l;
        }
        const auto replay = play(script, sim["videos"].get<bool>() ? "on" : "off");
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        const auto speeds = printed(replay.out, "/caughtspeed");
        const auto cash = printed(replay.out, "/store/Cash");
        ASSERT_EQ(speeds.size(), runs.size()) << replay.out;
        ASSERT_EQ(cash.size(), runs.size()) << replay.out;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_FLOAT_EQ(static_cast<float>(speeds[i]), runs[i]["finishKmh"].get<float>()) << i;
            EXPECT_EQ(static_cast<long>(cash[i]), runs[i]["cashAfter"].get<long>()) << i;
        }
        // Cash grows by the run's reward at least once something was left after buying.
        EXPECT_GT(runs[0]["cashAfter"].get<long>(), 0);
    }
    // Without videos the player drives car 1 from a fresh store: the first run is the one a
    // hand-written script plays.
    const Json& first = j["sims"][0]["runs"][0];
    ASSERT_FALSE(j["sims"][0]["videos"].get<bool>());
    EXPECT_EQ(first["car"], 1);
    EXPECT_EQ(first["engine"], 0);
    const std::string wayOut = first["pass"].get<bool>() ? "nextdoi" : "CollectCoinsButton";
    const auto hand = play(
        "frames 10\nclick PlayBut\nframes 1\npointer down\nwait 45\n"
        "pointer up\nframes 1\n"
        "print /objects/Car1/components/VTX_CarControllerV3/caughtspeed\n"
        "click " +
            wayOut + "\nwait 0.5\nprint /store/Cash\n",
        "off");
    ASSERT_EQ(hand.exitCode, 0) << hand.err;
    const auto speed = printed(hand.out, "/caughtspeed");
    const auto cash = printed(hand.out, "/store/Cash");
    ASSERT_EQ(speed.size(), 1u);
    ASSERT_EQ(cash.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(speed[0]), first["finishKmh"].get<float>());
    EXPECT_EQ(static_cast<long>(cash[0]), first["cashAfter"].get<long>());
    EXPECT_EQ(first["pass"].get<bool>(),
              first["finishKmh"].get<float>() > shippedLadder().level(1)->fastPass);
}

// A car made to start off the line, or leaning, is flagged by the run checks.
TEST_F(BalanceCommand, RunChecksFlagACarOffTheLineOrRolled) {
    struct Case {
        const char* what;
        const char* spawn;  // the level's spawn point, replaced
        const char* flag;
    };
    const Case cases[] = {
        {"3 m off the centre line", R"("tag": "SpawnPoint", "position": [3, 0.6, 0])", "WEAVE"},
        {"rolled 25 degrees",
         R"("tag": "SpawnPoint", "position": [0, 0.6, 0], "rotation": [0, 0, 25])", "ROLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path assets = assetsWith(
            "Scenes/Level1.json",
            "\"tag\": \"SpawnPoint\",\n   \"position\": [\n    0,\n    0.6,\n    0\n   ]", c.spawn);
        const auto r = balance(
            {"--cars", "1", "--levels", "1", "--engine", "0", "--boost", "0", "--sim-runs", "0"},
            assets);
        const std::vector<Row> rows = tableRows(r.out);
        ASSERT_EQ(rows.size(), 1u) << r.out << r.err;
        EXPECT_THAT(rows[0].flags, HasSubstr(c.flag));
        if (std::string(c.flag) == "WEAVE")
            EXPECT_GT(rows[0].lateral, 2.5);
        else
            EXPECT_GT(rows[0].roll, 15.0);
    }
    // The shipped level, for comparison: nothing flagged.
    const auto r = balance(
        {"--cars", "1", "--levels", "1", "--engine", "0", "--boost", "0", "--sim-runs", "0"});
    const std::vector<Row> rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].flags.find_first_not_of(' '), std::string::npos) << rows[0].flags;
}

TEST_F(BalanceCommand, BadArgumentsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string levels = std::to_string(shippedLadder().count());
    const std::string beyond = std::to_string(shippedLadder().count() + 1);
    const Case cases[] = {
        {{"--cars", "0"}, "--cars: 0 is not a car (1 … 10)"},
        {{"--cars", "11"}, "--cars: 11 is not a car"},
        {{"--levels", beyond}, "--levels: " + beyond + " is not a level (1 … " + levels + ")"},
        {{"--engine", "-1"}, "--engine: -1 is not an upgrade level"},
        {{"--engine", "1,,2"}, "--engine: \"\" is not a whole number"},
        {{"--boost", "5x"}, "--boost: \"5x\" is not a whole number"},
        {{"--earnings", "1,"}, "--earnings: expected a comma-separated list"},
        {{"--cars", "2,2"}, "--cars: 2 is given twice"},
        {{"--policy", "fastest"}, "--policy: \"fastest\" is not one of cheapest"},
    };
    for (const Case& c : cases) {
        auto args = c.args;
        args.insert(args.end(), {"--sim-runs", "0"});
        const auto r = balance(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(r.out, "") << c.message;
    }
    const auto jobs = balance({"--jobs", "0"});
    EXPECT_NE(jobs.exitCode, 0);
    EXPECT_THAT(jobs.err, HasSubstr("--jobs"));
}

TEST_F(BalanceCommand, AnOutputFileThatCannotBeWrittenIsAnError) {
    const auto r = balance({"--cars", "1", "--levels", "1", "--engine", "0", "--boost", "0",
                            "--sim-runs", "0", "--plot", (dir_ / "no/such/folder/p.svg").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot write the plot"));
}

}  // namespace
}  // namespace ts::testing
