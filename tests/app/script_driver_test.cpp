// `trapspeed play --headless --script`: the driver tests, tools and demos play the game with.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

class ScriptTest : public ::testing::Test {
  protected:
    ScriptTest() {
        std::string dir = (std::filesystem::temp_directory_path() / "ts_script_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    ~ScriptTest() override { std::filesystem::remove_all(dir_); }

    ProcessResult play(const std::string& script,
                       const std::string& assets = TS_SOURCE_DIR "/assets",
                       const std::string& scene = "EngineTest") {
        const auto path = dir_ / "script.txt";
        std::ofstream(path) << script;
        return runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                           (dir_ / "data").string(), "--assets", assets, "--seed", "1", "play",
                           "--headless", "--quiet", "--scene", scene, "--script", path.string()});
    }

    static std::vector<Json> dumps(const std::string& out) {
        std::vector<Json> d;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) d.push_back(Json::parse(line));
        return d;
    }

    std::filesystem::path dir_;
};

TEST_F(ScriptTest, DumpShowsFrameOrderSequencesDestroyAndSceneLoads) {
    const auto r = play(R"(# the engine test scene, played through
frames 1
dump
click StartBut          # by tag
expect /objects/Canvas~1Countdown/text "3"
wait 1
expect /objects/Canvas~1Countdown/text "2"
click Canvas/BreakButton  # by path
expect /objects/Crate/shown true
frames 1
dump
wait 2
expect /objects/Canvas~1Countdown/text "GO"
click NextButton        # by name
expect /scene "EngineTest"
frames 1
dump
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto d = dumps(r.out);
    ASSERT_EQ(d.size(), 3u);
    // A scene created before the first frame: creation steps at frame 0, then frame 1 runs
    // first-frame, physics and per-frame steps, and the end-of-frame wait started during
    // creation resumes at the end of that same frame.
    EXPECT_EQ(d[0]["frame"], 1);
    EXPECT_EQ(
        d[0]["objects"]["Probe"]["components"]["EngineProbe"]["events"],
        Json::array({"0:create", "0:enable", "1:first", "1:physics", "1:frame", "1:endOfFrame"}));
    // A hidden object's behaviour is created but gets no calls.
    EXPECT_EQ(d[0]["objects"]["HiddenProbe"]["shown"], false);
    EXPECT_EQ(d[0]["objects"]["HiddenProbe"]["components"]["EngineProbe"]["frames"], 0);
    EXPECT_EQ(d[0]["objects"]["Canvas/Countdown"]["text"], "ready");
    EXPECT_EQ(d[0]["objects"]["Probe"]["components"]["EngineProbe"]["nextScene"], "EngineTest2");
    // The destroy asked for by the click took effect at the end of the next frame.
    EXPECT_FALSE(d[1]["objects"].contains("Crate"));
    // The load asked for in frame N shows in frame N+1, with the new scene's own frame order.
    EXPECT_EQ(d[2]["scene"], "EngineTest2");
    // Its index is its place in the build's scene list.
    const Json list = Json::parse(std::ifstream(TS_SOURCE_DIR "/assets/scenes.json"));
    const auto& names = list["scenes"];
    const auto at = std::find(names.begin(), names.end(), "EngineTest2");
    ASSERT_NE(at, names.end());
    EXPECT_EQ(d[2]["sceneIndex"], static_cast<int>(at - names.begin()));
    const int n = d[2]["frame"];
    EXPECT_EQ(d[2]["objects"]["Probe2"]["components"]["EngineProbe"]["events"][0],
              std::to_string(n) + ":create");
    EXPECT_FALSE(d[2]["objects"].contains("Probe"));
}

struct FailCase {
    const char* name;
    const char* script;
    int exitCode;
    const char* message;
};

class ScriptFailureTest : public ScriptTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ScriptFailureTest, FailsWithItsExitCodeAndNamesTheLine) {
    const auto r = play(GetParam().script);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptFailureTest,
    ::testing::Values(
        FailCase{"expectMismatch", "frames 2\nexpect /frame 3\n", 1,
                 "script.txt:2: expect /frame: expected 3, got 2"},
        FailCase{"expectMissing", "expect /objects/Nope/shown true\n", 1, "got nothing"},
        FailCase{"unknownCommand", "frames 1\n\n# fine\njump 3\n", 2,
                 "script.txt:4: unknown command \"jump\""},
        FailCase{"badNumber", "wait soon\n", 2, "script.txt:1: wait: expected seconds"},
        FailCase{"clickNone", "click Nobody\n", 2,
                 "script.txt:1: click: no shown, interactable button"},
        FailCase{"clickLocked", "click LockedButton\n", 2, "no shown, interactable button"},
        FailCase{"clickLabelIsNotAName", "click START\n", 2, "no shown, interactable button"},
        FailCase{"unknownScene", "load Level99\n", 2, "load: unknown scene \"Level99\""},
        FailCase{"badPointer", "pointer sideways\n", 2, "usage: pointer down|up"},
        FailCase{"hugeIndex", "expect /objects/99999999999999999999999 1\n", 1, "got nothing"},
        FailCase{"hugeFrames", "frames 1e300\n", 2, "frames: expected a whole number"},
        // Numbers are decimal integers or decimals: no hexadecimal, exponent, sign "+",
        // infinity or NaN, which the C library would read.
        FailCase{"hexFrames", "frames 0x10\n", 2, "script.txt:1: frames: expected a whole number"},
        FailCase{"exponentFrames", "frames 1e1\n", 2, "frames: expected a whole number"},
        FailCase{"fractionalFrames", "frames 1.5\n", 2, "frames: expected a whole number"},
        FailCase{"exponentWait", "wait 1e1\n", 2, "wait: expected seconds"},
        FailCase{"plusWait", "wait +1\n", 2, "wait: expected seconds"},
        FailCase{"infiniteWait", "wait inf\n", 2, "wait: expected seconds"},
        FailCase{"bareDotWait", "wait 1.\n", 2, "wait: expected seconds"},
        FailCase{"exponentWheel", "wheel down 1e1\n", 2, "usage: wheel up|down"},
        FailCase{"hexWindow", "window 0x100 400\n", 2, "window: expected a size"},
        FailCase{"exponentAdLength", "ads length 1e1\n", 2, "ads length: expected seconds"},
        FailCase{"exponentPadAxis", "pad connect\npad axis leftx 5e-1\n", 2,
                 "script.txt:2: pad: pad axis values are -1"},
        // Axes hold values in -1 ... 1, as a stick does.
        FailCase{"axisAboveOne", "axis Vertical 1.5\n", 2,
                 "script.txt:1: axis: expected a value from -1 to 1"},
        FailCase{"axisBelowMinusOne", "axis Horizontal -2\n", 2, "axis: expected a value"},
        FailCase{"axisNaN", "axis Horizontal nan\n", 2, "axis: expected a value"},
        // Headless takes the keys the window takes: lower-case SDL names.
        FailCase{"keyCapitalised", "key down Space\n", 2,
                 "script.txt:1: key: no keyboard key is called \"Space\""},
        FailCase{"keyUnknownWord", "key down spacebar\n", 2, "no keyboard key is called"},
        FailCase{"keyCapitalLetter", "key down W\n", 2, "no keyboard key is called \"W\""},
        FailCase{"keyControlByte", "key down \x01\n", 2, "no keyboard key is called \"\\x01\""},
        // A path with spaces goes in double quotes; the quote must close.
        FailCase{"callUnquotedSpaces", "call Canvas/Menu Bar EngineProbe.Hide\n", 2,
                 "usage: call OBJECT_PATH Type.Operation"},
        FailCase{"callOpenQuote", "call \"Canvas/Menu Bar EngineProbe.Hide\n", 2,
                 "call: a quote is not closed"},
        FailCase{"callQuoteRunsOn", "call \"Canvas\"/Menu EngineProbe.Hide\n", 2,
                 "call: a quoted word runs into the next one"}),
    [](const auto& info) { return std::string(info.param.name); });

