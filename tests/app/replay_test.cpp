// `trapspeed play --record` and `--replay` through the real binary: runs of Level1 recorded
// headless and in a window (under xvfb-run), played back to the same finish speed and state
// hash, and the files a replay must refuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "printed_values.h"
#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Both macros have to expand to string literals, because the paths are built by joining adjacent
// literals at compile time.
constexpr const char* kBinary = TS_BINARY_DIR "/src/app/trapspeed";
constexpr const char* kAssets = TS_SOURCE_DIR "/assets";

// Level1 from the play button to the finish held down (Car1 on a fresh store crosses it about
// 21 s in, and the finish panel is up a second later), then the coins collected (so the store
// changes) and the level reloaded.
constexpr const char* kLevelRun = R"(frames 2
click PlayBut
frames 1
pointer down
wait 30
pointer up
click CollectCoinsButton
wait 0.5
)";

// Drops the line ends and adds no element for the final one, so element i is line i + 1 of the
// file; the tests work out the line numbers in expected messages from this. A file that cannot be
// opened gives an empty vector, hence the size checks before indexing.
std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Replaces the file and ends each line, the last one too, so lines taken from readLines and
// written back differ from the recording only where a test edited them.
void writeLines(const fs::path& p, const std::vector<std::string>& lines) {
    std::ofstream out(p);
    for (const auto& l : lines) out << l << "\n";
}

