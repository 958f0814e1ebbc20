// The run's presentation through the real binary, in this order:
//
//   - a headless run with the same script finishes at the same speed with the same run line
//     whether the photo finish, the music and the ghost are on or off;
//   - windowed runs under Xvfb, one screen each: the hold cue and the bar's marker going on,
//     the photo finish past the line, the finish panel without it, the ladder's ending;
//   - the run's tour of screens, photographed headless;
//   - in the window, a press beneath the rating prompt reaching nothing beneath it, and the
//     ghost fading over the player's car.
//
// The pictures are kept in the build's tests/app/pictures for a person to look at.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "printed_values.h"
#include "render/image.h"
#include "run_process.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kBinary = TS_BINARY_DIR "/src/app/trapspeed";
constexpr const char* kAssets = TS_SOURCE_DIR "/assets";
// How a windowed run draws. The ghost's pictures look at the scene: the canvas at half its
// reference size, at the data folder's quality (high). The cue, the bar, the photo finish's
// title, the finish panel and the ending are the interface, which a third of the size and low
// quality draw alike, all their checks kept with room to spare; the software rasteriser then
// draws their runs in about a third of the time (no sun shadow map, fewer pixels).
struct Look {
    int width, height;    // pixels
    const char* quality;  // "low" | "high", or nullptr for the data folder's own
};
constexpr Look kScene{960, 540, nullptr};
constexpr Look kInterface{640, 360, "low"};