// The forms the rules take: decimals, negative values, the axis ends, key words with spaces, and
// a quoted path with spaces and escaped quotes for `call` and `expect`.
TEST_F(ScriptTest, NumbersKeysAndQuotedPathsInTheirDocumentedForms) {
    const auto assets = dir_ / "assets";
    std::filesystem::create_directories(assets / "Scenes");
    std::ofstream(assets / "scenes.json") << R"({"scenes": ["Spaces"]})";
    std::ofstream(assets / "Scenes/Spaces.json") << R"({"objects": [
        {"name": "Probe", "components": [{"type": "EngineProbe"}]},
        {"name": "Canvas", "children": [
            {"name": "Menu Bar", "components": [{"type": "EngineProbe"}]},
            {"name": "Say \"Hi\"", "components": [{"type": "EngineProbe"}]}]}]})";
    const auto r = play(R"(wait 0.04
expect /frame 2
frames 0003
expect /frame 5
axis Horizontal -1
key down left shift
key down keypad enter
key down /
frames 1
expect /objects/Probe/components/EngineProbe/horizontal -1
axis Horizontal 0.25
frames 1
expect /objects/Probe/components/EngineProbe/horizontal 0.25
call "Canvas/Menu Bar" EngineProbe.Hide
call "Canvas/Say \"Hi\"" EngineProbe.Hide
frames 1
expect "/objects/Canvas~1Menu Bar/shown" false
expect "/objects/Canvas~1Say \"Hi\"/shown" false
expect /objects/Probe/shown true
)",
                        assets.string(), "Spaces");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A wait lasts until at least that much game time has passed: a fraction of a frame is a whole
