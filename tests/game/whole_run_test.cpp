// Whole headless runs of Level1 through the game binary, from a fresh progress store: the demo
// script, and a run whose stored cash is checked against the totals the panel showed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/printed_values.h"
#include "app/run_process.h"

namespace ts::testing {
namespace {

class WholeRunTest : public ::testing::Test {
  protected:
    WholeRunTest() {
        std::string d = (std::filesystem::temp_directory_path() / "ts_run_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
    }
    ~WholeRunTest() override { std::filesystem::remove_all(dir_); }

    ProcessResult play(const std::string& script) {
        const auto path = dir_ / "run.txt";
        std::ofstream(path) << script;
        return runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                           (dir_ / "data").string(), "--assets", TS_SOURCE_DIR "/assets", "play",
                           "--headless", "--quiet", "--script", path.string()});
    }
    ProcessResult storeGet(const std::string& key) {
        return runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                           (dir_ / "data").string(), "store", "get", key});
    }
    static std::map<std::string, nlohmann::json> printed(const std::string& out) {
        return printedValues(out);
    }

    std::filesystem::path dir_;
};

// The demo plays Level1 from a fresh store: the shown total is what the store holds afterwards
// and what the reloaded level shows.
TEST_F(WholeRunTest, TheDemoPlaysLevel1AndStoresTheShownTotal) {
    const ProcessResult r = play(slurp(TS_SOURCE_DIR "/assets/Scripts/demo.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto p = printed(r.out);
    const float speed = p.at("/objects/Car1/components/VTX_CarControllerV3/caughtspeed");
    EXPECT_GT(speed, 150.0f) << "held all the way with the pickups";
    EXPECT_LE(speed, 210.0f) << "a fresh car makes no fast pass on level 1";
    const std::string total = p.at("/objects/Canvas~1Finish Panel~1Total/text");
    EXPECT_EQ(p.at("/store/Cash").dump(), total);
    EXPECT_EQ(p.at("/objects/Canvas~1Cash/text"), total + " $");
    // Persisted: a later process reads the same cash.
    const ProcessResult get = storeGet("Cash");
    ASSERT_EQ(get.exitCode, 0) << get.err;
    EXPECT_NE(get.out.find(total), std::string::npos) << get.out;
}

// Two runs in a row and an upgrade bought after them: cash adds up across reloads and the
// upgrade costs its price. (Four level loads in, the free offer is the engine's again, so the
// paid upgrade bought is the boost.)
TEST_F(WholeRunTest, TwoRunsAndAnUpgradeAddUpInTheStore) {
    const std::string run = R"(frames 2
click PlayBut
frames 1
pointer down
wait 40
pointer up
frames 1
print /objects/Car1/components/VTX_CarControllerV3/total_coins
click CollectCoinsButton
wait 0.5
print /store/Cash
)";
    ProcessResult first = play(run);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto a = printed(first.out);
    const int afterFirst = a.at("/store/Cash");
    EXPECT_EQ(afterFirst,
              static_cast<int>(std::lround(
                  a.at("/objects/Car1/components/VTX_CarControllerV3/total_coins").get<double>())));

    ProcessResult second = play(run +
                                "click BoostUpgradeBut\nframes 1\nprint /store/Cash\n"
                                "print /store/Boost\nprint /store/freeupgrade\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto b = printed(second.out);
    EXPECT_FLOAT_EQ(b.at("/store/Boost").get<float>(), 2.02f);
    EXPECT_EQ(b.at("/store/freeupgrade"), 1) << "the engine's offer is open";
    const float total = b.at("/objects/Car1/components/VTX_CarControllerV3/total_coins");
    EXPECT_EQ(b.at("/store/Cash").get<int>(),
              afterFirst + static_cast<int>(std::lround(total)) - 250);
}

}  // namespace
}  // namespace ts::testing
