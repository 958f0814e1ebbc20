#pragma once
// Starting the `trapspeed` executable from a benchmark, to time its whole process from outside:
// the dynamic loader, the kernel's mapping and page faults and the exit included.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ts::bench {

// A folder for the runs' progress stores and scripts, removed at exit.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string d = (std::filesystem::temp_directory_path() / "ts_bench_XXXXXX").string();
        if (::mkdtemp(d.data())) dir = d;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// Runs `args` (the program first) with its standard output into `out` (/dev/null unless
// given) and its errors into /dev/null, and waits for it: its exit code, or -1.
inline int runProcess(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#ifdef TS_TRAPSPEED
// `trapspeed --data-dir DATA --assets <the source's assets> play --headless --quiet MORE...`.
inline std::vector<std::string> headlessPlay(const std::filesystem::path& data,
                                             std::vector<std::string> more) {
    std::vector<std::string> args = {
        TS_TRAPSPEED, "--data-dir", data.string(), "--assets", TS_SOURCE_DIR "/assets",
        "play",       "--headless", "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}
#endif

}  // namespace ts::bench
