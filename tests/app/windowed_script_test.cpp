// `trapspeed play --script` in a real window (under a private Xvfb server), and the
// `screenshot` command headless and windowed. Every wait here is bounded: a hung child is
// killed with its process group and the case fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/image.h"
#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr auto kRunLimit = std::chrono::seconds(120);  // generous: a loaded machine is slow

// The environment of this process without any display, with `extra` ("NAME=value")
// in place of the variables it names.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    auto replaced = [&](const std::string& kv) {
        for (const auto& x : extra)
            if (kv.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        if (kv.rfind("DISPLAY=", 0) == 0 || kv.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        if (!replaced(kv)) env.push_back(kv);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> cStrings(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Waits at most until `deadline` for `pid`; returns its wait status, or nothing (then the
// child is still running).
std::optional<int> waitUntil(pid_t pid, Clock::time_point deadline) {
    while (true) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) return -1;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct BoundedResult : ProcessResult {
    bool timedOut = false;
    std::chrono::duration<double> elapsed{};
};

// Runs `args` in `cwd` with `env`, in a process group of its own that is killed when it
// runs past kRunLimit.
BoundedResult runBounded(std::vector<std::string> args, std::vector<std::string> env,
                         const fs::path& cwd) {
    const fs::path out = cwd / "stdout.txt", err = cwd / "stderr.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    auto argv = cStrings(args);
    auto envp = cStrings(env);
    BoundedResult r;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data()) == 0) {
        std::optional<int> status = waitUntil(pid, start + kRunLimit);
        if (!status) {
            r.timedOut = true;
            kill(-pid, SIGKILL);
            status = waitUntil(pid, Clock::now() + std::chrono::seconds(5));
        }
        if (status)
            r.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }
    r.elapsed = Clock::now() - start;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// A private X server for the windowed runs: Xvfb picks a free display number and reports
// it on a pipe. Stopped (by its pid) when the suite ends.
class XServer {
  public:
    // Empty when the server runs; otherwise why it could not be started.
    std::string start(const fs::path& logDir) {
        int fds[2];
        if (pipe(fds) != 0) return std::string("pipe: ") + std::strerror(errno);
        const fs::path log = logDir / "xvfb.log";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_APPEND, 0600);
        // -noreset: an X server resets when its last client leaves and refuses clients
        // while it does, which would fail the next run of the same case.
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset"};
        args.insert(args.end(), {"-nolisten", "tcp", "-screen", "0", "1280x720x24"});
        auto argv = cStrings(args);
        std::vector<std::string> env = environmentWith({});
        auto envp = cStrings(env);
        const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = 0;
            return std::string("cannot run Xvfb: ") + std::strerror(rc);
        }
        // The display number, then a newline, once the server accepts clients.
        std::string number;
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // the server exited
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            stop();
            return "Xvfb did not report a display within 15 s: " + slurp(log);
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        return {};
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!waitUntil(pid_, Clock::now() + std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            waitUntil(pid_, Clock::now() + std::chrono::seconds(5));
        }
        pid_ = 0;
    }
    ~XServer() { stop(); }

    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

// Two buttons that overlap, for the hit test: "Over" is drawn on top of "Under" and hides
// the probe when clicked. (The other cases play assets/Scenes/EngineTest.json: a "ready"
// text, START tagged "StartBut" at the bottom centre, BREAK, NEXT and a grey LOCKED.)
constexpr const char* kCoverScene = R"({"objects": [
  {"name": "Probe", "components": [{"type": "EngineProbe", "recordFrames": 1}]},
  {"name": "Canvas", "children": [
    {"name": "Under", "components": [
      {"type": "UiRect", "anchor": [0.5, 0.5], "size": [400, 200]},
      {"type": "Button", "label": "UNDER"}]},
    {"name": "Over", "components": [
      {"type": "UiRect", "anchor": [0.5, 0.5], "size": [600, 300]},
      {"type": "Button", "label": "OVER", "color": [0.9, 0.3, 0.1, 1],
       "onClick": [{"target": "Probe", "op": "Hide"}]}]}]}]})";

