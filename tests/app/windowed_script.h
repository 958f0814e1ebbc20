#pragma once
// `trapspeed play --script` in a real window for the tests: a private Xvfb server, runs bounded
// in time (a hung child is killed with its process group and the case fails), and the fixtures
// that play a script headless or in the window.
#include <fcntl.h>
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
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "render/image.h"
#include "run_process.h"

namespace ts::testing {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline constexpr auto kRunLimit = std::chrono::seconds(120);  // generous: a loaded machine is slow

// The environment of this process without any display, with `extra` ("NAME=value")
// in place of the variables it names.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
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

inline std::vector<char*> cStrings(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Waits at most until `deadline` for `pid`; returns its wait status, or nothing (then the
// child is still running).
inline std::optional<int> waitUntil(pid_t pid, Clock::time_point deadline) {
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
inline BoundedResult runBounded(std::vector<std::string> args, std::vector<std::string> env,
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
inline constexpr const char* kCoverScene = R"({"objects": [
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

}  // namespace ts::testing
