// The local ad service driven through `trapspeed play --headless --script`: the `ads`
// commands, `--ads`, and the dump's `ads` section. Each script checks itself with `expect`.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;

// Gives each test a temporary folder of its own, made in the constructor and removed in the
// destructor, so scripts and saved data never pass from one test to another.
class AdsScriptTest : public ::testing::Test {
  protected:
    AdsScriptTest() {
        std::string dir = (std::filesystem::temp_directory_path() / "ts_ads_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    ~AdsScriptTest() override { std::filesystem::remove_all(dir_); }

    // Runs the game once as a separate process and waits for its exit code and output. The script
    // goes to a file because the command line takes a path; a second call in the same test
    // overwrites that file but keeps the data folder.
    ProcessResult play(const std::string& script, std::vector<std::string> extra = {},
                       const std::string& scene = "AdsTest") {
        const auto path = dir_ / "script.txt";
        std::ofstream(path) << script;
        std::vector<std::string> args{TS_BINARY_DIR "/src/app/trapspeed",
                                      "--data-dir",
                                      (dir_ / "data").string(),
                                      "--assets",
                                      TS_SOURCE_DIR "/assets",
                                      "--seed",
                                      "1",
                                      "play",
                                      "--headless",
                                      "--quiet",
                                      "--scene",
                                      scene,
                                      "--script",
                                      path.string()};
        // Extra options land after the script path, behind the play command, so they are read as
        // options of play and not as global ones such as the seed.
        args.insert(args.end(), extra.begin(), extra.end());
        return runProcess(args);
    }

    std::filesystem::path dir_;
};

// The scene's buttons run AdProbe flows: "CollectRewarded" runs its flow twice per press (as a
// fast pass leaves the collect x4 button), "EngineFreeButton" once, "VideoButton" shows the
// plain video through SimpleAds.
constexpr const char* kCollect = "/objects/Collect/components/AdProbe/results";
// Each result reads as frame number, colon, outcome. The number counts frames since the start of
// the run, not since the click: a click after two frames answers as 3.
constexpr const char* kEngine = "/objects/EngineFree/components/AdProbe/results";

// One run of the game: extra command-line options and the script to play. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string script;
};

class AdsFlowTest : public AdsScriptTest, public ::testing::WithParamInterface<Case> {};

// The exit code carries the verdict of all the script's expectations, and the error output is
// printed with a failure to show which one did not hold.
TEST_P(AdsFlowTest, ScriptHoldsItsExpectations) {
    const auto r = play(GetParam().script, GetParam().args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Builds one complete script line, newline included, so calls can be joined with +. The value is
// JSON text, so a string needs its own quotes inside the argument; any script text placed before a
// call must end in a newline.
std::string x(const char* pointer, const char* value) {
    return std::string("expect ") + pointer + " " + value + "\n";
}

// Frame numbers follow from a step of 0.02 s: a 1 s video answers at frame 50, so waiting 0.98 s
// stops one frame short with 0.02 s left, and a 0.5 s video answers at frame 25. A rejected second
// request is listed before the first one's answer, as in failed, then finished. The reward flows
// leave no request when nothing is ready, while the plain video leaves one noted as not ready.
// With the default placement open, a rewarded request fails just as it does behind another
// rewarded video.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsFlowTest,
    ::testing::Values(
        // One press, two requests: the second is answered failed, so one credit at most;
        // both answers come between frames 1 and 2.
        Case{"doublePressCreditsOnce",
             {},
             "click CollectRewarded\nexpect /ads/open/placement \"rewardedVideo\"\n" +
                 x(kCollect, "[]") + "frames 1\n" + x(kCollect, R"(["1:failed", "1:finished"])") +
                 x("/ads/requests/1/note", "\"another video is open\"") +
                 x("/ads/requests/0/delivery", "\"delivered\"") + "expect /ads/open null\n"},
        Case{"noneReady",
             {},
             "ads ready all off\nclick CollectRewarded\nclick EngineFreeButton\nframes 10\n" +
                 x(kCollect, "[]") + x(kEngine, "[]") + "expect /ads/requests []\n"},
        Case{"onePlacementOff",
             {},
             "ads ready RewardEngineFree off\nclick EngineFreeButton\nclick CollectRewarded\n"
             "frames 2\n" +
                 x(kEngine, "[]") + x(kCollect, R"(["1:failed", "1:finished"])")},
        Case{"resultPerPlacement",
             {},
             "ads result skipped\nads result RewardEngineFree failed\nclick EngineFreeButton\n"
             "frames 2\nclick CollectRewarded\nframes 1\n" +
                 x(kEngine, R"(["1:failed"])") + x(kCollect, R"(["3:failed", "3:skipped"])")},
        // A video of 1 s stays open through the frames of that second, then answers.
        Case{"lengthInGameSeconds",
             {},
             "ads length 1\nclick EngineFreeButton\nwait 0.98\n" + x(kEngine, "[]") +
                 x("/ads/open/secondsLeft", "0.02") + "frames 1\n" +
                 x(kEngine, R"(["50:finished"])") + "expect /ads/open null\n"},
        Case{"closeSkips",
             {},
             "ads length 5\nclick EngineFreeButton\nframes 3\nads close\nframes 1\n" +
                 x(kEngine, R"(["4:skipped"])")},
        Case{"startOff", {"--ads", "off"}, "click CollectRewarded\nframes 3\n" + x(kCollect, "[]")},
        Case{"startFail",
             {"--ads", "fail"},
             "click EngineFreeButton\nframes 1\n" + x(kEngine, R"(["1:failed"])")},
        Case{"startSkip",
             {"--ads", "skip"},
             "click EngineFreeButton\nframes 1\n" + x(kEngine, R"(["1:skipped"])")},
        Case{"startLength",
             {"--ad-length", "0.5"},
             "click EngineFreeButton\nwait 0.48\n" + x(kEngine, "[]") + "frames 1\n" +
                 x(kEngine, R"(["25:finished"])")},
        // SimpleAds initialises with the menu identifier in test mode; its button shows the
        // default placement, which covers the game and reports nothing.
        Case{"simpleAds",
             {},
             x("/ads/initialisations", R"([{"gameId": "4718306", "testMode": true, "frame": 0}])") +
                 "click VideoButton\n" + x("/ads/open/placement", "\"defaultVideo\"") +
                 x("/ads/open/rewarded", "false") + "click EngineFreeButton\nframes 1\n" +
                 x(kEngine, R"(["1:failed"])") + x("/ads/requests/0/result", "\"finished\"") +
                 x("/ads/requests/0/delivery", "\"none\"")},
        Case{"simpleAdsNotReady",
             {"--ads", "off"},
             "click VideoButton\nexpect /ads/open null\n" +
                 x("/ads/requests/0/note", "\"not ready\"")}),
    [](const auto& info) { return std::string(info.param.name); });

// The flow's object is destroyed while its video is open: the result is dropped, with a line.
TEST_F(AdsScriptTest, AResultForAGoneRequesterIsDroppedWithAnInfoLine) {
    // The wait of 2 s outlasts the 1 s video, so its result does come due after the object is
    // gone. The dump comes last so that its log already holds the line about it.
    const auto r =
        play("ads length 1\nclick EngineFreeButton\ncall EngineFree AdProbe.DestroySelf\nwait 2\n" +
             x("/ads/requests/0/delivery", "\"dropped\"") + "dump\n");
    // Stops here on failure, since the output can only be parsed as JSON if the run reached its
    // dump.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto dump = nlohmann::json::parse(r.out);
    // Compares against the log turned back into text. That text has no spaces between entries,
    // sorts keys by name, so level precedes text, and escapes inner quotes, which is why the raw
    // string contains backslashes.
    EXPECT_THAT(
        dump["log"].dump(),
        HasSubstr(R"({"level":"info","text":"ads: the finished result of \"RewardEngineFree\" )"
                  R"(was dropped: the behaviour that asked is gone"})"));
}

// The car's creation set-up initialises with the primary identifier, test mode off.
TEST_F(AdsScriptTest, TheCarInitialisesWithThePrimaryIdentifier) {
    // The empty option list is there only to reach the scene argument. Frame 0 in the expected
    // entry shows that initialisation came before the one frame the script runs.
    const auto r =
        play("frames 1\n" + x("/ads/initialisations",
                              R"([{"gameId": "4718293", "testMode": false, "frame": 0}])"),
             {}, "TestDrive");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(AdsScriptTest, BadCommandsNameTheLine) {
    struct Bad {
        const char* script;
        const char* message;
    };
    // Messages are matched as substrings, so some leave out the file and line prefix. That prefix
    // relies on the script name chosen in play, and the list of configured placements must be
    // updated when one is added or reordered. RewardBoost is the beginning of a real placement
    // name, which shows that names have to match in full.
    const Bad cases[] = {
        {"ads ready rewardedVideo maybe\n", "script.txt:1: usage: ads ready PLACEMENT|all on|off"},
        {"ads result watched\n", "script.txt:1: ads result: expected finished, skipped or failed"},
        {"ads length -1\n", "script.txt:1: ads length: expected seconds from 0 to 3600"},
        {"ads length soon\n", "ads length: expected seconds"},
        {"ads close\n", "script.txt:1: ads close: no video is open"},
        {"ads\n", "usage: ads ready"},
        {"ads ready rewardedVidoe on\n",
         "script.txt:1: ads ready: no placement \"rewardedVidoe\" (configured: rewardedVideo "
         "RewardEngineFree RewardBoostFree RewardEarningsFree defaultVideo)"},
        {"ads result RewardBoost failed\n", "ads result: no placement \"RewardBoost\""},
    };
    for (const Bad& b : cases) {
        // Adds the script to any failure message, as all cases share the same two checks.
        SCOPED_TRACE(b.script);
        const auto r = play(b.script);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_THAT(r.err, HasSubstr(b.message));
    }
    // A bad option is refused on the command line rather than in the script, so only a non-zero
    // exit and the option's name are required.
    const auto r = play("frames 1\n", {"--ads", "sometimes"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr("--ads"));
}

}  // namespace
}  // namespace ts::testing
