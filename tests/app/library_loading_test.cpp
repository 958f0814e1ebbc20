// The window, graphics and sound libraries are opened only when a window or a sound device is
// wanted: a headless run or a tool command never maps them (their loading used to be most of
// the start-up time). Where Bullet and the C++ runtime are linked into the executable, a
// headless run maps no shared library but the C library's. Seen through the dynamic loader's
// own trace of every file it opens.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace ts::testing {
namespace {

struct LoadCase {
    const char* name;
    std::vector<std::string> args;  // after the executable and --data-dir
    std::vector<const char*> loaded;
    std::vector<const char*> notLoaded;
};

// The files the loader opened (LD_DEBUG=files), as its trace on stderr lists them.
ProcessResult runTraced(const std::vector<std::string>& args) {
    ::setenv("LD_DEBUG", "files", 1);
    ProcessResult r = runProcess(args);
    ::unsetenv("LD_DEBUG");
    return r;
}

bool opened(const std::string& trace, const char* file) {
    return trace.find(std::string("file=") + file) != std::string::npos;
}

TEST(LibraryLoading, OnlyAWindowOrASoundDeviceOpensTheirLibraries) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ts_libs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "one.txt").string();
    std::ofstream(script) << "frames 2\n";
    const std::vector<const char*> frontLibs = {"libSDL2", "libOpenGL", "libGLX", "libX11",
                                                "libopenal"};
#ifdef TS_STATIC_BULLET_AND_RUNTIME
    // Each shared library costs every start its mapping and symbol lookups.
    std::vector<const char*> headlessNot = frontLibs;
    for (const char* f : {"libBullet", "libLinearMath", "libstdc++", "libgcc_s"})
        headlessNot.push_back(f);
    const char* const headlessLoads = "libc.so";
#else
    const std::vector<const char*>& headlessNot = frontLibs;
    const char* const headlessLoads = "libBulletDynamics";
#endif
    const LoadCase cases[] = {
        {"headless play",
         {"play", "--headless", "--scene", "Level1", "--script", script, "--quiet"},
         {headlessLoads},
         headlessNot},
        {"drive", {"drive", "--gas", "1", "--seconds", "1"}, {headlessLoads}, headlessNot},
        // Sound wanted: OpenAL opens (and falls back to silence without a device), the
        // window's libraries still do not.
        {"drive with sound",
         {"drive", "--gas", "1", "--seconds", "0.1", "--audio"},
         {"libopenal"},
         {"libSDL2", "libOpenGL"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                                         (dir / "store").string(), "--assets",
                                         TS_SOURCE_DIR "/assets"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = runTraced(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        for (const char* f : c.loaded) EXPECT_TRUE(opened(r.err, f)) << f;
        for (const char* f : c.notLoaded) EXPECT_FALSE(opened(r.err, f)) << f;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ts::testing