// Gives each test its own temporary folder. Data folders, scripts and recordings are short names
// below it, so a name not used before in a test stands for a fresh store.
class Replays : public ::testing::Test {
  protected:
    // mkdtemp replaces the six X's in the buffer it is given, so it needs the writable characters
    // of a local string; dir_ takes the resulting name.
    Replays() {
        std::string dir = (fs::temp_directory_path() / "ts_replay_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the links one test
    // makes go away without their targets being visited through them.
    ~Replays() override { fs::remove_all(dir_); }

    // A name may have several parts, such as "data/ghosts/Level1.ghost"; nothing is created here.
    fs::path path(const std::string& name) const { return dir_ / name; }

    // A scripted run of Level1 with the data folder `data`, recorded to `record` when given.
    ProcessResult playScript(const std::string& script, const std::string& data,
                             const std::string& record, const std::string& seed = "7",
                             bool windowed = false) {
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before the binary starts. Each call overwrites the same script.txt.
        std::ofstream(path("script.txt")) << script;
        std::vector<std::string> args;
        // xvfb-run must come first, as it starts the rest of the list as its command; -a lets it
        // look for a free display number.
        if (windowed) args = {"/usr/bin/xvfb-run", "-a"};
        args.insert(args.end(), {kBinary, "--data-dir", path(data).string(), "--assets", kAssets,
                                 "--seed", seed, "play", "--quiet", "--scene", "Level1", "--script",
                                 path("script.txt").string()});
        // With an empty name the option is left out and the run only changes its data folder,
        // which is how a test fills a store before the run it records.
        if (!record.empty()) args.insert(args.end(), {"--record", path(record).string()});
        if (windowed)
            args.insert(args.end(),
                        {"--mute", "--quality", "low", "--width", "320", "--height", "180"});
        else
            args.push_back("--headless");
        return runMaybeWindowed(args, windowed);
    }

    // Passes no seed, scene or script: the test supplies only the file, a data folder and the
    // assets, so what else shaped the recorded run has to come from the recording.
    ProcessResult replay(const std::string& file, const std::string& data, bool windowed = false,
                         const std::string& assets = kAssets) {
        std::vector<std::string> args;
        if (windowed) args = {"/usr/bin/xvfb-run", "-a"};
        args.insert(args.end(), {kBinary, "--data-dir", path(data).string(), "--assets", assets,
                                 "play", "--quiet", "--replay", path(file).string()});
        if (windowed)
            args.insert(args.end(),
                        {"--mute", "--quality", "low", "--width", "320", "--height", "180"});
        else
            args.push_back("--headless");
        return runMaybeWindowed(args, windowed);
    }

    // A recorded headless run of kLevelRun on a fresh data folder; its line.
    std::string recordLevelRun(const std::string& file) {
        // The folder is named after the file, \"data-run.replay\" for \"run.replay\", so it
        // differs from the folders the tests then give to replay().
        const auto r = playScript(kLevelRun, "data-" + file, file);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string. After a failure the caller goes on with
        // whatever line was found.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string line = runLineOf(r.out);
        EXPECT_FALSE(line.empty()) << r.out;
        return line;
    }

    fs::path dir_;
};

TEST_F(Replays, TheSameScriptAndSeedGiveTheSameLineAndOtherInputAnother) {
    // Each run needs a data folder of its own: the script collects coins, so a second run in the
    // same folder would start from another store and could not be expected to reach the same
    // state.
    const auto a = playScript(kLevelRun, "a", "a.replay");
    const auto b = playScript(kLevelRun, "b", "b.replay");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::string line = runLineOf(a.out);
    ASSERT_FALSE(line.empty()) << a.out;
    EXPECT_EQ(runLineOf(b.out), line);
    // The run crossed the line once, at Car1's speed on a fresh store (209.4 km/h).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(finish (\d+\.\d+) km/h)"))) << line;
    // The range is 194.4 to 224.4 km/h, wide enough for small tuning changes; exact repeatability
    // is what the comparison of the two lines checks.
    EXPECT_NEAR(std::stod(m[1]), 209.4, 15.0);

    // Letting go half way makes another run: another finish speed, another state.
    std::string early = kLevelRun;
    // 18 is the length of the text replaced: 7 for \"wait 30\", 1 for the line end and 10 for
    // \"pointer up\". The new waits, 8 and 22, add up to the old 30, so the script lasts as long
    // and only the moment of release differs.
    early.replace(early.find("wait 30\npointer up"), 18, "wait 8\npointer up\nwait 22");
    const auto c = playScript(early, "c", "c.replay");
    ASSERT_EQ(c.exitCode, 0) << c.err;
    const std::string other = runLineOf(c.out);
    // The two parts of the line are compared apart, the hash from \"state\" on and the finish up
    // to the first comma. Comparing whole lines would pass when only one of them changed.
    EXPECT_NE(other.substr(other.find("state")), line.substr(line.find("state")));
    EXPECT_NE(other.substr(0, other.find(',')), line.substr(0, line.find(',')));
}

TEST_F(Replays, AHeadlessRecordingReplaysHeadlessToTheSameLineWithoutTouchingTheDataFolder) {
    const std::string line = recordLevelRun("run.replay");
    const auto lines = readLines(path("run.replay"));
    ASSERT_GT(lines.size(), 2u);
    // The end record holds the printed line word for word, which is what a replay's own result can
    // be held against.
    EXPECT_EQ(lines.back(), "{\"end\":\"" + line + "\"}");

    // No earlier run used \"elsewhere\", so a progress.db found there could only have come from
    // the replay.
    const auto r = replay("run.replay", "elsewhere");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(runLineOf(r.out), line);
    EXPECT_FALSE(fs::exists(path("elsewhere") / "progress.db"))
        << "a replay wrote the player's progress";
}

TEST_F(Replays, ARunFromAFilledStoreReplaysFromTheStoreItRecorded) {
    // The first run collects its coins; the second starts with them, and a replay on an
    // empty data folder must start from them too to end in the same state.
    ASSERT_EQ(playScript(kLevelRun, "shared", "").exitCode, 0);
    // Uses the same folder as the unrecorded run before it, so this run starts with the coins that
    // one collected.
    const auto second = playScript(kLevelRun, "shared", "second.replay");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto lines = readLines(path("second.replay"));
    ASSERT_FALSE(lines.empty());
    // The stored values sit in the first line of the file, ahead of any input, so the starting
    // state is known before the first frame is played.
    EXPECT_THAT(lines.front(), HasSubstr("{\"key\":\"Cash\",\"int\":"));
    const auto r = replay("second.replay", "empty");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(runLineOf(r.out), runLineOf(second.out));
}

TEST_F(Replays, AWindowedRecordingReplaysHeadlessAndWindowedToTheSameFinish) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    // In the window the play button is pressed where it is drawn and the space bar holds
    // the car: device input, recorded where the engine takes it. The window draws every
    // frame, so the run is short: an upgraded engine's fast pass, its finish panel up about
    // 16 s after the touch, and NEXT LEVEL from it (the store changes, Level2 loads).
    ASSERT_NO_FATAL_FAILURE(upgradedEngine(path("w")));
    // The key stays down for 17 s, about a second longer than the finish panel needs, so the
    // button is there when it is clicked.
    const std::string script =
        "frames 2\nclick PlayBut\nframes 1\nkey down space\nwait 17\nkey up space\n"
        "click nextdoi\nwait 0.5\n";
    const auto w = playScript(script, "w", "w.replay", "11", true);
    // Only exit code 3 together with a message about the display skips the test; any other failure
    // falls through to the assertion below and fails it.
    if (w.exitCode == 3 && w.err.find("display") != std::string::npos)
        GTEST_SKIP() << "no window could be opened: " << w.err;
    ASSERT_EQ(w.exitCode, 0) << w.err;
    const std::string line = runLineOf(w.out);
    // A line that is merely present is not enough: runLineOf accepts any text between \"finish\"
    // and the state, so the speed has to be looked for separately.
    ASSERT_THAT(line, HasSubstr(" km/h")) << "the windowed run did not finish: " << w.out;
    const auto lines = readLines(path("w.replay"));
    // Looks for the key event itself, in the exact form it is written, since equal finish lines
    // alone would not show that the window's input was recorded as a key.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l == R"({"key":"space","down":true})";
    })) << "the window's space bar was not recorded";

    // One recording is played both ways, each time on a data folder not used before, and both must
    // give the line of the windowed run.
    const auto headless = replay("w.replay", "h");
    EXPECT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_EQ(runLineOf(headless.out), line);
    const auto windowed = replay("w.replay", "v", true);
    EXPECT_EQ(windowed.exitCode, 0) << windowed.err;
    EXPECT_EQ(runLineOf(windowed.out), line);
}

