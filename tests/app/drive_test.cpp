// `trapspeed drive`: a drive that leaves the track stops with a line saying so, and the test
// track's ends keep a car at full throttle on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/vehicle_commands.h"
#include "platform/engine.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;

// The game's assets in a scratch folder, plus a 100 m road that simply stops, with nothing
// beyond it.
class DriveTest : public ::testing::Test {
  protected:
    DriveTest() {
        std::string dir = (fs::temp_directory_path() / "ts_drive_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        fs::copy(TS_SOURCE_DIR "/assets", dir_ / "assets", fs::copy_options::recursive);
        std::ofstream(dir_ / "assets/Scenes/ShortRoad.json") << R"({"objects": [
            {"name": "Road", "position": [0, 0, 30],
             "components": [{"type": "BoxCollider", "size": [12, 1, 100], "center": [0, -0.5, 0],
                             "material": "Asphalt"}]},
            {"name": "SpawnPoint", "tag": "SpawnPoint", "position": [0, 0.6, 0]}]})";
    }
    ~DriveTest() override { fs::remove_all(dir_); }

    DriveResult drive(const std::string& scene, float seconds, std::string& summary) {
        AppOptions options;
        options.assetsDir = (dir_ / "assets").string();
        options.seed = 1;
        auto engine = makeToolEngine(options);
        engine->log().setEchoToStderr(false);
        DriveArgs args;
        args.scene = scene;
        args.seconds = seconds;
        DriveResult result;
        std::ostringstream err, out;
        EXPECT_TRUE(runDrive(*engine, args, result, err)) << err.str();
        printDriveSummary(result, out);
        summary = out.str();
        return result;
    }

    fs::path dir_;
};

TEST_F(DriveTest, LeavingTheRoadEndsTheDriveAndSaysWhen) {
    std::string summary;
    const DriveResult r = drive("ShortRoad", 30.0f, summary);
    ASSERT_GT(r.leftTrackAt, 0.0f) << summary;
    ASSERT_FALSE(r.samples.empty());
    // The last sample on the ground is past the road's far end (z = 80 m) ...
    const DriveSample* lastOnGround = nullptr;
    for (const DriveSample& s : r.samples)
        if (s.wheelsOnGround > 0) lastOnGround = &s;
    ASSERT_NE(lastOnGround, nullptr);
    EXPECT_NEAR(lastOnGround->t, r.leftTrackAt, 1e-4f);
    EXPECT_GT(lastOnGround->z, 75.0f);
    // ... and the drive stops one airborne second later instead of reporting a fall.
    EXPECT_NEAR(r.samples.back().t, r.leftTrackAt + kLeftTrackAfter, 0.03f);
    EXPECT_LT(r.samples.back().t, 29.0f);
    EXPECT_EQ(r.samples.back().wheelsOnGround, 0);
    EXPECT_NE(summary.find("left the track: at "), std::string::npos) << summary;
}

TEST_F(DriveTest, TheTestTrackEndsHoldACarAtFullThrottle) {
    std::string summary;
    const DriveResult r = drive("TestTrack", 60.0f, summary);
    EXPECT_LT(r.leftTrackAt, 0.0f) << summary;
    EXPECT_EQ(summary.find("left the track"), std::string::npos) << summary;
    ASSERT_EQ(r.samples.size(), 3000u);
    // The car reached the far end of the 3 km road and was stopped there, on the ground.
    const DriveSample& end = r.samples.back();
    EXPECT_GT(end.z, 2900.0f);
    EXPECT_LT(end.z, 3010.0f);
    EXPECT_GT(end.y, 0.0f);
    EXPECT_LT(end.y, 2.0f);
    EXPECT_EQ(end.wheelsOnGround, 4);
    EXPECT_LT(r.topSpeed, r.maxspeed + 1.0f);
}

}  // namespace
}  // namespace ts::app