// frame, so a check after "wait 0.1" never runs before a 0.1 s sequence has resumed.
TEST_F(ScriptTest, FractionalWaitsRoundUpToWholeFrames) {
    const auto r = play(R"(wait 0
expect /frame 0
wait 0.01
expect /frame 1
wait 0.03
expect /frame 3
wait 0.1
expect /frame 8
wait 1.39
expect /frame 78
)");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(ScriptTest, AmbiguousClickListsTheMatches) {
    const auto assets = dir_ / "assets";
    std::filesystem::create_directories(assets / "Scenes");
    std::ofstream(assets / "scenes.json") << R"({"scenes": ["Twin"]})";
    std::ofstream(assets / "Scenes/Twin.json") << R"({"objects": [
        {"name": "A", "tag": "Go", "components": [{"type": "Button"}]},
        {"name": "B", "tag": "Go", "components": [{"type": "Button"}]}]})";
    const auto r = play("click Go\n", assets.string(), "Twin");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("matches 2 buttons: \"A\" \"B\""));
}

TEST_F(ScriptTest, BadAssetsExitNonZeroNamingFileAndLine) {
    const auto assets = dir_ / "assets";
    std::filesystem::create_directories(assets / "Scenes");
    std::ofstream(assets / "scenes.json") << R"({"scenes": ["Broken", "Typo"]})";
    std::ofstream(assets / "Scenes/Broken.json") << "{\"objects\": [\n  {\"name\": \"A\"\n]}\n";
    std::ofstream(assets / "Scenes/Typo.json")
        << R"({"objects": [{"name": "P", "components": [{"type": "EngineProbe", "recordFrame": 3}]}]})";
    auto r = play("frames 1\n", assets.string(), "Broken");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("Scenes/Broken.json:3:"));
    r = play("frames 1\n", assets.string(), "Typo");
    EXPECT_EQ(r.exitCode, 3) << "the run goes on but the command reports the bad asset";
    EXPECT_THAT(
        r.err,
        HasSubstr("Typo.json: /objects/0/components/0/recordFrame: unknown field of EngineProbe"));
}

TEST_F(ScriptTest, SigtermStopsALongRunAndKeepsItsProgress) {
    const auto path = dir_ / "long.txt";
    // The dump tells the test the run has started (signal handlers are in place by then);
    // a day of game time then keeps it busy for minutes.
    std::ofstream(path) << "dump\nwait 86400\n";
    const std::string data = (dir_ / "data").string();
    const std::string binary = TS_BINARY_DIR "/src/app/trapspeed";
    const std::string script = path.string();
    // The store tool writes a value first, so the run has progress to keep.
    ASSERT_EQ(
        runProcess({binary, "--data-dir", data, "store", "set", "Cash", "42", "--int"}).exitCode,
        0);
    std::vector<char*> argv;
    std::vector<std::string> args{
        binary,     "--data-dir", data,      "--assets", TS_SOURCE_DIR "/assets",
        "play",     "--headless", "--quiet", "--scene",  "EngineTest",
        "--script", script};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
    }
    ::close(out[0]);
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        ::usleep(20 * 1000);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "a long script kept running after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(runProcess({binary, "--data-dir", data, "store", "get", "Cash"}).out, "42\n");
}

TEST_F(ScriptTest, KeysPointerAndAxesReachTheInputModel) {
    const auto r = play(R"(key down up
pointer down
axis Horizontal -0.5
frames 1
expect /objects/Probe/components/EngineProbe/upHeld true
expect /objects/Probe/components/EngineProbe/pointerHeld true
expect /objects/Probe/components/EngineProbe/horizontal -0.5
pointer up
key up up
frames 1
expect /objects/Probe/components/EngineProbe/upHeld false
expect /objects/Probe/components/EngineProbe/pointerHeld false
)");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace ts::testing