TEST_F(Replays, APlainWindowedGameRecordsItsRealTimeFramesAndReplaysThemExactly) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    // No script: the window's own loop, each frame as long as the wall clock says.
    const auto w = runMaybeWindowed({"/usr/bin/xvfb-run",
                                     "-a",
                                     kBinary,
                                     "--data-dir",
                                     path("w").string(),
                                     "--assets",
                                     kAssets,
                                     "--seed",
                                     "5",
                                     "play",
                                     "--quiet",
                                     "--mute",
                                     "--width",
                                     "640",
                                     "--height",
                                     "360",
                                     "--scene",
                                     "Level1",
                                     "--record",
                                     path("plain.replay").string(),
                                     "--screenshot",
                                     path("shot.png").string(),
                                     "--after",
                                     "2"},
                                    true);
    if (w.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << w.err;
    ASSERT_EQ(w.exitCode, 0) << w.err;
    const std::string line = runLineOf(w.out);
    ASSERT_FALSE(line.empty()) << w.out;
    const auto lines = readLines(path("plain.replay"));
    // A set keeps equal records once, so its size is the number of different frame lengths. A run
    // with fixed steps, where each frame reads {\"f\":0.02}, would give 1 and fail the check for
    // more than 3.
    std::set<std::string> lengths;
    for (const auto& l : lines)
        if (l.rfind("{\"f\":", 0) == 0) lengths.insert(l);
    EXPECT_GT(lengths.size(), 3u) << "the frames were not the wall clock's";
    // Played headless, so the uneven frame lengths must be taken from the file for the state to
    // match; this run's own clock would not repeat them.
    const auto r = replay("plain.replay", "h");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(runLineOf(r.out), line);
}

