// The whole game through the `trapspeed` binary, from a fresh progress store, one process per
// sitting as a player has them: unlock car 3 with a video and choose it, buy engine upgrades in
// the shop, make the fast pass on Level1 and take the next-level button; then a new launch
// resumes in Level2 with car 3 on its start line, and the run there counts on Level2's finish.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "app/printed_values.h"
#include "app/run_process.h"
#include "render/image.h"

namespace ts::testing {
namespace {

class WholeGameTest : public ::testing::Test {
  protected:
    WholeGameTest() {
        std::string d = (std::filesystem::temp_directory_path() / "ts_game_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
    }
    ~WholeGameTest() override { std::filesystem::remove_all(dir_); }

    // One launch of the game on the shared store: no --scene, so it opens in "Level1" and its
    // boot object decides where the player lands. Videos are watched to the end.
    // `env`: extra environment (kDrawsWithGl for a launch that takes pictures).
    ProcessResult launch(const std::string& script, const std::string& scene = "",
                         const std::vector<std::string>& env = {}) {
        const auto path = dir_ / ("sitting" + std::to_string(++sittings_) + ".txt");
        std::ofstream(path) << script;
        std::vector<std::string> args{TS_BINARY_DIR "/src/app/trapspeed",
                                      "--data-dir",
                                      (dir_ / "data").string(),
                                      "--assets",
                                      TS_SOURCE_DIR "/assets",
                                      "play",
                                      "--headless",
                                      "--quiet",
                                      "--ads",
                                      "on",
                                      "--script",
                                      path.string()};
        if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
        return runProcess(args, env);
    }
    ProcessResult storeSet(const std::string& key, int value) {
        return runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                           (dir_ / "data").string(), "store", "set", "--int", key,
                           std::to_string(value)});
    }
    static std::map<std::string, nlohmann::json> printed(const std::string& out) {
        return printedValues(out);
    }

    std::filesystem::path dir_;
    int sittings_ = 0;
};

// Engine upgrades bought before the run. Car 3 held down Level1 on the fresh 800 N·m crosses
// at about 224 km/h, over the 210 km/h the pass asks for; each upgrade adds 10 N·m, and sixteen
// (47,600 cash at 350 more a step) take it higher still, leaving room for the balance to move
// while the purchases, the cash and the pass are all checked.
constexpr int kEngineUpgrades = 16;
constexpr int kCashForUpgrades = 350 * kEngineUpgrades * (kEngineUpgrades + 1) / 2;

constexpr const char* kCar3 = "/objects/Car3/components/VTX_CarControllerV3/";

TEST_F(WholeGameTest, UnlockCarThreeUpgradeItPassLevelOneAndResumeInLevelTwo) {
    // Sitting 1: the showroom, three pages in; car 3's lock is a video, then its select button.
    ProcessResult r = launch(R"(frames 2
expect /scene "Level1"
expect /objects/Car1/tag "Player"
click OpenGarage
click Canvas/Garage/Next2
wait 0.2
click Canvas/Garage/Next3
wait 0.2
expect /objects/Canvas~1Garage~1Car3/shown true
expect /objects/Canvas~1Garage~1Select3/shown false
click Canvas/Garage/Locked3
frames 2
expect /store/locked3 1
expect /objects/Canvas~1Garage~1Select3/shown true
click Canvas/Garage/Select3
frames 2
expect /store/carselected 3
expect /scene "Level1"
expect /objects/Car3/tag "Player"
print /objects/Car1
)");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(printed(r.out).at("/objects/Car1").is_null()) << "car 3 took car 1's place";

    // Car 3 needs upgrades for the pass: the cash for them goes into the store between sittings.
    r = storeSet("Cash", kCashForUpgrades);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Sitting 2: the shop, once the level's free offer (the boost's, this load) has opened, so
    // every engine press is a paid one; then the run, held all the way, and the next level.
    std::string shop = "frames 2\nexpect /objects/Car3/tag \"Player\"\nwait 0.3\n";
    for (int i = 0; i < kEngineUpgrades; ++i) shop += "click EngineUpgradeBut\nframes 1\n";
    r = launch(shop + R"(print /store/EngineLevel
print /objects/Canvas~1Cash/text
click PlayBut
frames 1
pointer down
wait 45
print )" + std::string(kCar3) +
               R"(caughtspeed
print )" + kCar3 +
               R"(total_coins
