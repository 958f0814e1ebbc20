// The trapspeed binary carries no window code: windowed play loads trapspeed-window.so from
// beside it. The module must load and resolve everything it needs from the binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/run_process.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;

TEST(WindowModule, AnOffscreenScreenshotLoadsTheModuleAndWritesTheImage) {
    std::string dir = (fs::temp_directory_path() / "ts_window_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string shot = dir + "/shot.png";
    const ProcessResult r =
        runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir", dir + "/data", "--assets",
                    TS_SOURCE_DIR "/assets", "--seed", "1", "play", "--scene", "TestDrive",
                    "--mute", "--screenshot", shot, "--after", "0.1"});
    // Whether or not a GL context can be had here, the module itself must load.
    EXPECT_EQ(r.err.find("cannot load the window front-end"), std::string::npos) << r.err;
    constexpr int kNoDisplay = 3;
    if (r.exitCode == kNoDisplay) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no GL context here: " << r.err;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(fs::exists(shot)) << r.err;
    EXPECT_GT(fs::file_size(shot), 1000u);
    fs::remove_all(dir);
}

TEST(WindowModule, HeadlessRunsNeverLoadIt) {
    // A headless binary that linked the window libraries would list SDL among its own.
    const ProcessResult r = runProcess({"/usr/bin/ldd", TS_BINARY_DIR "/src/app/trapspeed"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("libSDL2"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libGL"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libOpenGL"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace ts::testing
