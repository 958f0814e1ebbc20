// The ghost of the best run through the real binary: kept after a headless `--ghost` run,
// driven along that run's track in the next, never touching the run itself; bad and foreign
// files kept aside with one line; the switch and its file; and the see-through car in a
// windowed screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "printed_values.h"
#include "render/image.h"
#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kBinary = TS_BINARY_DIR "/src/app/trapspeed";
constexpr const char* kAssets = TS_SOURCE_DIR "/assets";
constexpr const char* kGhost = "/objects/Canvas~1Ghost/components/Ghost";

// Level1 held down from the play button to the finish.
constexpr const char* kFullRun = "frames 2\nclick PlayBut\nframes 1\npointer down\nwait 60\n";

class Ghosts : public ::testing::Test {
  protected:
    Ghosts() {
        std::string dir = (fs::temp_directory_path() / "ts_ghost_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    ~Ghosts() override { fs::remove_all(dir_); }

    fs::path ghostFile() const { return dir_ / "data/ghosts/Level1.ghost"; }

    // Plays `script` on the data folder `data` (data_ when empty), from a script file of that
    // folder's own, so runs on different folders can play side by side.
    ProcessResult play(const std::string& script, std::vector<std::string> extra = {"--ghost"},
                       bool windowed = false, std::string data = {}) {
        if (data.empty()) data = data_;
        const fs::path file = dir_ / ("script-" + data + ".txt");
        std::ofstream(file) << script;
        std::vector<std::string> args;
        if (windowed) args = {"/usr/bin/xvfb-run", "-a"};
        args.insert(args.end(),
                    {kBinary, "--data-dir", (dir_ / data).string(), "--assets", kAssets, "--seed",
                     "3", "play", "--quiet", "--scene", "Level1", "--script", file.string()});
        if (windowed)
            args.insert(args.end(), {"--mute", "--width", "640", "--height", "360"});
        else
            args.push_back("--headless");
        args.insert(args.end(), extra.begin(), extra.end());
        return runMaybeWindowed(args, windowed);
    }

    // The first run: held to the finish, its ghost kept.
    void firstRun() {
        const auto r = play(kFullRun);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(fs::exists(ghostFile())) << r.err;
    }

    fs::path dir_;
    std::string data_ = "data";  // the data folder the runs use, in dir_
};

TEST_F(Ghosts, TheNextRunDrivesTheBestRunsTrackWithoutTouchingTheRun) {
    firstRun();
    // The same run again: the ghost is where the car was at every step of the first run, so
    // here, with the same input, exactly where the car is now.
    const std::string script = std::string("frames 2\nclick PlayBut\nframes 1\npointer down\n") +
                               "wait 5\nprint " + kGhost + "\nwait 5\nprint " + kGhost +
                               "\nprint /objects/Ghost Car/shown\nwait 50\n";
    // The run without a ghost below starts from the same store.
    fs::copy(dir_ / "data", dir_ / "plain", fs::copy_options::recursive);
    fs::remove_all(dir_ / "plain/ghosts");
    const auto second = play(script, {"--ghost", "--record", (dir_ / "a.replay").string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    std::vector<Json> states;
    std::istringstream in(second.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(std::string(kGhost) + " ", 0) == 0)
            states.push_back(Json::parse(line.substr(std::string(kGhost).size() + 1)));
    ASSERT_EQ(states.size(), 2u) << second.out;
    for (const Json& s : states) {
        EXPECT_EQ(s["haveBest"], true);
        EXPECT_EQ(s["ghostAt"], s["carAt"]) << s.dump();
    }
    const double z5 = states[0]["ghostAt"][2], z10 = states[1]["ghostAt"][2];
    EXPECT_GT(z10 - z5, 50.0) << "the ghost did not drive on";
    // Exactly over the player's car on screen, it is faded out of the way (still there).
    EXPECT_EQ(printed(second.out, "/objects/Ghost Car/shown"), false);
    EXPECT_LT(states[1]["fade"].get<double>(), 0.05);

    // The same run without any ghost ends in the very same state: the ghost is drawing only.
    data_ = "plain";
    const auto plain = play(script, {"--record", (dir_ / "b.replay").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(printed(plain.out, "/objects/Ghost Car/shown"), nullptr);
    EXPECT_EQ(runLineOf(plain.out), runLineOf(second.out));
    EXPECT_THAT(runLineOf(second.out), HasSubstr(" km/h"));
}

TEST_F(Ghosts, AGhostLeavesAtThePlayButtonAndOnlyAFasterRunReplacesIt) {
    firstRun();
    const std::string best = slurp(ghostFile());
    // Two seconds before the first touch, and let go for good after ten: the ghost is ahead
    // all the way, and this slower run keeps the first one as the best.
    const std::string script = std::string("frames 2\nclick PlayBut\nwait 2\nprint ") + kGhost +
                               "\npointer down\nwait 10\npointer up\nprint " + kGhost +
                               "\nwait 80\nprint " + kGhost +
                               "\nprint /objects/Canvas~1Finish Panel~1Ghost Speed/text\n";
    const auto r = play(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Json> states;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(std::string(kGhost) + " ", 0) == 0)
            states.push_back(Json::parse(line.substr(std::string(kGhost).size() + 1)));
    ASSERT_EQ(states.size(), 3u) << r.out;
    EXPECT_GT(states[0]["ghostAt"][2].get<double>(), states[0]["carAt"][2].get<double>() + 5.0)
        << "the ghost waited for the touch: " << states[0].dump();
    EXPECT_GT(states[1]["ghostAt"][2].get<double>(), states[1]["carAt"][2].get<double>() + 20.0);
    ASSERT_EQ(states[2]["finished"], true) << "the slow run never finished: " << states[2].dump();
    EXPECT_EQ(slurp(ghostFile()), best) << "a slower run replaced the best";
    // The finish panel gives the ghost's speed beside the player's.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(best, m, std::regex(R"(\nfinish (\S+)\n)")));
    const double bestSpeed = std::stod(m[1]);
    const Json shown = printed(r.out, "/objects/Canvas~1Finish Panel~1Ghost Speed/text");
    ASSERT_TRUE(shown.is_string()) << r.out;
    const std::string text = shown;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(GHOST (\d+) km/h)"))) << text;
    EXPECT_NEAR(std::stod(m[1]), bestSpeed, 0.5);

    // A best of 100 km/h on file: a full run beats it and takes its place.
    const std::string slow =
        std::regex_replace(best, std::regex(R"(\nfinish \S+\n)"), "\nfinish 100\n");
    std::ofstream(ghostFile(), std::ios::binary | std::ios::trunc) << slow;
    ASSERT_EQ(play(kFullRun).exitCode, 0);
    EXPECT_EQ(slurp(ghostFile()), best) << "the faster run did not replace a slower best";
}

TEST_F(Ghosts, TheGhostWearsTheCarThatDroveTheRun) {
    firstRun();
    // The file says how each part looked; repaint the body blue there, as if another car had
    // set the best.
    std::string text = slurp(ghostFile());
    const auto at = text.find("look carBody ");
    ASSERT_NE(at, std::string::npos) << "the body's look was not recorded";
    std::istringstream words(text.substr(at, text.find('\n', at) - at));
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // "look carBody", the size, radius, width, segments, paint and scale, then the body's style
    // and its four arch numbers.
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(w[15], "saloon");
    w[8] = "0", w[9] = "0", w[10] = "1", w[11] = "1";
    std::string line;
    for (const auto& x : w) line += (line.empty() ? "" : " ") + x;
    text.replace(at, text.find('\n', at) - at, line);
    std::ofstream(ghostFile(), std::ios::binary | std::ios::trunc) << text;

    const std::string body = "/objects/Ghost Car~1Ghost Body/components/MeshRenderer/color";
    const std::string player = "/objects/Car1~1Chassis~1Body/components/MeshRenderer/color";
    const auto r = play("frames 3\nprint " + body + "\nprint " + player + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(printed(r.out, body), Json::parse("[0.0, 0.0, 1.0, 1.0]")) << r.out;
    EXPECT_NE(printed(r.out, player), printed(r.out, body));
}

TEST_F(Ghosts, HeadlessRunsKeepNoGhostUnlessAsked) {
    const auto r = play(
        std::string(kFullRun) + "print /objects/Canvas~1Ghost/components/Ghost/finished\n", {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "data/ghosts"));
    EXPECT_EQ(printed(r.out, "/objects/Canvas~1Ghost/components/Ghost/finished"), false);
}

// Every file kept aside so far ("ghosts/Level1.ghost.bad-..."), with its bytes.
std::map<std::string, std::string> keptAside(const fs::path& ghosts) {
    std::map<std::string, std::string> kept;
    for (const auto& e : fs::directory_iterator(ghosts))
        if (e.path().filename().string().starts_with("Level1.ghost.bad-"))
            kept[e.path().string()] = slurp(e.path());
    return kept;
}

TEST_F(Ghosts, ABadOrForeignGhostFileIsKeptAsideWithOneLogLineAndNeverOverwritten) {
    firstRun();
    const std::string good = slurp(ghostFile());
    struct Case {
        std::string text;
        const char* said;
    };
    std::string otherLevel = good;
    otherLevel.replace(otherLevel.find("level Level1"), 12, "level Level2");
    std::string otherStep = good;
    otherStep.replace(otherStep.find("step 0.0199999996"), 17, "step 0.0166666675");
    const Case cases[] = {
        {"not a ghost at all\n", "line 1: not a ghost file"},
        {good.substr(0, good.rfind('\n', good.size() / 2) + 1), "the file ends after"},
        {otherLevel, "is a run of \"Level2\", not of \"Level1\""},
        {otherStep, "another physics step"},
    };
    std::map<std::string, std::string> kept;
    for (const Case& c : cases) {
        std::ofstream(ghostFile(), std::ios::binary | std::ios::trunc) << c.text;
        // The level twice: the file is said once, then it is out of the way.
        const auto r = play("frames 3\nload Level1\nframes 3\ndump\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Json dump = Json::parse(r.out.substr(0, r.out.find('\n')));
        int ghostLines = 0;
        for (const Json& l : dump["log"]) {
            const std::string text = l["text"];
            if (text.find("ghost") == std::string::npos) continue;
            ++ghostLines;
            EXPECT_THAT(text, HasSubstr(ghostFile().string())) << c.said;
            EXPECT_THAT(text, HasSubstr(c.said));
            EXPECT_THAT(text, HasSubstr("kept it as " + ghostFile().string() + ".bad-"));
            EXPECT_EQ(l["level"], "warning");
        }
        EXPECT_EQ(ghostLines, 1) << c.said << "\n" << dump["log"].dump();
        EXPECT_FALSE(dump["objects"].contains("Ghost Car")) << c.said;
        EXPECT_EQ(dump["objects"]["Canvas/Ghost"]["components"]["Ghost"]["haveBest"], false);
        // Kept whole, beside those kept before.
        EXPECT_FALSE(fs::exists(ghostFile())) << c.said;
        const auto now = keptAside(ghostFile().parent_path());
        ASSERT_EQ(now.size(), kept.size() + 1) << c.said;
        for (const auto& [path, bytes] : now) {
            if (!kept.count(path)) {
                EXPECT_EQ(bytes, c.text) << c.said;
            }
        }
        kept = now;
    }
    // A finish afterwards starts a new best run and leaves every kept file as it was.
    ASSERT_EQ(play(kFullRun).exitCode, 0);
    EXPECT_TRUE(fs::exists(ghostFile()));
    EXPECT_EQ(keptAside(ghostFile().parent_path()), kept);
}

// The switch's file as an editor or a mishap may leave it: CRLF line ends are read, and a file
// that cannot be read is said once however many scenes load, naming it.
TEST_F(Ghosts, TheSwitchFileIsReadWithAnyLineEndsAndAProblemWithItIsSaidOnce) {
    const fs::path settings = dir_ / "data/settings.txt";
    fs::create_directories(settings.parent_path());
    const std::string script =
        "frames 2\nload Level1\nframes 2\nprint /objects/Canvas~1Ghost/components/Ghost/showGhost\n"
        "dump\n";
    std::ofstream(settings, std::ios::binary) << "ghost off\r\n";
    auto r = play(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(printed(r.out, "/objects/Canvas~1Ghost/components/Ghost/showGhost"), false)
        << "a CRLF \"ghost off\" left the ghost on";

    struct Case {
        const char* name;
        void (*make)(const fs::path& settings);
        const char* said;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& f) { fs::create_directory(f); },
         "a folder, not a regular file"},
        {"a link",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "elsewhere.txt", f); },
         "symbolic link"},
        {"a line it does not know",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "ghost on\nghost maybe\n"; },
         "settings.txt:2: not a setting"},
    };
    for (const Case& c : cases) {
        fs::remove_all(settings);
        c.make(settings);
        r = play(script);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        const Json dump = Json::parse(r.out.substr(r.out.find('{')));
        int said = 0;
        for (const Json& l : dump["log"]) {
            const std::string text = l["text"];
            if (text.find("settings.txt") == std::string::npos) continue;
            ++said;
            EXPECT_THAT(text, HasSubstr(settings.string())) << c.name;
            EXPECT_THAT(text, HasSubstr(c.said)) << c.name;
        }
        EXPECT_EQ(said, 1) << c.name << ": " << dump["log"].dump();
    }
}

TEST_F(Ghosts, TheSwitchHidesTheGhostFromTheDataFolderNotTheStore) {
    firstRun();
    const auto off = play(
        "frames 2\nclick OpenSettings\nclick Canvas/Settings/GhostOFF\nframes 1\n"
        "print /objects/Canvas~1Settings~1GhostON/shown\ndump\n");
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_EQ(printed(off.out, "/objects/Canvas~1Settings~1GhostON/shown"), true);
    EXPECT_EQ(slurp(dir_ / "data/settings.txt"), "ghost off\n");
    const Json dump = Json::parse(off.out.substr(off.out.find('{')));
    for (const auto& [key, value] : dump["store"].items())
        EXPECT_EQ(key.find("host"), std::string::npos) << "the switch went into the store";

    // The next run starts with the ghost off: no car drawn, the turn-on button offered.
    const auto next = play(
        "frames 2\nclick PlayBut\nframes 1\npointer down\nwait 3\n"
        "print /objects/Ghost Car/shown\n"
        "print /objects/Canvas~1Settings~1GhostOFF/shown\n"
        "print /objects/Canvas~1Ghost/components/Ghost/haveBest\n");
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(printed(next.out, "/objects/Ghost Car/shown"), true);
    EXPECT_EQ(printed(next.out, "/objects/Canvas~1Settings~1GhostOFF/shown"), false);
    EXPECT_EQ(printed(next.out, "/objects/Canvas~1Ghost/components/Ghost/haveBest"), true);
}

TEST_F(Ghosts, AWindowedSecondRunShowsTheSeeThroughGhostAheadOfTheCar) {
    if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run here, so no window";
    firstRun();
    // Three seconds after a late touch the ghost is a car's length or more up the road. The
    // runs with the ghost on and off play side by side, on copies of the data folder.
    auto script = [&](const char* picture) {
        return "frames 2\nclick PlayBut\nwait 1.5\nkey down space\nwait 3\nscreenshot " +
               (dir_ / picture).string() + "\n";
    };
    fs::copy(dir_ / "data", dir_ / "data-off", fs::copy_options::recursive);
    std::ofstream(dir_ / "data/settings.txt") << "ghost on\n";
    std::ofstream(dir_ / "data-off/settings.txt") << "ghost off\n";
    auto offRun = std::async(std::launch::async,
                             [&] { return play(script("off.png"), {}, true, "data-off"); });
    const auto on = play(script("on.png"), {}, true);
    const auto off = offRun.get();
    if (on.exitCode == 3) GTEST_SKIP() << "no window could be opened: " << on.err;
    ASSERT_EQ(on.exitCode, 0) << on.err;
    ASSERT_EQ(off.exitCode, 0) << off.err;

    const render::Image a = render::readPng((dir_ / "on.png").string());
    const render::Image b = render::readPng((dir_ / "off.png").string());
    ASSERT_GT(a.width, 0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // Where the pictures differ is the ghost: above the player's car (which fills the lower
    // middle), on the road, and see-through. Its paint is the player's car's; opaque, a pixel
    // would move from the road's colour all the way to that paint, see-through only part way.
    auto at = [&](const render::Image& img, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
        return std::array<int, 3>{img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    };
    const auto paint = at(a, a.width / 2, a.height * 6 / 10);  // the player's body
    ASSERT_GT(paint[0], paint[1] + 60) << "the player's car is not where the camera puts it";
    int differ = 0, below = 0;
    std::vector<double> share;  // how far each ghost pixel went from the road to the paint
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto p = at(a, x, y), q = at(b, x, y);
            int moved = 0, full = 0;
            for (int k = 0; k < 3; ++k) {
                moved += std::abs(p[k] - q[k]);
                full += std::abs(paint[k] - q[k]);
            }
            if (moved < 12) continue;
            ++differ;
            if (y > a.height * 0.55) ++below;
            if (full > 90) share.push_back(static_cast<double>(moved) / full);
        }
    EXPECT_GT(differ, 100) << "no ghost drawn";
    EXPECT_LT(differ, a.width * a.height / 10) << "more than a car changed";
    EXPECT_LT(below, differ / 10) << "the ghost is not ahead of the car";
    ASSERT_GT(share.size(), 30u) << "no painted part of the ghost to measure";
    std::nth_element(share.begin(), share.begin() + share.size() / 2, share.end());
    const double median = share[share.size() / 2];
    EXPECT_GT(median, 0.15) << "the ghost is hardly there";
    // At the ghost's 0.35 the median is about 0.36 here; an opaque ghost gives about 0.7.
    EXPECT_LT(median, 0.53) << "the ghost is not see-through";
}

}  // namespace
}  // namespace ts::testing
