// Input a hostile tester would feed the game: bad bytes, deep nesting, numbers out of range,
// links out of the assets folder, wrong types in the global tables. Each must end in a clear
// message and the documented exit code, never in a crash or a silent success.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/store/sqlite_store.h"
#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Runs the built game binary headless on damaged input and judges it from outside, by exit code,
// stderr and stdout. The fixture owns one scratch folder per test; a test puts an edited copy of
// the assets, a scene of its own or a FIFO in it, then play() writes the script and starts the
// process. The codes expected are 0 for a clean run, 1 for a failed expect command, 2 for a bad
// script or replay and 3 for a bad asset. Script, data folder and scratch assets live as long as
// the test, so a later run sees what an earlier step left in the store.
class HostileInput : public ::testing::Test {
  protected:
    // mkdtemp overwrites the XXXXXX in the buffer it is given, so the template must be a mutable
    // string and not a literal. The returned pointer is into that buffer, and dir_ takes its own
    // copy before the string goes away.
    HostileInput() {
        std::string dir = (fs::temp_directory_path() / "ts_hostile_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the links some tests
    // create are cleared without touching their targets.
    ~HostileInput() override { fs::remove_all(dir_); }

    // Every call in a test rewrites the same script.txt but keeps the same data folder; that is
    // how a store filled beforehand reaches the game.
    ProcessResult play(const std::string& script, const fs::path& assets,
                       const std::string& scene) {
        const auto path = dir_ / "script.txt";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the process starts. Its bytes are written as given, invalid UTF-8 included.
        std::ofstream(path, std::ios::binary) << script;
        return runProcess({TS_BINARY_DIR "/src/app/trapspeed", "--data-dir",
                           (dir_ / "data").string(), "--assets", assets.string(), "--seed", "1",
                           "play", "--headless", "--quiet", "--scene", scene, "--script",
                           path.string()});
    }

    // Returns an assets folder in which the text `from` in `file` has become `to`. The call below
    // has to be qualified: a bare assetsWith would find this three-argument member, which hides
    // the function in the namespace.
    fs::path assetsWith(const std::string& file, const std::string& from, const std::string& to) {
        return testing::assetsWith(dir_, file, from, to);
    }

    // An assets folder holding one scene "S" with the given text.
    fs::path oneScene(const std::string& sceneText) {
        // The folder name is fixed, so a second call in one test writes over S.json and leaves
        // other files there in place.
        const fs::path assets = dir_ / "one";
        fs::create_directories(assets / "Scenes");
        std::ofstream(assets / "scenes.json") << R"({"scenes": ["S"]})";
        std::ofstream(assets / "Scenes/S.json", std::ios::binary) << sceneText;
        return assets;
    }

    fs::path dir_;
};

// By shell convention a process killed by signal N reports 128 + N, for example 139 for SIGSEGV
// (11). A negative code counts as a crash too; 0 to 127 is an ordinary exit.
bool crashed(const ProcessResult& r) {
    return r.exitCode >= 128 || r.exitCode < 0;
}

TEST_F(HostileInput, BadUtf8InTheStoreOrAScriptNeverAbortsTheDriver) {
    {
        // Another tool wrote a key that is not UTF-8.
        SqliteProgressStore store(dir_ / "data" / "progress.db", [](std::string_view) {});
        // The byte 0xFF occurs nowhere in valid UTF-8. The enclosing block destroys the store
        // before the game opens the same database file.
        store.setInt("bad\xffkey", 1);
        store.setInt("Cash", 7);
    }
    const fs::path assets = TS_SOURCE_DIR "/assets";
    // The expect is meant to fail, 8 against the stored 7: the run must get past the bad key,
    // print the dump and still report an ordinary failed expectation with exit code 1.
    auto r = play("dump\nexpect /store/Cash 8\n", assets, "EngineTest");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The dump is one line of JSON, so everything up to the first newline is parsed. The parser
    // throws on invalid UTF-8, so a raw 0xFF in the output would fail the test here.
    const auto dump = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(dump["store"]["bad\xef\xbf\xbdkey"], 1) << "printed as U+FFFD";
    EXPECT_THAT(r.err, HasSubstr("expected 8, got 7"));

    // A script line that is not UTF-8 (here in an expected value) is a script error.
    r = play("expect /store/Cash \"\xff\"\n", assets, "EngineTest");
    // A line that cannot be read gives 2, distinct from the 1 of an expectation that was read and
    // did not hold.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("script.txt:1: line is not valid UTF-8 text"));
}

TEST_F(HostileInput, DeepNestingIsRefusedWithAMessageWhereverItIsWalked) {
    const fs::path assets = TS_SOURCE_DIR "/assets";
    // 200,000 bytes on one line stays under the script's limit of 1,048,576 bytes per line, so it
    // is the depth that gets refused and not the length.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto r = play("expect /frame " + deep + "\n", assets, "EngineTest");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("expect: the value nests deeper than 256 levels"));

    // "children" 20,000 deep: refused while reading the file.
    std::string scene = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i) scene += R"({"name": "n", "children": [)";
    for (int i = 0; i < 20000; ++i) scene += "]}";
    scene += "]}";
    r = play("frames 1\n", oneScene(scene), "S");
    // The message is cut to 2000 characters so that a failure does not flood the test log.
    EXPECT_EQ(r.exitCode, 3) << r.err.substr(0, 2000);
    EXPECT_THAT(r.err, HasSubstr("S.json:1:"));
    EXPECT_THAT(r.err, HasSubstr("nest deeper than 256 levels"));

    // 100 levels fit in the JSON depth but not in the object tree.
    fs::remove_all(dir_ / "one");
    scene = R"({"objects": [)";
    // Each level adds two JSON levels, an object and an array: 2 + 100 * 2 = 202, under the JSON
    // limit of 256. The 100 nested objects exceed the tree's own limit of 64, so this reaches the
    // second check.
    for (int i = 0; i < 100; ++i) scene += R"({"name": "n", "children": [)";
    for (int i = 0; i < 100; ++i) scene += "]}";
    scene += "]}";
    r = play("frames 1\n", oneScene(scene), "S");
    EXPECT_EQ(r.exitCode, 3) << r.err.substr(0, 2000);
    EXPECT_THAT(r.err, HasSubstr("objects nest deeper than 64 levels of \"children\""));
}

// One edit of an asset file: `from` is replaced by `to` in `file`, and stderr must then contain
// `message`. `name` only labels failures.
struct NumberCase {
    const char* name;
    std::string file, from, to;
    std::string message;  // part of the error
};

TEST_F(HostileInput, NumbersOutOfRangeAreAnAssetErrorNamingFileAndPath) {
    // The values stop at different checks. 1e400 does not fit a double, so the error names the
    // file but no JSON path; 1e300 fits a double but not a float (about 3.4e38), so the path is
    // known. 2000000000 fits a 32-bit int and is caught only by the range 1 to 32, while
    // 18446744073709551615 is the largest unsigned 64-bit value and too big for a signed one.
    const std::vector<NumberCase> cases = {
        {"beyond a double", "Cars/TestCar.json", "\"mass\": 1400", "\"mass\": 1e400",
         "Cars/TestCar.json: number out of range"},
        {"beyond a float", "Cars/TestCar.json", "\"mass\": 1400", "\"mass\": 1e300",
         "Cars/TestCar.json: /components/0/mass: number 1e+300 is out of range"},
        {"absurd count", "Cars/TestCar.json", "\"totalGears\": 6", "\"totalGears\": 2000000000",
         "Cars/TestCar.json: /components/2/totalGears: expected a value from 1 to 32"},
        {"wrong sign of a count", "Cars/TestCar.json", "\"totalGears\": 6", "\"totalGears\": -3",
         "/components/2/totalGears: expected a value from 1 to 32"},
        {"beyond uint64 as an int", "Cars/TestCar.json", "\"totalGears\": 6",
         "\"totalGears\": 18446744073709551615", "/components/2/totalGears: integer out of"},
        {"ground material", "VTX Assets/VTX_GroundMaterials.json", "\"slip\": 0.25",
         "\"slip\": -1e39", "VTX Assets/VTX_GroundMaterials.json: /frictions/0/slip: number"},
        {"scene position", "Scenes/TestTrack.json", "\"size\": [", "\"size\": [1e200, ",
         "Scenes/TestTrack.json: /objects/"},
    };
    for (const NumberCase& c : cases) {
        // TestDrive has to load every file edited above, directly or through other assets. An edit
        // in a file it does not reach would not produce the error.
        const auto r = play("frames 2\n", assetsWith(c.file, c.from, c.to), "TestDrive");
        EXPECT_EQ(r.exitCode, 3) << c.name << "\n" << r.err.substr(0, 2000);
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.name;
        EXPECT_FALSE(crashed(r)) << c.name;
    }
}

// A physical value the car, its wheels or the world cannot run with (a mass of 0 reached
// 447,880 km/h; a top speed of 0 or a wheel of no size never finished; a physics step of 0 never
// moved) is an asset error naming the file, the JSON path and the range.
TEST_F(HostileInput, PhysicalValuesOutsideTheirRangeAreAnAssetError) {
    const std::string car = "Cars/TestCar.json", settings = "VTX Assets/VTX_Settings.json";
    // The radius is matched together with the mass on the next line to pick out the wheel's entry.
    // The match includes the line break and the indentation, so reformatting TestCar.json means
    // updating this text.
    const std::string wheel = "\"radius\": 0.34,\n              \"mass\": 40";
    // Most cases are finite numbers outside a field's own range. 1e-400 is too small for a double
    // and reads as 0, hence "got 0"; 1e300 fails as a float before its range is looked at. The rev
    // limit of 800 is refused by comparing two fields, as it is below the idle speed of 900.
    const std::vector<NumberCase> cases = {
        {"no mass", car, "\"mass\": 1400", "\"mass\": 0",
         car + ": /components/0/mass: expected a value from 0.01 to 1000000, got 0"},
        {"negative mass", car, "\"mass\": 1400", "\"mass\": -1650",
         "/components/0/mass: expected a value from 0.01 to 1000000, got -1650"},
        {"mass below a double", car, "\"mass\": 1400", "\"mass\": 1e-400",
         "/components/0/mass: expected a value from 0.01 to 1000000, got 0"},
        {"no top speed", car, "\"maxspeed\": 240", "\"maxspeed\": 0",
         car + ": /components/2/maxspeed: expected a value from 10 to 1000, got 0"},
        {"no torque", car, "\"engineTorque\": 2000", "\"engineTorque\": 0",
         "/components/2/engineTorque: expected a value from 1 to 100000"},
        {"rev limit under idle", car, "\"maxEngineRPM\": 7000", "\"maxEngineRPM\": 800",
         car + ": /components/2/maxEngineRPM: minEngineRPM (900.0) must be below maxEngineRPM "
               "(800.0)"},
        {"wheel of no size", car, wheel, "\"radius\": 0,\n              \"mass\": 40",
         "/components/0/radius: expected a value from 0.05 to 5, got 0"},
        {"no suspension travel", car, "\"suspensionDistance\": 0.3", "\"suspensionDistance\": 0",
         "/components/0/suspensionDistance: expected a value from 0.01 to 5, got 0"},
        {"negative spring", car, "\"spring\": 45000", "\"spring\": -45000",
         "/components/0/spring: expected a value from 1 to 1000000, got -45000"},
        {"negative grip", car, "\"stiffness\": 1.5", "\"stiffness\": -1.5",
         "/components/0/forwardFriction/stiffness: expected a value from 0 to 10, got -1.5"},
        {"grip beyond a float", car, "\"extremumSlip\": 0.3", "\"extremumSlip\": 1e300",
         "/components/0/forwardFriction/extremumSlip: number 1e+300 is out of range"},
        {"no physics step", settings, "\"fixedTimeStep\": 0.02", "\"fixedTimeStep\": 0",
         settings + ": /fixedTimeStep: expected a value from 0.005 to 0.05, got 0"},
        {"negative physics step", settings, "\"fixedTimeStep\": 0.02", "\"fixedTimeStep\": -0.02",
         "/fixedTimeStep: expected a value from 0.005 to 0.05, got -0.02"},
        {"tiny physics step", settings, "\"fixedTimeStep\": 0.02", "\"fixedTimeStep\": 1e-9",
         "/fixedTimeStep: expected a value from 0.005 to 0.05, got 1e-09"},
        {"long physics step", settings, "\"fixedTimeStep\": 0.02", "\"fixedTimeStep\": 100",
         "/fixedTimeStep: expected a value from 0.005 to 0.05, got 100"},
        {"sound louder than full", settings, "\"maxCrashSoundVolume\": 1.0",
         "\"maxCrashSoundVolume\": 4", "/maxCrashSoundVolume: expected a value from 0 to 1"},
        {"ground that pushes", "VTX Assets/VTX_GroundMaterials.json", "\"slip\": 0.25",
         "\"slip\": -0.25", "/frictions/0/slip: expected a value from 0 to 10, got -0.25"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = play("frames 2\n", assetsWith(c.file, c.from, c.to), "TestDrive");
        EXPECT_EQ(r.exitCode, 3) << r.err.substr(0, 2000);
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

TEST_F(HostileInput, WrongTypesInTheGlobalTablesExitThreeNamingFolderAndPointer) {
    struct Case {
        std::string file, from, to, message;
    };
    // Neither a string nor a boolean may be converted to a number: true must not pass as a slip of
    // 1.
    const std::vector<Case> cases = {
        {"VTX Assets/VTX_Settings.json", "\"fixedTimeStep\": 0.02", "\"fixedTimeStep\": \"fast\"",
         "/VTX Assets/VTX_Settings.json: /fixedTimeStep: expected a number"},
        {"VTX Assets/VTX_GroundMaterials.json", "\"slip\": 0.25", "\"slip\": true",
         "/VTX Assets/VTX_GroundMaterials.json: /frictions/0/slip: expected a number"},
    };
    for (const Case& c : cases) {
        const fs::path assets = assetsWith(c.file, c.from, c.to);
        const auto r = play("frames 2\n", assets, "TestDrive");
        EXPECT_EQ(r.exitCode, 3) << c.file << "\n" << r.err.substr(0, 2000);
        // The messages start with a slash so that, joined to the assets folder, they require the
        // full path of the file and not just its name.
        EXPECT_THAT(r.err, HasSubstr(assets.string() + c.message));
    }
}

TEST_F(HostileInput, LinksOutOfTheAssetsFolderAreNotFollowed) {
    const fs::path assets = oneScene(R"({"objects": [{"name": "Inside"}]})");
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "Secret.json") << R"({"objects": [{"name": "Secret"}]})";
    fs::create_symlink(outside / "Secret.json", assets / "Scenes/FileLink.json");
    // Here the last part of the path, Secret.json, is a regular file and only the folder above it
    // is a link. Looking at the final file alone would not notice that the path leaves the assets.
    fs::create_directory_symlink(outside, assets / "Scenes/FolderLink");
    // A link that stays inside is fine.
    fs::create_symlink(assets / "Scenes/S.json", assets / "Scenes/Alias.json");

    for (const std::string scene : {"FileLink", "FolderLink/Secret"}) {
        const auto r = play("frames 1\n", assets, scene);
        EXPECT_EQ(r.exitCode, 3) << scene << ": " << r.err;
        EXPECT_THAT(r.err, HasSubstr("leads out of the assets folder")) << scene;
        EXPECT_THAT(r.out, Not(HasSubstr("Secret")));
    }
    // Finding the object Inside proves that S.json was really loaded through the link, not merely
    // that nothing was refused.
    const auto r = play("frames 1\nexpect /objects/Inside/shown true\n", assets, "Alias");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Names from a scene that reach the terminal in messages (the log's echo, script errors) are
// escaped: a scene cannot clear the screen, retitle the terminal or turn the line around.
TEST_F(HostileInput, ControlAndBidiCharactersFromAssetsAreEscapedOnTheTerminal) {
    // The bytes are clear screen, set the window title (ended by BEL) and U+202E, the
    // right-to-left override. The literal is split because "e" is a hex digit and would otherwise
    // be read as part of the \xae escape.
    const std::string evil =
        "\x1b[2J\x1b]0;owned\x07\xe2\x80\xae"
        "evil";
    // Two buttons share the tag Go, so the click is ambiguous and the script error has to list
    // their names. The probe's target does not exist, which sends the same name through the log.
    // The brace depth matters: a list of pairs that each start with a string becomes a JSON
    // object, and one more pair of braces makes an array around it.
    const nlohmann::json scene = {
        {"objects",
         {{{"name", evil}, {"tag", "Go"}, {"components", {{{"type", "Button"}}}}},
          {{"name", "B"}, {"tag", "Go"}, {"components", {{{"type", "Button"}}}}},
          {{"name", "Probe"},
           {"components", {{{"type", "EngineProbe"}, {"target", "Gone/" + evil}}}}}}}};
    const auto r = play("click Go\n", oneScene(scene.dump()), "S");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::string shown = "\\x1b[2J\\x1b]0;owned\\x07\\u202eevil";
    EXPECT_THAT(r.err, HasSubstr("no object at path \"Gone/" + shown + "\"")) << "the log's echo";
    EXPECT_THAT(r.err, HasSubstr("matches 2 buttons: \"" + shown + "\"")) << "a script error";
    for (const char* raw : {"\x1b", "\x07", "\xe2\x80\xae"})
        EXPECT_EQ(r.err.find(raw), std::string::npos) << "a raw control or bidi character";
}

// A FIFO where the game expects a file would block open() until a writer came, and no signal
// ends a blocked open(): an asset, a script or a replay that is one is refused at once, naming it.
TEST_F(HostileInput, AFifoInPlaceOfAnInputFileIsRefusedNamingIt) {
    struct Case {
        const char* name;
        std::string asset;  // an asset replaced by a FIFO, or empty: the script or replay is one
        std::string scene;
        std::string option;  // --script or --replay
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"scene", "Scenes/EngineTest.json", "EngineTest", "--script", 3,
         "Scenes/EngineTest.json: cannot open: a FIFO, not a regular file"},
        {"car template", "Cars/TestCar.json", "TestDrive", "--script", 3,
         "Cars/TestCar.json: cannot open: a FIFO, not a regular file"},
        {"sound", "Audio/wind.wav", "TestDrive", "--script", 3,
         "Audio/wind.wav: cannot open: a FIFO, not a regular file"},
        {"script", "", "EngineTest", "--script", 2,
         "input.fifo: cannot open script: a FIFO, not a regular file"},
        {"replay", "", "EngineTest", "--replay", 2,
         "input.fifo: cannot open the replay file: a FIFO, not a regular file"},
    };
    const fs::path script = dir_ / "script.txt";
    std::ofstream(script) << "frames 2\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path assets = dir_ / "assets";
        // Each case starts from a fresh copy, since the one before may have left a FIFO in place
        // of an asset.
        fs::remove_all(assets);
        fs::copy(TS_SOURCE_DIR "/assets", assets, fs::copy_options::recursive);
        fs::path input = script;
        if (!c.asset.empty()) {
            // mkfifo fails if the path already exists, so the regular file has to go first; the
            // same holds for input.fifo left by an earlier case.
            fs::remove(assets / c.asset);
            ASSERT_EQ(::mkfifo((assets / c.asset).c_str(), 0600), 0);
        } else {
            input = dir_ / "input.fifo";
            fs::remove(input);
            ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
        }
        std::vector<std::string> args{TS_BINARY_DIR "/src/app/trapspeed",
                                      "--data-dir",
                                      (dir_ / "data").string(),
                                      "--assets",
                                      assets.string(),
                                      "play",
                                      "--headless",
                                      "--quiet",
                                      c.option,
                                      input.string()};
        // The scene is passed only with a script; the replay run is started without one.
        if (c.option == "--script") args.insert(args.end(), {"--scene", c.scene});
        // The time limit turns a blocked open() into a failed check instead of a test that never
        // ends. After a timeout the exit code says nothing about the refusal, so the case stops
        // there.
        const auto r = runProcess(args, {}, std::chrono::seconds(30));
        EXPECT_FALSE(r.timedOut) << "the run hung on the FIFO";
        if (r.timedOut) continue;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

// The third line is 2 << 20 = 2,097,152 bytes, twice the limit. The single newline in stdout is
// the dump's, so the first line had already run when the third was refused.
TEST_F(HostileInput, AScriptIsReadLineByLineAndAHugeLineIsAnError) {
    const fs::path assets = TS_SOURCE_DIR "/assets";
    // Commands run before a bad line further down is even read.
    auto r =
        play("dump\nexpect /frame 0\n" + std::string(2 << 20, 'x') + "\n", assets, "EngineTest");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("script.txt:3: line is longer than 1048576 bytes"));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "the dump ran first";
    // The last line needs no newline.
    r = play("frames 2\nexpect /frame 2", assets, "EngineTest");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace ts::testing
