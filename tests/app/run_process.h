#pragma once
// Runs a program with an argument vector and collects its exit code and output.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace ts::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    bool timedOut = false;  // killed after the time given to runProcess
};

inline std::string slurp(const std::filesystem::path& p) {
    std::stringstream ss;
    ss << std::ifstream(p).rdbuf();
    return ss.str();
}

// Sanitizer builds: the GL driver and SDL's D-Bus client free their memory only after they
// are unloaded at exit, so the leak checker blames it on an unknown module. Not ours: runs
// that draw with GL (a window, or headless screenshots) pass this; the others keep the check.
inline const std::vector<std::string> kDrawsWithGl = {"LSAN_OPTIONS=detect_leaks=0"};

// A copy of the shipped assets in `dir`/assets with the first `from` in `file` replaced by
// `to` (a test failure when `file` has no `from`).
inline std::filesystem::path assetsWith(const std::filesystem::path& dir, const std::string& file,
                                        const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    const fs::path assets = dir / "assets";
    fs::remove_all(assets);
    fs::copy(TS_SOURCE_DIR "/assets", assets, fs::copy_options::recursive);
    std::string text = slurp(assets / file);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << file;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(assets / file, std::ios::binary | std::ios::trunc) << text;
    return assets;
}

// A fresh folder under the system's temporary one (`prefix` then six random characters), removed
// with all it holds when the test is done.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix) {
        std::string dir = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        path_ = ::mkdtemp(dir.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Runs `args` with this process's environment plus `extraEnv` ("NAME=value", replacing a
// variable of the same name). With a `timeout`, a run still going after it is killed
// (SIGKILL: a process blocked in open() ignores SIGTERM) and marked timedOut.
inline ProcessResult runProcess(const std::vector<std::string>& args,
                                const std::vector<std::string>& extraEnv = {},
                                std::chrono::seconds timeout = std::chrono::seconds(0)) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool replaced = false;
        for (const auto& x : extraEnv)
            replaced = replaced || v.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced) vars.push_back(v);
    }
    vars.insert(vars.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string dir = (std::filesystem::temp_directory_path() / "ts_proc_XXXXXX").string();
    ::mkdtemp(dir.data());
    const std::string outPath = dir + "/out", errPath = dir + "/err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ProcessResult r;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (timeout.count() > 0) {
            const auto until = std::chrono::steady_clock::now() + timeout;
            while (waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > until) {
                    ::kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    r.timedOut = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            waitpid(pid, &status, 0);
        }
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    std::filesystem::remove_all(dir);
    return r;
}

// The tour script at `path` with each `screenshot NAME` pointed into `dir` (a tour names its
// pictures against the current folder); `shots` gets the names, in order.
inline std::string scriptWithShotsIn(const std::filesystem::path& path,
                                     const std::filesystem::path& dir,
                                     std::vector<std::string>& shots) {
    std::ifstream in(path);
    std::string script, line;
    while (std::getline(in, line)) {
        if (line.rfind("screenshot ", 0) == 0) {
            std::istringstream words(line.substr(11));
            std::string name;
            words >> name;
            shots.push_back(name);
            line = "screenshot " + (dir / name).string();
        }
        script += line + "\n";
    }
    return script;
}

// An engine that passes Level6, set in the data folder `data` as the player's upgrades would
// leave it (Car1 on it also crosses Level1's line about 15 s after the first touch, not 21 s).
inline void upgradedEngine(const std::filesystem::path& data) {
    std::filesystem::create_directories(data);
    for (const auto& [key, kind, value] :
         {std::tuple{"enginefirst", "--int", "1"}, {"engineTorque", "--float", "3000"}})
        ASSERT_EQ(runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir", data.string(),
                              "store", "set", key, kind, value})
                      .exitCode,
                  0)
            << key;
}

// Runs `args`; a windowed run under xvfb-run -a draws with GL and is tried again when its X
// server lost the race for a display number to another test's starting at the same moment
// (xvfb-run then fails, or the game finds no display: exit 3), after a pause that differs
// between tests.
inline ProcessResult runMaybeWindowed(const std::vector<std::string>& args, bool windowed) {
    const std::vector<std::string> env = windowed ? kDrawsWithGl : std::vector<std::string>{};
    ProcessResult r = runProcess(args, env);
    for (int tries = 1; windowed && tries < 4; ++tries) {
        const bool lostRace =
            r.exitCode == 3 ||
            (r.exitCode != 0 && r.err.find("xvfb-run: error") != std::string::npos);
        if (!lostRace) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * tries + getpid() % 300));
        r = runProcess(args, env);
    }
    return r;
}

}  // namespace ts::testing