TEST_F(Replays, AdResultsAreCheckedOnTheWayAndTheRewardReplays) {
    // Collect x4 after a rewarded video: the reward lands in the store, and the video's
    // result is in the file.
    const std::string script =
        std::string(kLevelRun).substr(0, std::string(kLevelRun).find("click Collect")) +
        "ads length 1\nads result rewardedVideo finished\n"
        "click CollectRewardedButton\nwait 2\n";
    // The script is kLevelRun up to and including \"pointer up\", cut before the plain collect
    // click, followed by the ad settings and the rewarded button. The wait of 2 leaves room for a
    // video of length 1 to end.
    const auto rec = playScript(script, "a", "ads.replay");
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    const auto lines = readLines(path("ads.replay"));
    // The iterator serves twice: it shows that the result was recorded, and its distance from the
    // start gives the line number expected below. The edits are therefore made on a copy, and
    // `lines` stays as it is.
    const auto result =
        std::find(lines.begin(), lines.end(),
                  std::string(R"({"ad":1,"placement":"rewardedVideo","result":"finished"})"));
    ASSERT_NE(result, lines.end()) << "the video's result was not recorded";
    const auto r = replay("ads.replay", "b");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(runLineOf(r.out), runLineOf(rec.out));

    // The same file with the video skipped: the replay stops where the recorded result was.
    auto skipped = lines;
    // Only the command that sets the outcome is changed. The recorded result still says finished,
    // so the two disagree once the video ends; the number of lines stays the same, so the line
    // number found above still holds.
    for (auto& l : skipped)
        if (l == R"({"ads":["ads","result","rewardedVideo","finished"]})")
            l = R"({"ads":["ads","result","rewardedVideo","skipped"]})";
    writeLines(path("skipped.replay"), skipped);
    const auto s = replay("skipped.replay", "c");
    // Exit code 1 means the replay started and then left the recorded course; files that are
    // refused before playing give 2 in the tests below.
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_THAT(s.err, HasSubstr(path("skipped.replay").string() + ":" +
                                 std::to_string(result - lines.begin() + 1) +
                                 ": the replay went another way: ad request 1 (rewardedVideo) "
                                 "ended finished in the recording"));

    // Two videos in one run, two cars unlocked in the showroom: each result is checked against
    // its own request.
    const auto two = playScript(
        "frames 2\nclick OpenGarage\nclick Canvas/Garage/Next2\nwait 0.2\n"
        "click Canvas/Garage/Locked2\nframes 2\nclick Canvas/Garage/Next3\nwait 0.2\n"
        "click Canvas/Garage/Locked3\nframes 2\n",
        "d", "two.replay");
    ASSERT_EQ(two.exitCode, 0) << two.err;
    const auto twoLines = readLines(path("two.replay"));
    // The quote after `ad` matters: the prefix matches result records but not the `{\"ads\":`
    // records of script commands. With fewer than two results the replay below would not test the
    // pairing of requests and results.
    ASSERT_EQ(std::count_if(twoLines.begin(), twoLines.end(),
                            [](const std::string& l) { return l.rfind("{\"ad\":", 0) == 0; }),
              2)
        << "the run did not make two requests";
    const auto both = replay("two.replay", "e");
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(runLineOf(both.out), runLineOf(two.out));
}

