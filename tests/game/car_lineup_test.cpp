// The garage's ten cars on Level1 through the game binary: each template stands at the spawn
// point as the player's car, starts, and crosses the finish under a full hold on the game's
// 800 N·m; and the ten are ten different cars, not one template under ten names.
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/run_process.h"

namespace ts::testing {
namespace {

using Json = nlohmann::json;

class CarLineupTest : public ::testing::Test {
  protected:
    CarLineupTest() {
        std::string d = (std::filesystem::temp_directory_path() / "ts_lineup_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
    }
    ~CarLineupTest() override { std::filesystem::remove_all(dir_); }

    // One run of Level1 from a fresh store with car `n` chosen; the dump taken at the end.
    Json run(int n, const std::string& script) {
        const auto data = dir_ / ("data" + std::to_string(n));
        const std::string bin = TS_BINARY_DIR "/src/app/trapspeed";
        const auto set = runProcess({bin, "--data-dir", data.string(), "store", "set",
                                     "carselected", std::to_string(n), "--int"});
        EXPECT_EQ(set.exitCode, 0) << set.err;
        const auto path = dir_ / "run.txt";
        std::ofstream(path) << script << "dump\n";
        const auto r =
            runProcess({bin, "--data-dir", data.string(), "--assets", TS_SOURCE_DIR "/assets",
                        "play", "--headless", "--quiet", "--script", path.string()});
        EXPECT_EQ(r.exitCode, 0) << "car " << n << "\n" << r.out << r.err;
        Json last;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] == '{') last = Json::parse(line);
        return last;
    }

    std::filesystem::path dir_;
};

TEST_F(CarLineupTest, EveryCarStartsAndCrossesTheFinishUnderAFullHold) {
    std::set<std::string> builds;
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "Car" + std::to_string(n);
        const std::string script = "frames 2\nexpect /objects/" + name +
                                   "/tag Player\n"
                                   "click PlayBut\nframes 1\npointer down\nwait 40\n";
        const Json d = run(n, script);
        ASSERT_TRUE(d.contains("objects")) << name;
        const Json& car = d["objects"][name]["components"];
        ASSERT_TRUE(car.contains("VTX_CarControllerV3")) << name;
        const Json& controller = car["VTX_CarControllerV3"];
        EXPECT_EQ(d["scene"], "Level1") << name;
        EXPECT_TRUE(d["objects"]["Canvas/Finish Panel"]["shown"].get<bool>()) << name;
        EXPECT_FLOAT_EQ(controller["engineTorque"].get<float>(), 800.0f) << name;
        // Crossed at speed: a car that stalled, spun or never shifted would not.
        EXPECT_GT(controller["caughtspeed"].get<float>(), 150.0f) << name;
        EXPECT_TRUE(car.contains("VTX_AICarController")) << name;
        EXPECT_TRUE(car.contains("HoldSpeed")) << name;
        EXPECT_EQ(d["objects"][name + "/Wheel Colliders/RR"]["components"].count("PhysicsWheel"),
                  1u)
            << name;
        const Json& body = d["objects"][name + "/Chassis/Body"]["components"]["MeshRenderer"];
        builds.insert(controller["_wheelTypeChoise"].dump() + controller["maxspeed"].dump() +
                      controller["totalGears"].dump() + car["RigidBody"]["mass"].dump() +
                      body["size"].dump() + body["color"].dump());
    }
    EXPECT_EQ(builds.size(), 10u) << "every car is built differently";
}

// The lineup keeps all three drivetrains.
TEST_F(CarLineupTest, TheLineupHasFrontRearAndAllWheelDrive) {
    std::set<std::string> drives;
    for (int n = 1; n <= 10; ++n) {
        const Json d = run(n, "frames 1\n");
        drives.insert(d["objects"]["Car" + std::to_string(n)]["components"]["VTX_CarControllerV3"]
                       ["_wheelTypeChoise"]);
    }
    EXPECT_EQ(drives, (std::set<std::string>{"AWD", "FWD", "RWD"}));
}

}  // namespace
}  // namespace ts::testing