class ScriptRuns : public ::testing::Test {
  protected:
    ScriptRuns() {
        std::string dir = (fs::temp_directory_path() / "ts_window_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        const fs::path assets = dir_ / "assets";
        fs::create_directories(assets / "Scenes");
        std::ofstream(assets / "scenes.json") << R"({"scenes": ["Cover"]})";
        std::ofstream(assets / "Scenes/Cover.json") << kCoverScene;
    }
    ~ScriptRuns() override { fs::remove_all(dir_); }

    // Plays `script` from the test's folder (relative screenshot paths land there).
    BoundedResult play(const std::string& script, const std::string& scene, bool windowed,
                       std::vector<std::string> extra = {},
                       const std::string& assets = TS_SOURCE_DIR "/assets") {
        std::ofstream(dir_ / "script.txt") << script;
        std::vector<std::string> args = {TS_BINARY_DIR "/src/app/trapspeed"};
        args.insert(args.end(), {"--data-dir", (dir_ / "data").string(), "--assets", assets});
        args.insert(args.end(), {"--seed", "1", "play", "--quiet", "--mute", "--scene", scene});
        args.insert(args.end(), {"--width", "640", "--height", "360", "--script", "script.txt"});
        if (!windowed) args.push_back("--headless");
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> vars;
        if (windowed) vars.push_back("DISPLAY=" + display_);
        // Sanitizer builds: the GL driver and SDL's D-Bus client free their memory only
        // after they are unloaded at exit, so the leak checker blames them on an unknown
        // module. Not ours; runs that never open GL keep the check.
        if (drawsWithGl_) vars.push_back("LSAN_OPTIONS=detect_leaks=0");
        vars.insert(vars.end(), extraEnv_.begin(), extraEnv_.end());
        auto env = environmentWith(vars);
        return runBounded(args, env, dir_);
    }
    std::string coverAssets() const { return (dir_ / "assets").string(); }

    // Distinct colours, a cheap measure of "not blank".
    static std::size_t colours(const render::Image& img) {
        std::set<std::uint32_t> seen;
        for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
            seen.insert(static_cast<std::uint32_t>(img.rgba[i]) << 16 |
                        static_cast<std::uint32_t>(img.rgba[i + 1]) << 8 | img.rgba[i + 2]);
        return seen.size();
    }
    static double differingShare(const render::Image& a, const render::Image& b) {
        if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.rgba.size(); i += 4)
            n += std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0;
        return static_cast<double>(n) / static_cast<double>(a.rgba.size() / 4);
    }

    fs::path dir_;
    std::string display_;                // windowed runs: the X display they open their window on
    bool drawsWithGl_ = false;           // the runs open a GL context (windowed, or screenshots)
    std::vector<std::string> extraEnv_;  // more "NAME=value" for the runs
};

// Windowed runs, each on an X server of its own (ctest runs every case in a process of
// its own anyway).
class WindowRuns : public ScriptRuns {
  protected:
    void SetUp() override {
        if (const std::string whyNot = server_.start(dir_); !whyNot.empty())
            GTEST_SKIP() << "no X display server could be started, so no window: " << whyNot;
        display_ = server_.display();
        drawsWithGl_ = true;
    }

    XServer server_;
};

TEST_F(WindowRuns, TheWindowTakesTwoDifferentScreenshotsOfTheScene) {
    fs::create_directories(dir_ / "shots");
    const auto r = play(R"(frames 2
screenshot first.png
click StartBut
expect /objects/Canvas~1Countdown/text "3"
key down up
pointer down
frames 1
expect /objects/Probe/components/EngineProbe/upHeld true
expect /objects/Probe/components/EngineProbe/pointerHeld true
pointer up
key down f3
frames 2
screenshot shots/second.png
)",
                        "EngineTest", true);
    ASSERT_FALSE(r.timedOut) << "killed after " << kRunLimit.count() << " s";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const render::Image first = render::readPng((dir_ / "first.png").string());
    const render::Image second = render::readPng((dir_ / "shots/second.png").string());
    ASSERT_EQ(first.width, 640) << "first.png missing or of another size";
    ASSERT_EQ(first.height, 360);
    ASSERT_EQ(second.width, 640) << "shots/second.png missing or of another size";
    ASSERT_EQ(second.height, 360);
    EXPECT_GT(colours(first), 100u) << "first.png is blank";
    EXPECT_GT(colours(second), 100u) << "second.png is blank";
    EXPECT_GT(differingShare(first, second), 0.05);
    // START's blue face, low on its left (clear of the label): the UI is in the picture.
    const glm::vec3 start = first.mean(262, 296, 276, 304);
    EXPECT_GT(start.b, start.r + 0.3f) << "no blue START button at the bottom centre";
    // F3 went through the window's key path: the telemetry overlay darkens the top left.
    const glm::vec3 before = first.mean(30, 60, 200, 100), after = second.mean(30, 60, 200, 100);
    EXPECT_LT(after.r + after.g + after.b, 0.6f * (before.r + before.g + before.b));
}