TEST_F(Replays, AFileFromAnotherBuildOrOtherAssetsIsRefusedNamingBoth) {
    recordLevelRun("run.replay");
    auto lines = readLines(path("run.replay"));
    std::smatch m;
    // The version is read from the recording's first line, so the expected messages follow the
    // build under test and need no edit when it changes.
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(R"re("version":"([^"]*)")re")));
    const std::string version = m[1];

    // `field` is what gets replaced in the first line, and each text in `said` must appear in the
    // error output.
    struct Case {
        const char* name;
        std::regex field;
        const char* replacement;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"version",
         std::regex(R"re("version":"[^"]*")re"),
         R"("version":"0.0.9-old")",
         {"recorded by trapspeed 0.0.9-old", "this is trapspeed " + version}},
        {"build",
         std::regex(R"re("build":"[^"]*")re"),
         R"("build":"clang 3.0 -Ofast -ffast-math")",
         {"(clang 3.0 -Ofast -ffast-math)", "this is trapspeed " + version}},
        // Recorded before the simulation last changed: the same compiler and flags.
        {"simulation revision",
         std::regex(R"re( sim[0-9]+)re"),
         "",
         {"a replay plays back only on the build that recorded it"}},
        {"assets",
         std::regex(R"re("assets":"[^"]*")re"),
         R"("assets":"0000000000000000")",
         {"other assets", "0000000000000000"}},
    };
    for (const Case& c : cases) {
        auto edited = lines;
        // A pattern that no longer matches leaves the line unchanged. The replay would then be
        // accepted and the exit code check would fail, so a renamed field cannot slip by
        // unnoticed.
        edited[0] = std::regex_replace(edited[0], c.field, c.replacement);
        writeLines(path("foreign.replay"), edited);
        const auto r = replay("foreign.replay", "data");
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_THAT(r.err, HasSubstr(path("foreign.replay").string())) << c.name;
        for (const auto& s : c.said) EXPECT_THAT(r.err, HasSubstr(s)) << c.name;
        // The exit code alone does not show when the refusal came; the absent run line shows that
        // no run was completed and reported first.
        EXPECT_THAT(r.out, Not(HasSubstr("run: finish"))) << c.name << ": it played anyway";
    }
}

TEST_F(Replays, AnotherAssetsFolderIsRefused) {
    recordLevelRun("run.replay");
    // The same assets with one number changed: a car that would drive differently.
    const fs::path copy = path("assets");
    fs::copy(kAssets, copy, fs::copy_options::recursive);
    // Writing {} to Config/Extra.json is the only change made to the copy; the files a car is read
    // from can stay as they were and the folder must still count as other assets.
    std::ofstream(copy / "Config" / "Extra.json") << "{}";
    const auto r = replay("run.replay", "data", false, copy.string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("recorded with other assets"));
}

TEST_F(Replays, ADamagedFileNamesItsLine) {
    recordLevelRun("run.replay");
    const auto lines = readLines(path("run.replay"));
    // The cases below replace lines up to 24 by plain indexing, so the recording has to be long
    // enough first.
    ASSERT_GT(lines.size(), 40u);
    struct Case {
        int line;  // 1-based line to replace
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {1, "{\"frames\": 3}", "not a replay file"},
        {1, "{\"trapspeed-replay\":1,\"version\":\"x\"}", "\"build\" is missing"},
        {20, "{\"f\":0.02", "malformed JSON"},
        {21, "{\"f\":-1}", "\"f\" must be seconds"},
        {22, "{\"warp\":9}", "unknown record"},
        {23, "{\"key\":\"space\"}", "\"down\" is missing"},
        {24, "{\"axis\":\"Vertical\",\"value\":4}", "in -1"},
    };
    for (const Case& c : cases) {
        auto edited = lines;
        edited[static_cast<std::size_t>(c.line - 1)] = c.text;
        writeLines(path("bad.replay"), edited);
        const auto r = replay("bad.replay", "data");
        EXPECT_EQ(r.exitCode, 2) << c.text;
        EXPECT_THAT(r.err,
                    HasSubstr(path("bad.replay").string() + ":" + std::to_string(c.line) + ": "))
            << c.text;
        EXPECT_THAT(r.err, HasSubstr(c.said)) << c.text;
    }
}

TEST_F(Replays, AReplayThatGoesAnotherWaySaysWhere) {
    const std::string line = recordLevelRun("run.replay");
    const auto lines = readLines(path("run.replay"));
    // The play press moved to another button: nothing of that name is shown.
    auto noButton = lines;
    // The recording names the button by its full path, not by the PlayBut of the script, so the
    // search uses the form found in the file.
    const auto click = std::find(noButton.begin(), noButton.end(),
                                 std::string(R"({"click":"Canvas/Pre-run/Play"})"));
    ASSERT_NE(click, noButton.end());
    *click = R"({"click":"Canvas/Pre-run/Nowhere"})";
    writeLines(path("moved.replay"), noButton);
    const auto a = replay("moved.replay", "a");
    // The edited file is still well formed, so it is accepted and played until the click finds no
    // button: exit code 1, not 2.
    EXPECT_EQ(a.exitCode, 1);
    EXPECT_THAT(a.err, HasSubstr(path("moved.replay").string() + ":" +
                                 std::to_string(click - noButton.begin() + 1) +
                                 ": the replay went another way: no shown button"));

    // One frame of the drive lasted 30 ms instead of 20: the run ends elsewhere than the
    // file says, though every press still finds its button.
    auto late = lines;
    const auto down = std::find(late.begin(), late.end(), std::string(R"({"pointer":true})"));
    ASSERT_NE(down, late.end());
    // At 0.02 s a frame, 200 records after the press is about 4 s into a hold of 30 s, well before
    // the release. The assertion makes sure a frame record is overwritten and not an input.
    ASSERT_EQ(*(down + 200), R"({"f":0.02})");
    *(down + 200) = R"({"f":0.03})";
    writeLines(path("late.replay"), late);
    const auto b = replay("late.replay", "b");
    EXPECT_EQ(b.exitCode, 1);
    // Nothing fails along the way here, so the difference shows only when the replay's result is
    // compared with the end record, whose line the message quotes.
    EXPECT_THAT(b.err, HasSubstr("the replay went another way: recorded \"" + line + "\""));
}

TEST_F(Replays, AFileCutShortOrWithAnEndlessLineIsRefusedNamingItsLine) {
    recordLevelRun("run.replay");
    const auto lines = readLines(path("run.replay"));
    ASSERT_GT(lines.size(), 40u);
    const std::string whole = slurp(path("run.replay"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string said;
    };
    // Searches back from the middle for a line end and steps past it, so the first `half` bytes
    // are whole lines. For \"aa\\nbb\\ncc\\n\", 9 bytes, the search from 4 finds 2 and `half` is
    // 3, which leaves \"aa\\n\".
    const std::size_t half = whole.rfind('\n', whole.size() / 2) + 1;  // a line boundary
    // Counts line ends, which for text ending in one is the number of its last line.
    const auto linesIn = [](const std::string& text) {
        return std::to_string(std::count(text.begin(), text.end(), '\n'));
    };
    // Starting the search at size - 2 skips the final line end, so the first row loses exactly the
    // end record and its error names line size - 1. Five bytes past `half` is a piece of the next
    // line, hence the count plus 1. 3 << 20 is 3145728 bytes, three times the limit in the
    // message.
    const Case cases[] = {
        {"without its end record", whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1),
         ":" + std::to_string(lines.size() - 1) + ": the replay ends without its end record"},
        {"cut at a line boundary half way", whole.substr(0, half),
         ":" + linesIn(whole.substr(0, half)) + ": the replay ends without its end record"},
        {"cut inside a line", whole.substr(0, half + 5),
         ":" + std::to_string(std::stoi(linesIn(whole.substr(0, half))) + 1) + ": malformed JSON"},
        {"a line longer than any record", lines[0] + "\n" + std::string(3 << 20, 'x'),
         ":2: the line is longer than 1048576 bytes"},
        {"no line end at all", std::string(3 << 20, '\0'),
         ":1: the line is longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        // Binary mode keeps the bytes as given, the zero bytes of the last case included, and
        // truncation removes what a longer earlier case left.
        std::ofstream(path("cut.replay"), std::ios::binary | std::ios::trunc) << c.bytes;
        const auto r = replay("cut.replay", "data");
        EXPECT_EQ(r.exitCode, 2) << c.name;
        // Each `said` starts with the colon after the path, so path, line number and message are
        // checked as one piece.
        EXPECT_THAT(r.err, HasSubstr(path("cut.replay").string() + c.said)) << c.name;
        EXPECT_THAT(r.out, Not(HasSubstr("run: finish"))) << c.name << ": it played";
    }
}

// What a recording may replace: an earlier recording, and that only once the run is over.
TEST_F(Replays, ARecordingReplacesOnlyAnEarlierRecordingAndOnlyWhenItEnds) {
    // Some targets lie inside the assets folder, so the test works on a copy; a recording wrongly
    // written there would not touch the source tree.
    const fs::path assets = path("assets");
    fs::copy(kAssets, assets, fs::copy_options::recursive);
    ASSERT_EQ(playScript("frames 2\n", "data", "").exitCode, 0);  // the data folder exists
    fs::create_directories(path("data/ghosts"));
    std::ofstream(path("data/ghosts/Level1.ghost")) << "trapspeed-ghost 1\n";
    std::ofstream(path("notes.txt")) << "my notes\n";
    // A second name for the data folder: a target below it must be recognised as lying in the data
    // folder although its path does not begin with that folder's.
    fs::create_directory_symlink(path("data"), path("datalink"));
    ASSERT_EQ(playScript("frames 2\n", "scratch", "earlier.replay").exitCode, 0);
    // The link leads to a real recording and must still be refused, so this case differs from
    // notes.txt, where the content is the reason.
    fs::create_symlink(path("earlier.replay"), path("linked.replay"));

    struct Case {
        std::string target;
        std::string said;
    };
    const Case cases[] = {
        {path("script.txt").string(), "which this run reads"},
        {path("data/progress.db").string(), "it lies in the data folder"},
        {path("data/ghosts/Level1.ghost").string(), "it lies in the data folder"},
        {path("datalink/new.replay").string(), "it lies in the data folder"},
        {(assets / "Config/Game.json").string(), "it lies in the assets folder"},
        {(assets / "new.replay").string(), "it lies in the assets folder"},
        {path("notes.txt").string(), "it exists and is not a replay file"},
        {path("linked.replay").string(), "it exists and is not a replay file"},
        {path("nowhere/new.replay").string(), "does not exist"},
    };
    // Maps every file below the test folder to its content, and links to their targets. The link
    // test has to come first because is_regular_file follows links. The iterator does not enter
    // linked folders, so the data folder is not listed again through datalink.
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (e.is_symlink())
                files[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
            else if (e.is_regular_file())
                files[e.path().string()] = slurp(e.path());
        }
        return files;
    };
    std::ofstream(path("script.txt")) << "frames 2\n";
    const auto before = snapshot();
    for (const Case& c : cases) {
        // Started directly because playScript passes kAssets, while these cases need the copied
        // assets folder, and because it would rewrite script.txt, one of the files under
        // comparison.
        const auto r = runProcess({kBinary, "--data-dir", path("data").string(), "--assets",
                                   assets.string(), "play", "--headless", "--quiet", "--script",
                                   path("script.txt").string(), "--record", c.target});
        EXPECT_EQ(r.exitCode, 2) << c.target;
        EXPECT_THAT(r.err, HasSubstr("--record " + c.target + ": ")) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.said)) << r.err;
        EXPECT_THAT(r.out, Not(HasSubstr("run: finish"))) << c.target << ": it ran";
        // Comparing the whole folder also catches new files, such as a partly written recording
        // left beside the target.
        EXPECT_EQ(snapshot(), before) << c.target << ": a file changed";
    }

    // A run killed part way leaves the earlier recording as it was; its own went elsewhere.
    const std::string earlier = slurp(path("earlier.replay"));
    // A wait of 3000 s is 150000 frames at 0.02 s each, meant to keep the run busy until it is
    // killed.
    std::ofstream(path("long.txt")) << "frames 2\nclick PlayBut\nwait 3000\n";
    const std::vector<std::string> args = {kBinary,
                                           "--data-dir",
                                           path("long").string(),
                                           "--assets",
                                           kAssets,
                                           "play",
                                           "--headless",
                                           "--quiet",
                                           "--script",
                                           path("long.txt").string(),
                                           "--record",
                                           path("earlier.replay").string()};
    std::vector<char*> argv;
    // posix_spawn takes pointers to non-const characters. They point into `args`, which must
    // therefore stay alive and unchanged until the call; the list ends with a null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Spawned here to have the process id for the kill. posix_spawn returns the error number
    // itself, so 0 is success.
    ASSERT_EQ(::posix_spawn(&pid, kBinary, nullptr, nullptr, argv.data(), environ), 0);
    // True once a file with this prefix beside the target holds data. Killing the run before that
    // would prove nothing about a recording under way.
    auto recording = [&] {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().starts_with("earlier.replay.recording-"))
                return fs::file_size(e.path()) > 0;
        return false;
    };
    // The deadline keeps a run that never starts recording from hanging the test; the checks after
    // the kill then report it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!recording() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGKILL);
    // Waiting for the process makes sure it is gone before the files are examined, and its status
    // tells a kill from a normal exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the long run ended by itself";
    // SIGKILL leaves the program no chance to clean up, so the unfinished file must still be there
    // after it.
    EXPECT_TRUE(recording()) << "the run recorded nowhere but into its target";
    EXPECT_EQ(slurp(path("earlier.replay")), earlier) << "the earlier recording was replaced";
    EXPECT_EQ(replay("earlier.replay", "r").exitCode, 0);

    // A whole run replaces it.
    const auto again = playScript("frames 3\n", "scratch", "earlier.replay");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The new script runs 3 frames where the earlier one ran 2, so equal bytes would mean the old
    // recording was still in place.
    EXPECT_NE(slurp(path("earlier.replay")), earlier);
    EXPECT_EQ(runLineOf(replay("earlier.replay", "r").out), runLineOf(again.out));
}

}  // namespace
}  // namespace ts::testing