class Presentation : public ::testing::Test {
  protected:
    Presentation() {
        std::string dir = (fs::temp_directory_path() / "ts_present_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        fs::create_directories(kPictures);
    }
    ~Presentation() override { fs::remove_all(dir_); }

    // Plays `script` on Level `scene` with the data folder `data` (in the test's folder).
    ProcessResult play(const std::string& data, const std::string& script, const std::string& scene,
                       std::vector<std::string> extra, bool windowed, Look look = kScene) {
        // A script file per data folder, so runs on different folders can play side by side.
        const fs::path file = dir_ / ("script-" + data + ".txt");
        std::ofstream(file) << script;
        std::vector<std::string> args;
        if (windowed) args = {"/usr/bin/xvfb-run", "-a"};
        args.insert(args.end(),
                    {kBinary, "--data-dir", (dir_ / data).string(), "--assets", kAssets, "--seed",
                     "5", "play", "--quiet", "--scene", scene, "--script", file.string()});
        if (windowed) {
            args.insert(args.end(), {"--mute", "--width", std::to_string(look.width), "--height",
                                     std::to_string(look.height)});
            if (look.quality) args.insert(args.end(), {"--quality", look.quality});
        } else {
            args.push_back("--headless");
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return runMaybeWindowed(args, windowed);
    }
    void settings(const std::string& data, const std::string& text) {
        fs::create_directories(dir_ / data);
        std::ofstream(dir_ / data / "settings.txt") << text;
    }
    // A picture the script wrote, kept for a person to look at.
    render::Image picture(const std::string& name) {
        fs::copy_file(dir_ / name, fs::path(kPictures) / name,
                      fs::copy_options::overwrite_existing);
        return render::readPng((dir_ / name).string());
    }
    std::string shot(const std::string& name) {
        return "screenshot " + (dir_ / name).string() + "\n";
    }

    static constexpr const char* kPictures = TS_BINARY_DIR "/tests/app/pictures";
    fs::path dir_;
};

// How many pixels of `img` in the canvas rectangle (reference pixels of 1920 x 1080, centre
// offset from the anchor) match `near`.
int count(const render::Image& img, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
          const std::function<bool(glm::vec3)>& near) {
    const float s = std::min(img.width / 1920.0f, img.height / 1080.0f);
    const glm::vec2 c = anchor * glm::vec2(img.width, img.height) + pos * s;
    const glm::vec2 lo = c - size * s * 0.5f, hi = c + size * s * 0.5f;
    int n = 0;
    for (int y = std::max(0, static_cast<int>(lo.y));
         y < std::min(img.height, static_cast<int>(hi.y)); ++y)
        for (int x = std::max(0, static_cast<int>(lo.x));
             x < std::min(img.width, static_cast<int>(hi.x)); ++x)
            if (near(img.pixel(x, y))) ++n;
    return n;
}

bool white(glm::vec3 p) {
    return p.r > 0.9f && p.g > 0.9f && p.b > 0.9f;
}
bool gold(glm::vec3 p) {
    return p.r > 0.85f && p.g > 0.7f && p.g < 0.97f && p.b < 0.5f;
}
bool marker(glm::vec3 p) {
    return p.r > 0.9f && p.g > 0.7f && p.g < 0.95f && p.b < 0.35f;
}

const std::string kHeld = "frames 3\nclick PlayBut\nframes 1\npointer down\n";

TEST_F(Presentation, AHeadlessRunFinishesTheSameWithThePresentationOnOrOff) {
    const std::string script = std::string("frames 2\nclick PlayBut\nframes 1\npointer down\n") +
                               "wait 40\npointer up\nframes 1\n"
                               "print /objects/Car1/components/VTX_CarControllerV3/caughtspeed\n"
                               "print /objects/Photo Finish/components/PhotoFinish/clock\n"
                               "print /objects/Music/components/Music/musicOn\n"
                               "click CollectCoinsButton\nwait 0.5\n";
    settings("on", "ghost on\nphoto-finish on\nmusic on\n");
    settings("off", "ghost off\nphoto-finish off\nmusic off\n");
    std::vector<ProcessResult> runs;
    for (int pass = 0; pass < 2; ++pass) {  // the second time with a best run for the ghost
        runs.push_back(play("on", script, "Level1",
                            {"--ghost", "--photo-finish", "--record",
                             (dir_ / ("on" + std::to_string(pass) + ".replay")).string()},
                            false));
        runs.push_back(play(
            "off", script, "Level1",
            {"--ghost", "--record", (dir_ / ("off" + std::to_string(pass) + ".replay")).string()},
            false));
    }
    for (const auto& r : runs) ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each pass on and off alike (the second starts from the cash and counts the first left).
    const char* speed = "/objects/Car1/components/VTX_CarControllerV3/caughtspeed";
    for (std::size_t pass = 0; pass < 2; ++pass) {
        const ProcessResult &on = runs[2 * pass], &off = runs[2 * pass + 1];
        EXPECT_THAT(runLineOf(off.out), ::testing::HasSubstr(" km/h"));
        EXPECT_EQ(runLineOf(on.out), runLineOf(off.out)) << "pass " << pass;
        EXPECT_EQ(printed(on.out, speed), printed(off.out, speed)) << "pass " << pass;
    }
    // And the presentation really was on in the one and off in the other.
    EXPECT_GT(printed(runs[0].out, "/objects/Photo Finish/components/PhotoFinish/clock"), 1.0);
    EXPECT_EQ(printed(runs[1].out, "/objects/Photo Finish/components/PhotoFinish/clock"), 0.0);
    EXPECT_EQ(printed(runs[0].out, "/objects/Music/components/Music/musicOn"), true);
    EXPECT_EQ(printed(runs[1].out, "/objects/Music/components/Music/musicOn"), false);
}

// Each windowed picture below drives to its own screen in a run of its own, so the runs draw
// side by side: the software rasteriser's frames are what such a run costs.

TEST_F(Presentation, WindowedPicturesShowTheHoldCueAndTheBarsMarkerGoingOn) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    const std::string script = "frames 3\n" + shot("pre.png") + "click PlayBut\nframes 2\n" +
                               shot("hold.png") + "pointer down\nwait 6\n" + shot("bar1.png") +
                               "wait 6\n" + shot("bar2.png");
    const auto r = play("data", script, "Level1", {}, true, kInterface);
    if (r.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The cue after PLAY: white words where the road was, left of where PLAY stood.
    const glm::vec2 bottom(0.5f, 1.0f), cue(-400, -385), cueSize(300, 80);
    EXPECT_LT(count(picture("pre.png"), bottom, cue, cueSize, white), 20);
    EXPECT_GT(count(picture("hold.png"), bottom, cue, cueSize, white), 150) << "no hold cue";
    // The car's marker on the bar goes on towards the flag.
    auto markerX = [&](const render::Image& img) {
        const float s = img.width / 1920.0f;
        const int y = static_cast<int>(124 * s);
        double sum = 0.0;
        int n = 0;
        for (int x = 0; x < img.width; ++x)
            if (marker(img.pixel(x, y))) sum += x, ++n;
        return n > 3 ? sum / n : -1.0;
    };
    const double x1 = markerX(picture("bar1.png")), x2 = markerX(picture("bar2.png"));
    EXPECT_GT(x1, 0.0) << "no marker on the bar";
    EXPECT_GT(x2, x1 + 30.0) << "the marker did not move";
}

// Past the line (about 1.8 s after it on the upgraded engine), with and without the photo
// finish: its title across the top over its own picture, or the finish panel and no title.
const std::string kPastTheLine = kHeld + "wait 17\n";
const glm::vec2 kPhotoTitle(0, 70), kPhotoTitleSize(900, 84);

TEST_F(Presentation, AWindowedPhotoFinishTakesTheScreenPastTheLine) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    ASSERT_NO_FATAL_FAILURE(upgradedEngine(dir_ / "data"));
    const auto r = play("data",
                        kPastTheLine + shot("photo.png") +
                            "print /objects/Photo Finish/components/PhotoFinish/clock\n",
                        "Level1", {"--photo-finish"}, true, kInterface);
    if (r.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json clock = printed(r.out, "/objects/Photo Finish/components/PhotoFinish/clock");
    ASSERT_TRUE(clock.is_number()) << r.out;
    EXPECT_GT(clock.get<double>(), 0.0) << "the run did not cross the line";
    EXPECT_GT(count(picture("photo.png"), {0.5f, 0.0f}, kPhotoTitle, kPhotoTitleSize, gold), 400)
        << "no photo finish";
}

TEST_F(Presentation, AWindowedRunWithoutThePhotoFinishShowsTheFinishPanelPastTheLine) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    ASSERT_NO_FATAL_FAILURE(upgradedEngine(dir_ / "data"));
    const auto r = play(
        "data", kPastTheLine + shot("no-photo.png") + "print /objects/Canvas~1Finish Panel/shown\n",
        "Level1", {}, true, kInterface);
    if (r.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(printed(r.out, "/objects/Canvas~1Finish Panel/shown"), true) << r.out;
    EXPECT_LT(count(picture("no-photo.png"), {0.5f, 0.0f}, kPhotoTitle, kPhotoTitleSize, gold), 50);
}

TEST_F(Presentation, AWindowedFastPassOnTheLastLevelShowsTheLaddersEnding) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    // Level6 passed on an upgraded engine: the line is crossed about 21.3 s after the touch.
    ASSERT_NO_FATAL_FAILURE(upgradedEngine(dir_ / "ladder"));
    const auto end =
        play("ladder", kHeld + "wait 23\n" + shot("ending.png"), "Level6", {}, true, kInterface);
    if (end.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << end.err;
    ASSERT_EQ(end.exitCode, 0) << end.err;
    EXPECT_GT(count(picture("ending.png"), {0.5f, 0.5f}, {0, -350}, {1000, 84}, gold), 400)
        << "no LADDER COMPLETE";
}

// The tour of a run's screens plays through headless; where pictures can be drawn, each shows
// what its line says: the cue, the photo finish, the pause, the prompt and the ending.
TEST_F(Presentation, TheRunScreensTourPhotographsEveryNewScreen) {
    std::vector<std::string> shots;
    const std::string script =
        scriptWithShotsIn(TS_SOURCE_DIR "/assets/Scripts/run-screens.txt", dir_, shots);
    ASSERT_GE(shots.size(), 10u);
    // As its header prepares it: an engine that passes Level6.
    ASSERT_NO_FATAL_FAILURE(upgradedEngine(dir_ / "tour"));
    std::ofstream(dir_ / "tour.txt") << script;
    const auto run =
        runProcess({kBinary, "--data-dir", (dir_ / "tour").string(), "--assets", kAssets, "--seed",
                    "5", "play", "--quiet", "--headless", "--ghost", "--photo-finish", "--scene",
                    "Level1", "--script", (dir_ / "tour.txt").string()},
                   kDrawsWithGl);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    if (run.err.find("NOT written") != std::string::npos)
        GTEST_SKIP() << "no OpenGL context here for offscreen pictures: " << run.err;
    for (const std::string& name : shots) EXPECT_GT(picture(name).width, 0) << name;
    const glm::vec2 bottom(0.5f, 1.0f), centre(0.5f, 0.5f), top(0.5f, 0.0f);
    EXPECT_GT(count(picture("hold-cue.png"), bottom, {-400, -385}, {300, 80}, white), 150);
    for (const char* photo : {"photo-approach.png", "photo-line.png"})
        EXPECT_GT(count(picture(photo), top, {0, 70}, {900, 84}, gold), 400) << photo;
    EXPECT_GT(count(picture("pause.png"), centre, {0, -110}, {500, 84}, gold), 300);
    EXPECT_GT(count(picture("rating.png"), centre, {0, -170}, {800, 70}, gold), 300);
    EXPECT_GT(count(picture("ending.png"), centre, {0, -350}, {1000, 84}, gold), 400);
}

// In the window a press beneath the rating prompt lands on the prompt, never on the shop or
// PLAY beneath it, so a script's click there fails, naming what it pressed.
TEST_F(Presentation, AWindowedPressBeneathTheRatingPromptReachesNothingBeneath) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    ASSERT_EQ(runProcess({kBinary, "--data-dir", (dir_ / "data").string(), "store", "set", "rate",
                          "--int", "4"})
                  .exitCode,
              0);
    const auto r = play("data", "frames 3\nclick PlayBut\n", "Level1", {}, true);
    if (r.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << r.err;
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_THAT(r.err, ::testing::AnyOf(::testing::HasSubstr("Canvas/RatePanel"),
                                        ::testing::HasSubstr("pressed no button")));
    const auto later =
        play("data", "frames 3\nclick Canvas/RatePanel/Close\nclick PlayBut\n", "Level1", {}, true);
    EXPECT_EQ(later.exitCode, 0) << later.err;
}

TEST_F(Presentation, AWindowedGhostOverThePlayersCarFadesOutOfTheWay) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    // The best run, then the very same run: the ghost is exactly where the player's car is.
    // The best run is kept headless (it draws nothing worth a window; the ghost is timed from
    // the play button either way), held past the line 21 s in.
    const auto first = play("data", kHeld + "wait 23\n", "Level1", {"--ghost"}, false);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(fs::exists(dir_ / "data/ghosts/Level1.ghost")) << first.err;
    // The same run with the ghost on and off, side by side on copies of the data folder.
    fs::copy(dir_ / "data", dir_ / "data-off", fs::copy_options::recursive);
    settings("data", "ghost on\n");
    settings("data-off", "ghost off\n");
    auto script = [&](const std::string& picture) {
        return kHeld + "wait 4\n" + shot(picture) +
               "print /objects/Canvas~1Ghost/components/Ghost/fade\n"
               "print /objects/Canvas~1Ghost/components/Ghost/haveBest\n";
    };
    auto offRun = std::async(std::launch::async, [&] {
        return play("data-off", script("ghost-off.png"), "Level1", {}, true);
    });
    const auto on = play("data", script("ghost-over-car.png"), "Level1", {}, true);
    const auto off = offRun.get();
    if (on.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << on.err;
    ASSERT_EQ(on.exitCode, 0) << on.err;
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(printed(on.out, "/objects/Canvas~1Ghost/components/Ghost/haveBest"), true)
        << "the window did not take up the best run";
    EXPECT_LT(printed(on.out, "/objects/Canvas~1Ghost/components/Ghost/fade").get<double>(), 0.05);
    const render::Image a = picture("ghost-over-car.png"), b = picture("ghost-off.png");
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int differ = 0;
    for (std::size_t i = 0; i + 2 < a.rgba.size(); i += 4)
        if (std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                std::abs(a.rgba[i + 2] - b.rgba[i + 2]) >
            12)
            ++differ;
    EXPECT_LT(differ, 60) << "the ghost over the car was drawn";
}

}  // namespace
}  // namespace ts::testing