TEST_F(WindowRuns, TheDocumentedScreensTourWritesEveryPicture) {
    const std::string tour = slurp(TS_SOURCE_DIR "/assets/Scripts/screens.txt");
    std::vector<std::string> names;
    std::istringstream lines(tour);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string cmd, name;
        if (words >> cmd >> name && cmd == "screenshot") names.push_back(name);
    }
    ASSERT_GE(names.size(), 5u) << "the tour photographs every screen there is";
    const auto r = play(tour, "TestDrive", true);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& n : names) {
        const render::Image img = render::readPng((dir_ / n).string());
        EXPECT_EQ(img.width, 640) << n << " missing or of another size";
        EXPECT_GT(colours(img), 100u) << n << " is blank";
    }
}

TEST_F(WindowRuns, HeadlessAndWindowedPicturesOfTheSameMomentAgree) {
    // The same renderer and UI draw both; only the GL context differs, so drivers may
    // round a little differently, but the scene must not.
    const std::string script = "axis Vertical 1\nwait 1\nscreenshot moment.png\n";
    auto r = play(script, "TestDrive", false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (r.err.find("NOT written") != std::string::npos)
        GTEST_SKIP() << "no offscreen GL context for the headless picture: " << r.err;
    fs::rename(dir_ / "moment.png", dir_ / "headless.png");
    r = play(script, "TestDrive", true);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const render::Image headless = render::readPng((dir_ / "headless.png").string());
    const render::Image windowed = render::readPng((dir_ / "moment.png").string());
    ASSERT_EQ(headless.width, windowed.width);
    ASSERT_EQ(headless.height, windowed.height);
    std::size_t off = 0;
    for (std::size_t i = 0; i < headless.rgba.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(headless.rgba[i + k] - windowed.rgba[i + k]) > 8) {
                ++off;
                break;
            }
    EXPECT_LT(static_cast<double>(off) / static_cast<double>(headless.rgba.size() / 4), 0.01);
}

TEST_F(WindowRuns, AWindowClickPressesTheButtonDrawnWhereItClicks) {
    // Headless, a click runs the named button's actions whatever covers it ...
    auto r = play("frames 1\nclick Under\n", "Cover", false, {}, coverAssets());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // ... in the window the press lands where "Under" is drawn, and "Over" is on top.
    r = play("frames 1\nclick Under\n", "Cover", true, {}, coverAssets());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("script.txt:2: click: the press at (320, 180), where "
                                 "\"Canvas/Under\" is drawn, pressed \"Canvas/Over\" instead"));
    r = play("frames 1\nclick Over\nexpect /objects/Probe/shown false\n", "Cover", true, {},
             coverAssets());
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The level's menus in the window: every press lands on the button it names, so no panel's
// buttons sit under another drawn object, and each panel opens and closes from where it is drawn.
TEST_F(WindowRuns, EveryLevelMenuOpensAndClosesWhereItIsDrawn) {
    std::string script = "frames 2\n";
    for (const char* panel : {"Garage", "Levels", "Settings", "Links"}) {
        // The opening buttons are tagged "Open" + the panel's name.
        script += std::string("click Open") + panel + "\nexpect /objects/Canvas~1" + panel +
                  "/shown true\n";
        if (panel == std::string("Garage"))
            script +=
                "click Canvas/Garage/Next2\nwait 0.2\nclick Canvas/Garage/Back1\nwait 0.2\n"
                "click Canvas/Garage/Tune\nclick Canvas/Tuning/Close\n";
        if (panel == std::string("Levels"))
            script += "click Canvas/Levels/Next2\nclick Canvas/Levels/Back1\n";
        if (panel == std::string("Settings"))
            script += "click Canvas/Settings/AudioOFF\nclick Canvas/Settings/AudioON\n";
        script += std::string("click Canvas/") + panel + "/Close\nexpect /objects/Canvas~1" +
                  panel + "/shown false\n";
    }
    const auto r = play(script, "Level1", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(WindowRuns, RealtimePacesFramesToTheWallClock) {
    const auto r = play("wait 1\nexpect /frame 50\n", "EngineTest", true, {"--realtime"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 50 frames of 20 ms cannot take less than a second when paced.
    EXPECT_GE(r.elapsed.count(), 0.95);
}

TEST_F(WindowRuns, WindowKeysMustBeKeyboardKeys) {
    const auto r = play("key down warp\n", "EngineTest", true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("script.txt:1: key: no keyboard key is called \"warp\""));
}

// Esc and the wheel decide the same in the window (device events) and headless (the same
// decisions on the engine): each script runs both ways.
class DeskRuns : public WindowRuns, public ::testing::WithParamInterface<bool> {
  protected:
    BoundedResult playBoth(const std::string& script, const std::string& scene) {
        return play(script, scene, GetParam());
    }
};

TEST_P(DeskRuns, EscClosesTheTopmostPanelThenAsksBeforeQuitting) {
    const auto r = playBoth(R"(frames 2
click OpenGarage
click Canvas/Garage/Tune
key down escape
key up escape
expect /objects/Canvas~1Tuning/shown false
expect /objects/Canvas~1Garage/shown true
key down escape
key up escape
expect /objects/Canvas~1Garage/shown false
expect /objects/Canvas~1Pre-run/shown true
expect /window/quitConfirm false
key down escape
key up escape
expect /window/quitConfirm true
key down escape
key up escape
expect /window/quitConfirm false
frames 2
expect /objects/Canvas~1Pre-run/shown true
)",
                            "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(DeskRuns, TheWheelTurnsTheShowroomAndTheLevelSelector) {
    const auto r = playBoth(R"(frames 2
click OpenGarage
wheel down
wait 0.2                                  # a showroom page turns 0.1 s after the press
expect /objects/Canvas~1Garage~1Car2/shown true
expect /objects/Canvas~1Garage~1Car1/shown false
wheel up
wait 0.2
expect /objects/Canvas~1Garage~1Car1/shown true
wheel up                                  # no page before the first: nothing to press
wait 0.2
expect /objects/Canvas~1Garage~1Car1/shown true
click Canvas/Garage/Close
click OpenLevels
wheel down 2
expect /objects/Canvas~1Levels~1LevelImg3/shown true
wheel up
expect /objects/Canvas~1Levels~1LevelImg2/shown true
)",
                            "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(DeskRuns, YesOnTheQuitConfirmStopsTheRunWithItsProgressSaved) {
    // "rate" counts the scene start once it has lasted half a second.
    auto r = playBoth(R"(wait 1
expect /store/rate 1
key down escape
key up escape
key down return
frames 1
expect /frame 0                           # never reached: the run stopped after the frame
)",
                      "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    // The saved store is there for the next run (headless reads the same data folder).
    r = play("expect /store/rate 1\n", "Level1", false);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(DeskRuns, EscClosesTheRatingPromptAsLaterDoesAndAnOpenVideoAsItsClose) {
    // The fifth counted start opens the rating prompt over the level.
    const auto set = runBounded({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                                 (dir_ / "data").string(), "store", "set", "--int", "rate", "4"},
                                environmentWith({}), dir_);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    auto r = playBoth(R"(frames 2
expect /objects/Canvas~1RatePanel/shown true
expect /objects/Canvas~1Pre-run~1MenuBar/shown false
key down escape
key up escape
expect /objects/Canvas~1RatePanel/shown false
expect /objects/Canvas~1Pre-run~1MenuBar/shown true
expect /window/quitConfirm false
)",
                      "Level1");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // A video covers everything: Esc ends it skipped, as its Close does, and asks nothing.
    r = playBoth(R"(ads length 5
frames 1
click EngineFreeButton
frames 1
expect /ads/open/placement "RewardEngineFree"
key down escape
key up escape
frames 1
expect /ads/open null
expect /ads/requests/0/result "skipped"
expect /window/quitConfirm false
)",
                 "AdsTest");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(WindowAndHeadless, DeskRuns, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "window" : "headless"; });

TEST_F(WindowRuns, TheQuitConfirmIsDrawnOverTheGameAndTakesItsPresses) {
    fs::create_directories(dir_ / "shots");
    const auto r = play(R"(frames 2
screenshot shots/before.png
key down escape
key up escape
frames 1
screenshot shots/asking.png
click StartBut
)",
                        "EngineTest", true);
    ASSERT_FALSE(r.timedOut);
    // START is drawn but the confirm takes the press: the click reports it pressed nothing.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:7: click: the press at"));
    EXPECT_THAT(r.err, HasSubstr("pressed no button"));
    const render::Image before = render::readPng((dir_ / "shots/before.png").string());
    const render::Image asking = render::readPng((dir_ / "shots/asking.png").string());
    ASSERT_EQ(asking.width, 640);
    // Inside the confirm's panel (760 × 380 reference pixels in the middle, a third of that
    // here), left of its title: the dark panel over the sky.
    const glm::vec3 panel = asking.mean(205, 130, 220, 140);
    const glm::vec3 sky = before.mean(205, 130, 220, 140);
    EXPECT_LT(panel.r + panel.g + panel.b, 0.45f);
    EXPECT_GT(sky.r + sky.g + sky.b, panel.r + panel.g + panel.b + 0.5f);
}

TEST_F(WindowRuns, AfterAResizeOrFullScreenClicksStillLandOnTheirButtons) {
    fs::create_directories(dir_ / "shots");
    // Grown, then clicked at once: the garage's opener is now drawn below the old window's
    // bottom edge, and the very next frame's hit test must find it there.
    const auto r = play(R"(frames 2
window 1280 720
click OpenGarage
expect /window/size [1280, 720]
expect /objects/Canvas~1Garage/shown true
window 960 540
frames 1
expect /window/size [960, 540]
click Canvas/Garage/Tune
click Canvas/Tuning/Close
screenshot shots/resized.png
key down f11
key up f11
frames 2
expect /window/fullscreen true
expect /window/size [1280, 720]
click Canvas/Garage/Close
expect /objects/Canvas~1Garage/shown false
key down left alt
key down return
key up return
key up left alt
frames 2
expect /window/fullscreen false
expect /window/quitConfirm false
click OpenLevels
expect /objects/Canvas~1Levels/shown true
)",
                        "Level1", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const render::Image shot = render::readPng((dir_ / "shots/resized.png").string());
    EXPECT_EQ(shot.width, 960) << "the kept frame follows the window's size";
    EXPECT_EQ(shot.height, 540);
}

TEST_F(WindowRuns, AGamepadPluggedInWhileRunningHoldsMovesTheFocusAndPresses) {
    fs::create_directories(dir_ / "shots");
    auto r = play(R"(frames 2
screenshot shots/unfocused.png
expect /window/pads 0
pad connect
frames 1
expect /window/pads 1
pad button a down                         # no focus: A holds, as the pointer
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld true
pad button a up
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld false
pad axis righttrigger 1
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld true
pad axis righttrigger 0
frames 1
expect /objects/Probe/components/EngineProbe/pointerHeld false
pad axis lefty 1                          # the stick down from the middle: START
frames 1
expect /window/focus "Canvas/StartButton"
screenshot shots/focused.png
pad axis lefty 0
pad button a down                         # with a focus A presses instead of holding
pad button a up
frames 1
expect /objects/Canvas~1Countdown/text "3"
expect /objects/Probe/components/EngineProbe/pointerHeld false
pad disconnect
frames 1
expect /window/pads 0
)",
                  "EngineTest", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The focus shows: a yellow ring just outside START's face (x 250 … 390, y 265 … 311 at
    // this size), along its left edge.
    auto yellowLeftOfStart = [&](const char* name) {
        const render::Image img = render::readPng((dir_ / "shots" / name).string());
        int n = 0;
        for (int y = 275; y < 300 && img.width == 640; ++y)
            for (int x = 240; x < 250; ++x) {
                const glm::vec3 p = img.pixel(x, y);
                n += p.r > 0.8f && p.g > 0.6f && p.b < 0.4f;
            }
        return n;
    };
    EXPECT_GT(yellowLeftOfStart("focused.png"), 20);
    EXPECT_EQ(yellowLeftOfStart("unfocused.png"), 0);

    // A pad is picked up from its "added" event, in the next frame, as a real one: a press
    // before that is refused rather than lost.
    r = play("pad connect\npad button a down\n", "EngineTest", true);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:2: pad: the window has not picked the pad up yet"));

    // In the level: the d-pad walks to the garage's arrow, A turns the page, and the next
    // page's arrow, where the last one stood, keeps the focus; B closes the garage.
    r = play(R"(frames 2
pad connect
click OpenGarage
pad button dpright down
pad button dpright up
frames 1
expect /window/focus "Canvas/Garage/Next2"
pad button a down
pad button a up
wait 0.2
expect /objects/Canvas~1Garage~1Car2/shown true
expect /window/focus "Canvas/Garage/Next3"
pad button b down
pad button b up
frames 1
expect /objects/Canvas~1Garage/shown false
expect /window/focus null
)",
             "Level1", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

struct BadDesk {
    const char* name;
    const char* script;
    const char* message;
};

class BadDeskCommandTest : public ScriptRuns, public ::testing::WithParamInterface<BadDesk> {};

TEST_P(BadDeskCommandTest, IsAScriptErrorNamingTheLine) {
    const auto r = play(GetParam().script, "EngineTest", false);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDeskCommandTest,
    ::testing::Values(BadDesk{"wheelSideways", "wheel left\n",
                              "script.txt:1: usage: wheel up|down [NOTCHES (up to 100)]"},
                      BadDesk{"padBeforeConnect", "pad button a down\n",
                              "script.txt:1: pad: no pad is plugged in (pad connect)"},
                      BadDesk{"padTwice", "pad connect\npad connect\n",
                              "script.txt:2: pad: a pad is plugged in already"},
                      BadDesk{"unknownButton", "pad connect\npad button jump down\n",
                              "script.txt:2: pad: no pad button is called \"jump\""},
                      BadDesk{"triggerBelowRest", "pad connect\npad axis righttrigger -1\n",
                              "script.txt:2: pad: pad axis values are 0 … 1"},
                      BadDesk{"tinyWindow", "window 10 10\n",
                              "script.txt:1: window: expected a size from 64 to 16384 points"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptRuns, HeadlessScreenshotRendersOffscreenOrSaysWhyNot) {
    drawsWithGl_ = true;
    const auto r = play("frames 2\nscreenshot shot.png\nexpect /frame 2\n", "EngineTest", false);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const render::Image img = render::readPng((dir_ / "shot.png").string());
    if (r.err.find("NOT written") != std::string::npos) {
        EXPECT_THAT(r.err, HasSubstr("script.txt:2: screenshot: shot.png NOT written: no "
                                     "OpenGL context for offscreen rendering"));
        EXPECT_EQ(img.width, 0) << "said not written, but a picture is there";
        GTEST_SKIP() << "no GL context here: " << r.err;
    }
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    EXPECT_GT(colours(img), 100u);
    const glm::vec3 start = img.mean(262, 296, 276, 304);
    EXPECT_GT(start.b, start.r + 0.3f) << "the UI is drawn offscreen too";
}

TEST_F(ScriptRuns, WithoutAGlContextHeadlessShotsSaySoAndWindowedRunsExit3) {
    drawsWithGl_ = true;
    // SDL's dummy video driver has no OpenGL, as on a server without Mesa.
    extraEnv_ = {"SDL_VIDEODRIVER=dummy"};
    auto r = play("frames 1\nscreenshot shot.png\nexpect /frame 2\n", "EngineTest", false);
    ASSERT_FALSE(r.timedOut);
    EXPECT_THAT(r.err, HasSubstr("script.txt:2: screenshot: shot.png NOT written: no OpenGL "
                                 "context for offscreen rendering"));
    EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
    // The run went on to the next line, whose expectation fails.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:3: expect /frame: expected 2, got 1"));

    // A display is said to be there (the dummy driver answers for it) but gives no GL.
    display_ = ":99";
    r = play("frames 1\n", "EngineTest", true);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_THAT(r.err, HasSubstr("trapspeed: cannot"));
}

struct BadShot {
    const char* name;
    const char* script;
    const char* message;
};

class BadScreenshotTest : public ScriptRuns, public ::testing::WithParamInterface<BadShot> {};

TEST_P(BadScreenshotTest, IsAScriptErrorNamingTheLine) {
    const auto r = play(GetParam().script, "EngineTest", false);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(e.path().extension(), ".png") << "wrote " << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScreenshotTest,
    ::testing::Values(BadShot{"noFile", "screenshot\n", "script.txt:1: usage: screenshot FILE.png"},
                      BadShot{"notAPicture", "frames 1\nscreenshot script.txt\n",
                              "script.txt:2: screenshot: \"script.txt\" is not a .png file name"},
                      BadShot{"noSuchFolder", "screenshot nowhere/shot.png\n",
                              "screenshot: no folder \"nowhere\" to write into"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts::testing