print /objects/Canvas~1Finish Panel~1Next 2/shown
print /objects/Canvas~1Finish Panel~1Collect/shown
print /store/lockedlvl2
print /store/levelreach
click nextdoi
frames 2
print /scene
print /store/Cash
)");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    auto p = printed(r.out);
    EXPECT_EQ(p.at("/store/EngineLevel"), kEngineUpgrades);
    EXPECT_EQ(p.at("/objects/Canvas~1Cash/text"), "0 $") << "every upgrade paid for, none free";
    const float speed = p.at(std::string(kCar3) + "caughtspeed");
    ASSERT_GT(speed, 210.0f) << "no fast pass: car 3 needs more than " << kEngineUpgrades
                             << " engine upgrades on Level1";
    EXPECT_EQ(p.at("/objects/Canvas~1Finish Panel~1Next 2/shown"), true);
    EXPECT_EQ(p.at("/objects/Canvas~1Finish Panel~1Collect/shown"), false);
    EXPECT_EQ(p.at("/store/lockedlvl2"), 1);
    EXPECT_EQ(p.at("/store/levelreach"), 2);
    EXPECT_EQ(p.at("/scene"), "Level2") << "the next-level button loads the second level";
    const double total = p.at(std::string(kCar3) + "total_coins");
    // The run's total is all the cash there is: the next-level button credited it.
    EXPECT_EQ(p.at("/store/Cash").get<int>(), static_cast<int>(std::lround(total)));

    // Sitting 3: a new launch opens "Level1", whose boot object resumes in "Level2", with car 3
    // held still at the start (kinematic until the first touch) and the upgrades kept.
    r = launch(R"(frames 3
expect /scene "Level2"
expect /objects/Car3/tag "Player"
print /objects/Car1
expect /objects/Car3/components/RigidBody/isKinematic true
expect /objects/Car3/components/VTX_AICarController/finished false
expect /store/EngineLevel )" +
               std::to_string(kEngineUpgrades) + R"(
click PlayBut
frames 1
pointer down
wait 45
print )" + std::string(kCar3) +
               R"(caughtspeed
print /objects/Canvas~1Finish Panel/shown
print /objects/Car3/components/VTX_AICarController/finished
)");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    p = printed(r.out);
    EXPECT_TRUE(p.at("/objects/Car1").is_null());
    // The car drove Level2's course from its own start line: it left Level2's finish volume
    // (the panel shows) and went on to the end of the run-out.
    EXPECT_EQ(p.at("/objects/Canvas~1Finish Panel/shown"), true);
    EXPECT_GT(p.at(std::string(kCar3) + "caughtspeed").get<float>(), 150.0f);
    EXPECT_EQ(p.at("/objects/Car3/components/VTX_AICarController/finished"), true);
}

