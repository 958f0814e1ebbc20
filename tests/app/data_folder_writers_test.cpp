// One writer per data folder. While a game runs, `store set` and `store reset` refuse with one
// line and a second game runs without saving, saying so; nothing the first game keeps changes,
// whatever path names the folder. A lock whose holder died is no lock, and programs a game
// starts do not hold it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "platform/store/data_folder_lock.h"
#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"
#include "printed_values.h"
#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr const char* kBinary = TS_BINARY_DIR "/src/app/trapspeed";
constexpr const char* kAssets = TS_SOURCE_DIR "/assets";

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class OneWriter : public ::testing::Test {
  protected:
    OneWriter() {
        std::string dir = (fs::temp_directory_path() / "ts_writers_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        data_ = dir_ / "data";
    }
    ~OneWriter() override { fs::remove_all(dir_); }

    ProcessResult trapspeed(const fs::path& dataDir, std::vector<std::string> args) {
        args.insert(args.begin(), {kBinary, "--data-dir", dataDir.string(), "--assets", kAssets});
        return runProcess(args);
    }

    app::GameContext game() {
        app::AppOptions options;
        options.dataDir = data_.string();
        options.assetsDir = kAssets;
        options.seed = 1;
        app::GameContext g = app::makeGame(options);
        g.engine->log().setEchoToStderr(false);
        return g;
    }

    fs::path dir_, data_;
};

TEST_F(OneWriter, WhileAGameRunsToolsThatWriteRefuseAndASecondGameSavesNothing) {
    fs::create_directories(data_);
    fs::create_directory_symlink(data_, dir_ / "link");
    {
        app::GameContext first = game();
        ASSERT_FALSE(first.readOnly) << first.lock.problem();
        first.store->setInt("EngineLevel", 60);
        first.store->setInt("enginefirst", 1);
        first.store->setInt("Cash", 1234);
        first.store->flush();

        // The same folder by its path, through a link, and spelt another way.
        const std::string holder = "another trapspeed (process " + std::to_string(::getpid()) + ")";
        for (const fs::path& folder : {data_, dir_ / "link", data_ / "."}) {
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"store", "set", "Cash", "5", "--int"},
                  std::vector<std::string>{"store", "reset", "--yes"}}) {
                const auto r = trapspeed(folder, args);
                EXPECT_EQ(r.exitCode, 1) << folder << " " << args[1] << ": " << r.err;
                EXPECT_THAT(r.err, HasSubstr(holder + " is using the data folder")) << folder;
                EXPECT_THAT(r.err, HasSubstr("nothing was saved")) << folder;
                EXPECT_EQ(countOf(r.err, "\n"), 1u) << "one line: " << r.err;
            }
        }
        // Reading needs no writer's lock; the tool says the game may be ahead of the file.
        const auto get = trapspeed(data_, {"store", "get", "Cash"});
        EXPECT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, "1234\n");
        EXPECT_THAT(get.err, HasSubstr("may not have saved its latest changes"));

        // A second game plays, says once that it saves nothing, and saves nothing: neither the
        // rating counter its scene start counts nor the ghost switch it turns off.
        std::ofstream(dir_ / "second.txt")
            << "wait 1\nclick OpenSettings\nclick Canvas/Settings/GhostOFF\nframes 1\n"
               "print /store/rate\n";
        const auto second =
            trapspeed(dir_ / "link", {"play", "--headless", "--ghost", "--quiet", "--scene",
                                      "Level1", "--script", (dir_ / "second.txt").string()});
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(countOf(second.err, holder + " is using the data folder"), 1u) << second.err;
        EXPECT_THAT(second.err, HasSubstr("this run starts from the saved progress and saves "
                                          "nothing"));
        EXPECT_EQ(printedValues(second.out).at("/store/rate"), 1) << "the run itself went on";

        // The first game goes on saving.
        first.store->setInt("Cash", 1300);
    }
    SqliteProgressStore after(data_ / "progress.db");
    EXPECT_EQ(after.getInt("EngineLevel", 0), 60);
    EXPECT_EQ(after.getInt("enginefirst", 0), 1);
    EXPECT_EQ(after.getInt("Cash", 0), 1300);
    EXPECT_FALSE(after.has("rate")) << "the second game saved its progress";
    EXPECT_FALSE(fs::exists(data_ / "settings.txt")) << "the second game saved its switch";

    // Once the game has gone, the tools write again.
    const auto set = trapspeed(data_, {"store", "set", "Cash", "5", "--int"});
    EXPECT_EQ(set.exitCode, 0) << set.err;
}

TEST_F(OneWriter, ALockWhoseHolderDiedIsNoLockAndProgramsAGameStartsHoldNone) {
    // A holder killed outright: the lock file stays, the lock does not.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const auto lock = DataFolderLock::take(data_, DataFolderLock::Kind::Game);
        if (!lock.held()) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not get the lock";
    EXPECT_TRUE(fs::exists(data_ / DataFolderLock::kFileName));
    const auto afterCrash = trapspeed(data_, {"store", "set", "Cash", "7", "--int"});
    EXPECT_EQ(afterCrash.exitCode, 0) << afterCrash.err;

    // A program started while a game runs (a browser) outlives it without keeping the folder.
    pid_t child = 0;
    {
        app::GameContext g = game();
        ASSERT_TRUE(g.lock.held()) << g.lock.problem();
        const char* argv[] = {"/bin/sleep", "30", nullptr};
        ASSERT_EQ(
            ::posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    const auto afterGame = trapspeed(data_, {"store", "set", "Cash", "8", "--int"});
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    EXPECT_EQ(afterGame.exitCode, 0) << afterGame.err;
    EXPECT_EQ(trapspeed(data_, {"store", "get", "Cash"}).out, "8\n");
}

}  // namespace
}  // namespace ts::testing
