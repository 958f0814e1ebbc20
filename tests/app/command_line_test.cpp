// The `trapspeed` command line: a mistake in it is exit 2 with a line saying what, as a script
// error is, and the seed is a whole number the run really uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Starts the real `trapspeed` with different arguments and checks its exit code, its messages and
// the seed in its recording. `play` builds a headless run that is valid apart from what a test
// adds, and `run` puts the data folder and assets in front of it. The runs of one test share a
// temporary folder, which holds the script, the data and the recordings.
class CommandLine : public ::testing::Test {
  protected:
    CommandLine() {
        std::string dir = (fs::temp_directory_path() / "ts_cli_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before a run opens it.
        std::ofstream(dir_ / "script.txt") << "frames 1\n";
    }
    ~CommandLine() override { fs::remove_all(dir_); }

    // trapspeed with the data folder and assets set, then `args`.
    ProcessResult run(const std::vector<std::string>& args) {
        std::vector<std::string> all{TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                                     (dir_ / "data").string(), "--assets", TS_SOURCE_DIR "/assets"};
        all.insert(all.end(), args.begin(), args.end());
        return runProcess(all);
    }
    // `before` lands ahead of the subcommand: play({"--seed", "7"}) gives `--seed 7 play
    // --headless …`. Whatever a caller appends to the result comes after `play` and its options,
    // as `--record` does below.
    std::vector<std::string> play(const std::vector<std::string>& before) {
        std::vector<std::string> args = before;
        args.insert(args.end(), {"play", "--headless", "--quiet", "--scene", "EngineTest",
                                 "--script", (dir_ / "script.txt").string()});
        return args;
    }

    fs::path dir_;
};

TEST_F(CommandLine, AMistakeIsExitTwoWithALineSayingWhat) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // The upper bound is 2^64 - 1, the largest value of an unsigned 64-bit integer.
    const std::string seedRange = "--seed: expected a whole number from 0 to 18446744073709551615";
    // The seed rows go through `play`, which leaves the seed as the only mistake in the command.
    // 18446744073709551616 is one past the limit, so a parser that wrapped around would take it as
    // 0.
    const std::vector<Case> cases = {
        {"no subcommand", {}, "A subcommand is required"},
        {"unknown option", {"play", "--bogus"}, "--bogus"},
        {"unknown subcommand", {"fly"}, "A subcommand is required"},
        {"value out of range", {"play", "--fps", "0"}, "--fps"},
        {"not one of the choices", {"play", "--ads", "sometimes"}, "--ads"},
        {"missing value", {"play", "--scene"}, "--scene"},
        {"missing file", {"play", "--script", "/nonexistent/run.txt"}, "/nonexistent/run.txt"},
        {"negative seed", play({"--seed", "-1"}), seedRange + ", got \"-1\""},
        {"seed above 2^64 - 1", play({"--seed", "18446744073709551616"}), seedRange},
        {"far larger seed", play({"--seed", "99999999999999999999999999"}), seedRange},
        {"hexadecimal seed", play({"--seed", "0x10"}), seedRange},
        {"seed with an exponent", play({"--seed", "1e3"}), seedRange},
        {"seed with a sign", play({"--seed", "+5"}), seedRange},
        {"empty seed", play({"--seed", ""}), seedRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // Both streams are searched, so a row doesn't fix which of them carries the message.
        EXPECT_THAT(r.err + r.out, HasSubstr(c.message));
    }
    for (const char* asked : {"--help", "--version"}) {
        const auto r = run({asked});
        EXPECT_EQ(r.exitCode, 0) << asked << ": " << r.err;
        EXPECT_THAT(r.out, HasSubstr("trapspeed")) << asked;
    }
}

// The largest seed is taken as it is written; a recording names the seed its run used.
TEST_F(CommandLine, EveryWholeNumberSeedUpTo2To64MinusOneIsTheRunsSeed) {
    for (const std::string seed : {"0", "7", "18446744073709551615"}) {
        SCOPED_TRACE(seed);
        // Named after the seed, so no pass can read the recording of an earlier one.
        const fs::path replay = dir_ / ("run" + seed + ".replay");
        std::vector<std::string> args = play({"--seed", seed});
        args.insert(args.end(), {"--record", replay.string()});
        const auto r = run(args);
        // Stops the test here, since without a successful run there is no recording worth reading.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(replay);
        std::string first;
        ASSERT_TRUE(std::getline(in, first));
        // Compared as 64-bit integers: a double can't hold 18446744073709551615 and would round it
        // to 2^64.
        EXPECT_EQ(nlohmann::json::parse(first)["seed"].get<std::uint64_t>(), std::stoull(seed));
    }
}

}  // namespace
}  // namespace ts::testing
