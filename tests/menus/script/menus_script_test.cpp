// The boot object, the menus and the scene helpers in headless runs of `trapspeed play`: the
// game's own type registration, buttons bound by name in scene files, and a damaged store.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_process.h"

namespace ts::testing {
namespace {

using Json = nlohmann::json;

// Builds one button object whose onClick entries all call operations on "Menu". `actions` is an
// array of [behaviour type, operation] pairs, and their order is the order of the onClick list.
Json button(const std::string& name, const Json& actions) {
    Json onClick = Json::array();
    // items() on an array yields the index as key, so `type` holds "0", "1" and so on, while `op`
    // is the pair: op[0] names the behaviour and op[1] its operation.
    for (const auto& [type, op] : actions.items())
        onClick.push_back({{"target", "Menu"}, {"type", op[0]}, {"op", op[1]}});
    return {{"name", name}, {"components", {{{"type", "Button"}, {"onClick", onClick}}}}};
}

// A level scene per level of the shipped ladder; the first carries the boot object. Every level
// has the menu behaviours on "Menu", their buttons on "Canvas", and scene helpers with nothing
// to act on.
Json levelScene(int level) {
    // The pairs are spelled with Json::array because a braced list of two-element lists that start
    // with a string would become a JSON object instead. "Home" lists Nextlvl before LoadLVL1, so
    // the hold is already set when level 1 loads; "Lvl1" makes the same load without a hold.
    Json canvas = {{"name", "Canvas"},
                   {"children",
                    {{{"name", "AudioON"}, {"shown", false}},
                     {{"name", "AudioOFF"}},
                     {{"name", "High"}},
                     {{"name", "Low"}, {"shown", false}},
                     {{"name", "RatePanel"}, {"shown", false}},
                     {{"name", "Buttons"}},
                     button("Home", Json::array({Json::array({"Settings", "Nextlvl"}),
                                                 Json::array({"LevelSelector", "LoadLVL1"})})),
                     button("Lvl1", Json::array({Json::array({"LevelSelector", "LoadLVL1"})})),
                     button("Go2", Json::array({Json::array({"LevelSelector", "LoadLVL2"})})),
                     button("Mute", Json::array({Json::array({"Settings", "Mute"})})),
                     button("Unlock", Json::array({Json::array({"SelectCarPanel", "Unlock4"})})),
                     button("Next", Json::array({Json::array({"SelectCarPanel", "Next2c"})}))}}};
    // The panels find their buttons by path through "Canvas". LevelSelector and SelectCarPanel get
    // no member objects at all, so clicks on "Next" and "Unlock" also exercise their operations
    // with nothing bound.
    Json menu = {{"name", "Menu"},
                 {"components",
                  {{{"type", "Settings"},
                    {"AudioON", "Canvas/AudioON"},
                    {"AudioOFF", "Canvas/AudioOFF"},
                    {"High", "Canvas/High"},
                    {"Low", "Canvas/Low"}},
                   {{"type", "RateUs"},
                    {"RateUSPanel", "Canvas/RatePanel"},
                    {"UIButtons", "Canvas/Buttons"}},
                   {{"type", "Links"}},
                   {{"type", "LevelSelector"}},
                   {{"type", "SelectCarPanel"}},
                   {{"type", "LoadStats"}},
                   {{"type", "SaveStats"}}}}};
    Json helpers = {{"name", "Helpers"},
                    {"components",
                     {{{"type", "Rotate"}},
                      {{"type", "ActivateCamAnim"}},
                      {{"type", "ActivateAICars"}},
                      {{"type", "SelfActivate"}},
                      {{"type", "Disablerigidbody"}}}}};
    Json objects = Json::array({canvas, menu, helpers});
    if (level == 1)
        objects.push_back(
            {{"name", "Boot"}, {"tag", "LoadLevel"}, {"components", {{{"type", "LoadLevel"}}}}});
    return {{"objects", objects}};
}

// Gives each test its own temporary directory for assets, data and script. Every helper call
// starts a separate process, so state passes from storeSet to play only through the store on disk.
class MenusScriptTest : public ::testing::Test {
  protected:
    MenusScriptTest() {
        // mkdtemp replaces the six X's in place, which is why it gets a mutable string and not the
        // path itself.
        std::string dir = (std::filesystem::temp_directory_path() / "ts_menus_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
        std::filesystem::create_directories(dir_ / "assets/Scenes");
        // The game's configuration and its ladder, as shipped.
        std::filesystem::create_directories(dir_ / "assets/Config");
        for (const char* config : {"Game.json", "Levels.json"})
            std::filesystem::copy_file(
                std::filesystem::path(TS_SOURCE_DIR "/assets/Config") / config,
                dir_ / "assets/Config" / config);
        Json names = Json::array();
        const Json ladder = Json::parse(std::ifstream(dir_ / "assets/Config/Levels.json"));
        for (const Json& row : ladder.at("levels")) {
            const std::string name = row.at("scene");
            // The name goes in before the scene is written, because names.size() then equals the
            // one-based level number: the first row gives 1, and so the scene with the boot
            // object.
            names.push_back(name);
            std::ofstream(dir_ / "assets/Scenes" / (name + ".json"))
                << levelScene(static_cast<int>(names.size())).dump(2);
        }
        std::ofstream(dir_ / "assets/scenes.json") << Json{{"scenes", names}}.dump();
    }
    ~MenusScriptTest() override { std::filesystem::remove_all(dir_); }

    // The options shared by every run come first; storeSet and play append their subcommand after
    // them. The fixed seed keeps runs repeatable.
    std::vector<std::string> base() const {
        return {TS_BINARY_DIR "/src/app/trapspeed",
                "--data-dir",
                (dir_ / "data").string(),
                "--assets",
                (dir_ / "assets").string(),
                "--seed",
                "1"};
    }
    // ASSERT_EQ needs a void function and returns from this helper only, so a failed write marks
    // the test as failed but the caller goes on.
    void storeSet(const std::string& key, const std::string& value, const char* type) {
        auto args = base();
        args.insert(args.end(), {"store", "set", key, value, type});
        const auto r = runProcess(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ProcessResult play(const std::string& script) {
        const auto path = dir_ / "script.txt";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the process reads it.
        std::ofstream(path) << script;
        auto args = base();
        args.insert(args.end(), {"play", "--headless", "--quiet", "--script", path.string()});
        return runProcess(args);
    }
    // Expects each non-empty output line to be a whole JSON document, since parse throws on
    // anything else. The last one wins, and the result is null when there was no output.
    static Json lastDump(const std::string& out) {
        Json last;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) last = Json::parse(line);
        return last;
    }

    std::filesystem::path dir_;
};

TEST_F(MenusScriptTest, ADamagedStoreLeavesTheGameRunningInTheFirstLevel) {
    // Each value lies outside what the game accepts: a level past the ladder's end, a rating
    // counter below zero, a distance that is not a number, and a lock that is not 1.
    storeSet("levelreach", "9", "--int");
    storeSet("carselected", "11", "--int");
    storeSet("rate", "-3", "--int");
    storeSet("Car1_FrontSuspensionsDistance", "nan", "--float");
    storeSet("locked4", "-1", "--int");
    // In the expect paths "~1" is the JSON Pointer escape for "/", so the key is
    // "Canvas/RatePanel". The one-second wait outlasts the half second after which a valid rating
    // counter would go up.
    const auto r = play(R"(ads ready all off
frames 3
expect /scene "Level1"
wait 1
expect /store/rate -3
expect /objects/Canvas~1RatePanel/shown false
expect /objects/Canvas~1Buttons/shown true
click Next
click Unlock
wait 0.2
click Go2
frames 2
expect /scene "Level2"
click Lvl1
frames 3
expect /scene "Level1"
dump
)");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Json d = lastDump(r.out);
    int missing = 0;
    // The three scene starts are the launch in Level1, the click on Go2 and the click on Lvl1.
    for (const Json& line : d["log"])
        if (line["text"] == "Vehicle is missing!") ++missing;
    EXPECT_EQ(missing, 3) << "one per scene start: no car is tagged \"Player\"";
    EXPECT_EQ(d["store"]["locked4"], -1) << "no video ready: the unlock is never offered";
}

TEST_F(MenusScriptTest, TheHomeButtonHoldsTheResumeAndALaterReloadResumes) {
    storeSet("levelreach", "2", "--int");
    // Launch resumes to Level2, which has no boot object of its own, so Home must reach the
    // persistent one. After the two-second wait `starts` is back at 0, and the plain Lvl1 click
    // resumes to Level2 again. Mute was clicked in Level1, so the buttons seen at the end come
    // from the stored value 2.
    const auto r = play(R"(frames 3
expect /scene "Level2"
click Home
frames 3
expect /scene "Level1"
expect /store/starts 1
wait 2
expect /store/starts 0
click Mute
click Lvl1
frames 3
expect /scene "Level2"
expect /store/audioo 2
expect /objects/Canvas~1AudioON/shown true
expect /objects/Canvas~1AudioOFF/shown false
)");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace
}  // namespace ts::testing