// The screenshot script for two levels and their menus plays through headless; where pictures
// can be drawn, every one is written, the two levels' courses differ, and each panel changes the
// picture it is drawn over.
TEST_F(WholeGameTest, TheLevelScreensScriptShowsTwoLevelsAndTheirPanels) {
    // The script names its pictures against the current folder: point them into ours.
    std::vector<std::string> shots;
    const std::string script =
        scriptWithShotsIn(TS_SOURCE_DIR "/assets/Scripts/level-screens.txt", dir_, shots);
    ASSERT_GE(shots.size(), 8u);
    const ProcessResult r = launch(script, "", kDrawsWithGl);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    if (r.err.find("NOT written") != std::string::npos)
        GTEST_SKIP() << "no OpenGL context here for offscreen pictures: " << r.err;
    auto picture = [&](const std::string& name) { return render::readPng((dir_ / name).string()); };
    for (const std::string& name : shots) EXPECT_GT(picture(name).width, 0) << name << " missing";
    // Pictures are 1280 x 720. The sky above the horizon is the level's own.
    auto sky = [&](const std::string& name) { return picture(name).mean(300, 60, 980, 120); };
    EXPECT_GT(glm::length(sky("level2-start.png") - sky("level5-start.png")), 0.3f)
        << "the desert's and the night's skies look alike";
    // Each panel covers the road and car of the start view with its own: the showroom and the
    // settings the middle of the screen; the level selector, whose card shows a level's start
    // view in the middle, the strip under that picture.
    struct Region {
        const char* panel;
        int x0, y0, x1, y1;
    };
    for (const char* level : {"level2-", "level5-"})
        for (const Region& r :
             {Region{"showroom", 520, 260, 760, 330}, Region{"levels", 520, 430, 760, 480},
              Region{"settings", 520, 260, 760, 330}}) {
            auto region = [&](const std::string& name) {
                return picture(name).mean(r.x0, r.y0, r.x1, r.y1);
            };
            const std::string shot = std::string(level) + r.panel + ".png";
            EXPECT_GT(glm::length(region(shot) - region(std::string(level) + "start.png")), 0.1f)
                << shot << ": no panel drawn";
        }
}

// The tuning panel's buttons change the car at once and keep the change under the car's name,
// so a later launch in another level applies it before the panel is even opened.
TEST_F(WholeGameTest, ATuningPressIsKeptForThatCarInEveryLevel) {
    const std::string wheel = "/objects/Car1~1Wheel Colliders~1FL/components/PhysicsWheel/";
    ProcessResult r = launch(R"(frames 2
click OpenGarage
click Canvas/Garage/Tune
frames 1
print /objects/Canvas~1Tuning~1Front Travel~1Value/text
click Canvas/Tuning/Front Travel/Plus
click Canvas/Tuning/Front Travel/Plus
click Canvas/Tuning/Rear Camber/Minus
frames 1
print /objects/Canvas~1Tuning~1Rear Camber~1Value/text
print )" + wheel + R"(suspensionDistance
print /store/Car1_FrontSuspensionsDistance
print /store/Car1_RearCamber
)");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    auto p = printed(r.out);
    // (One label printed before the presses, the other after them.)
    EXPECT_EQ(p.at("/objects/Canvas~1Tuning~1Front Travel~1Value/text"), "0.30 M");
    EXPECT_EQ(p.at("/objects/Canvas~1Tuning~1Rear Camber~1Value/text"), "-0.5 DEG");
    EXPECT_NEAR(p.at(wheel + "suspensionDistance").get<double>(), 0.34, 1e-6) << "the car has it";
    EXPECT_NEAR(p.at("/store/Car1_FrontSuspensionsDistance").get<double>(), 0.34, 1e-6);
    EXPECT_NEAR(p.at("/store/Car1_RearCamber").get<double>(), -0.5, 1e-6);

    r = launch("frames 2\nprint " + wheel + R"(suspensionDistance
print /objects/Car1~1Wheel Colliders~1RR/components/VTX_WheelCollider/camber
click OpenGarage
click Canvas/Garage/Tune
frames 1
print /objects/Canvas~1Tuning~1Front Travel~1Value/text
print /objects/Canvas~1Tuning~1Rear Camber~1Value/text
)",
               "Level4");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    p = printed(r.out);
    EXPECT_NEAR(p.at(wheel + "suspensionDistance").get<double>(), 0.34, 1e-6);
    EXPECT_NEAR(p.at("/objects/Car1~1Wheel Colliders~1RR/components/VTX_WheelCollider/camber")
                    .get<double>(),
                -0.5, 1e-6);
    EXPECT_EQ(p.at("/objects/Canvas~1Tuning~1Front Travel~1Value/text"), "0.34 M");
    EXPECT_EQ(p.at("/objects/Canvas~1Tuning~1Rear Camber~1Value/text"), "-0.5 DEG");
}

}  // namespace
}  // namespace ts::testing
