// `trapspeed play --watch`: a headless run whose script arrives line by line through a pipe, so
// the test edits a car file of a scratch copy of the assets between two commands and sees what
// the run makes of it after F5.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "run_process.h"

namespace ts::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kMaxSpeed = "/objects/Car1/components/VTX_CarControllerV3/maxspeed";
const std::string kF5 = "key down f5\nkey up f5\nframes 2\n";

// A headless run of Level1 reading its script from its standard input.
class PipedRun {
  public:
    PipedRun(const fs::path& dir, const fs::path& assets, bool watch) {
        std::vector<std::string> args{TS_BINARY_DIR "/src/app/trapspeed",
                                      "--data-dir",
                                      (dir / "data").string(),
                                      "--assets",
                                      assets.string(),
                                      "--seed",
                                      "1",
                                      "play",
                                      "--headless",
                                      "--quiet",
                                      "--scene",
                                      "Level1",
                                      "--script",
                                      "/dev/stdin"};
        if (watch) args.push_back("--watch");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        errPath_ = dir / "stderr.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        toRun_ = in[1];
        fromRun_ = out[0];
    }
    ~PipedRun() {
        if (pid_ > 0 && exitCode_ < 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (toRun_ >= 0) ::close(toRun_);
        if (fromRun_ >= 0) ::close(fromRun_);
    }
    bool started() const { return pid_ > 0; }

    // Sends script lines and returns the next line the run prints (empty after 60 s of silence
    // or once the run has ended).
    std::string ask(const std::string& lines) {
        if (::write(toRun_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
            return "";
        std::string line;
        for (char c = 0;;) {
            pollfd p{fromRun_, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0 || ::read(fromRun_, &c, 1) != 1) return "";
            if (c == '\n') return line;
            line += c;
        }
    }
    // Ends the script and waits for the run's exit code.
    int finish() {
        ::close(toRun_);
        toRun_ = -1;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode_;
    }
    std::string err() const { return slurp(errPath_); }

  private:
    pid_t pid_ = -1;
    int toRun_ = -1, fromRun_ = -1;
    int exitCode_ = -1;
    fs::path errPath_;
};

class LiveReloadScriptTest : public ::testing::Test {
  protected:
    LiveReloadScriptTest() {
        std::string dir = (fs::temp_directory_path() / "ts_reload_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        assets_ = dir_ / "assets";
        fs::copy(TS_SOURCE_DIR "/assets", assets_, fs::copy_options::recursive);
        car_ = slurp(assets_ / "Cars/Car1.json");
    }
    ~LiveReloadScriptTest() override { fs::remove_all(dir_); }

    // Car1's file with its first `from` replaced by `to`, saved as an editor would.
    void editCar(const std::string& from, const std::string& to) {
        const auto at = car_.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        car_.replace(at, from.size(), to);
        std::ofstream(assets_ / "Cars/Car1.json.part", std::ios::binary) << car_;
        fs::rename(assets_ / "Cars/Car1.json.part", assets_ / "Cars/Car1.json");
    }
    // The line of the car file holding `text` (1-based).
    int lineOf(const std::string& text) const {
        const auto at = car_.find(text);
        return 1 + static_cast<int>(std::count(car_.begin(), car_.begin() + at, '\n'));
    }

    fs::path dir_, assets_;
    std::string car_;
};

TEST_F(LiveReloadScriptTest, AnEditedCarShowsAfterF5AndABrokenOneKeepsItsLastGoodVersion) {
    PipedRun run(dir_, assets_, true);
    ASSERT_TRUE(run.started());
    const std::string print = "print " + std::string(kMaxSpeed) + "\n";
    EXPECT_EQ(run.ask("frames 2\n" + print), std::string(kMaxSpeed) + " 360.0");

    editCar("\"maxspeed\": 360,", "\"maxspeed\": 377,");
    EXPECT_EQ(run.ask(print), std::string(kMaxSpeed) + " 360.0") << "the car on the road stays";
    EXPECT_EQ(run.ask(kF5 + print), std::string(kMaxSpeed) + " 377.0");

    // The comma after it forgotten: the file no longer reads.
    editCar("\"maxspeed\": 377,", "\"maxspeed\": 390");
    const std::string dumped = run.ask(std::string(kF5) + "dump\n");
    ASSERT_FALSE(dumped.empty());
    const nlohmann::json state = nlohmann::json::parse(dumped);
    EXPECT_EQ(state[nlohmann::json::json_pointer(kMaxSpeed)], 377.0)
        << "the last good version stays";
    // The line the window shows, in the log a script reads too: the file, where the reader
    // stopped (the line after the missing comma) and why.
    const std::string where = "Cars/Car1.json:" + std::to_string(lineOf("\"maxspeed\": 390") + 1);
    bool told = false;
    for (const auto& line : state["log"]) {
        const std::string text = line["text"];
        told =
            told || (line["level"] == "warning" &&
                     text.starts_with("live reload: kept the last good version: " + where + ":") &&
                     text.find("malformed JSON: syntax error") != std::string::npos);
    }
    EXPECT_TRUE(told) << state["log"].dump();

    editCar("\"maxspeed\": 390", "\"maxspeed\": 391,");
    EXPECT_EQ(run.ask(kF5 + print), std::string(kMaxSpeed) + " 391.0");
    EXPECT_EQ(run.finish(), 3) << "an asset failed to load during the run\n" << run.err();
    EXPECT_THAT(run.err(), HasSubstr("assets/" + where + ":"));
}

// The showroom card lives in the car's file too: an edited card shows on the car's page after F5.
TEST_F(LiveReloadScriptTest, AnEditedCardShowsOnItsShowroomPageAfterF5) {
    PipedRun run(dir_, assets_, true);
    ASSERT_TRUE(run.started());
    const std::string title = "/objects/Canvas~1Garage~1Car1~1Name/components/TextWidget/text";
    const std::string look = "click OpenGarage\nframes 1\nprint " + title + "\n";
    EXPECT_EQ(run.ask("frames 2\n" + look), title + " \"SKYLANE GT\"");
    editCar("\"name\": \"SKYLANE GT\"", "\"name\": \"SKYLANE GTX\"");
    EXPECT_EQ(run.ask(kF5 + look), title + " \"SKYLANE GTX\"");
    EXPECT_EQ(run.finish(), 0) << run.err();
}

TEST_F(LiveReloadScriptTest, WithoutTheWatchTheCarIsReadOnceAndF5IsAnyKey) {
    PipedRun run(dir_, assets_, false);
    ASSERT_TRUE(run.started());
    const std::string print = "print " + std::string(kMaxSpeed) + "\n";
    EXPECT_EQ(run.ask("frames 2\n" + print), std::string(kMaxSpeed) + " 360.0");
    editCar("\"maxspeed\": 360,", "\"maxspeed\": 377,");
    EXPECT_EQ(run.ask(kF5 + "load Level1\nframes 2\n" + print), std::string(kMaxSpeed) + " 360.0");
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_THAT(run.err(), Not(HasSubstr("live reload")));
}

TEST_F(LiveReloadScriptTest, AWatchedRunCannotBeRecordedOrReplayed) {
    for (const char* option : {"--record", "--replay"}) {
        SCOPED_TRACE(option);
        const fs::path file = dir_ / "run.replay";
        std::ofstream(file) << "";
        const ProcessResult r = runProcess(
            {TS_BINARY_DIR "/src/app/trapspeed", "--data-dir", (dir_ / "data").string(), "--assets",
             assets_.string(), "play", "--headless", "--watch", option, file.string()});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_THAT(r.out + r.err,
                    ::testing::ContainsRegex("(--watch excludes " + std::string(option) + "|" +
                                             option + " excludes --watch)"));
    }
}

}  // namespace
}  // namespace ts::testing
