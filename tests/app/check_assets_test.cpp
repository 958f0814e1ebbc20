// `trapspeed check-assets` on copies of the shipped assets with one fault each: a level that
// lost a tag the game looks up, a broken reference, a value out of its range. Each is reported
// by the file it is in, with exit 3; the shipped assets themselves pass (a test of its own in
// tests/app/CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_process.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Plants one fault at a time in a copy of the assets, runs the built `trapspeed` on that copy and
// looks for the matching line in its output. A row of the case table gives a file, the text to
// replace in it and part of the expected report. The rows run in turn through `assetsWith` and
// then `check`, all under the one temporary folder the fixture makes and removes.
class CheckAssets : public ::testing::Test {
  protected:
    CheckAssets() {
        // `mkdtemp` overwrites the six X's in place with a unique suffix, so the template has to
        // be a writable string and not a literal.
        std::string dir = (fs::temp_directory_path() / "ts_check_XXXXXX").string();
        dir_ = ::mkdtemp(dir.data());
    }
    ~CheckAssets() override { fs::remove_all(dir_); }

    ProcessResult check(const fs::path& assets) {
        return runProcess(
            {TS_BINARY_DIR "/src/app/trapspeed", "--assets", assets.string(), "check-assets"});
    }

    fs::path dir_;
};

TEST_F(CheckAssets, EachMissingTagOrBrokenReferenceIsReportedByItsFile) {
    struct Case {
        const char* name;
        std::string file, from, to;
        // Matched as a substring, so a row may stop early: the Car7 row ends at ":4:", the line
        // where reading fails, and leaves the parser's wording open.
        std::string line;  // a line of the report
    };
    // An edit to Scenes/LevelInterface.json is expected under the level being checked, Level1 or
    // Level4, not under the edited file. Rows quoting a full path need the copy to sit at `dir_ /
    // "assets"`. Each `from` has to match the shipped text exactly, line break and indentation
    // included, as in the marker post's "0.14,\n         1.1,".
    const std::vector<Case> cases = {
        {"a level without its spawn point", "Scenes/Level2.json", "\"tag\": \"SpawnPoint\"",
         "\"tag\": \"Untagged\"",
         "Scenes/Level2.json: CarSelector: no shown object tagged \"SpawnPoint\""},
        {"a level without its finish", "Scenes/Level3.json", "\"tag\": \"Finish3\"",
         "\"tag\": \"Untagged\"",
         "Scenes/Level3.json: no trigger volume tagged \"Finish3\", level 3's finish"},
        {"a shop without its engine button", "Scenes/LevelInterface.json",
         "\"tag\": \"EngineUpgradeBut\"", "\"tag\": \"Untagged\"",
         "Scenes/Level1.json: VTX_CarControllerV3: no shown object tagged \"EngineUpgradeBut\""},
        {"a finish panel without its next-level button", "Scenes/LevelInterface.json",
         "\"tag\": \"nextdoi\"", "\"tag\": \"Untagged\"",
         "Scenes/Level4.json: VTX_CarControllerV3: no shown object tagged \"nextdoi\""},
        {"a showroom car that is not there", "Scenes/LevelInterface.json",
         "\"Car3\": \"Cars/Car3\"", "\"Car3\": \"Cars/Nope\"",
         "Scenes/Level1.json: " + (dir_ / "assets").string() +
             "/Scenes/LevelInterface.json: /objects/"},
        {"a listed scene without a file", "scenes.json", "\"EngineTest2\"", "\"EngineTest3\"",
         "scenes.json: names the scene \"EngineTest3\", which has no file"},
        {"a marker post of negative height", "Scenes/Level1.json", "0.14,\n         1.1,",
         "0.14,\n         -1.1,",
         "Scenes/Level1.json: " + (dir_ / "assets").string() +
             "/Scenes/Level1.json: /objects/4/children/0/components/0/boxes/0/4: a box's size "
             "cannot be negative, got -1.1"},
        {"a car out of its range", "Cars/Car3.json", "\"mass\": 1240", "\"mass\": 0",
         "Cars/Car3.json: " + (dir_ / "assets").string() +
             "/Cars/Car3.json: /components/0/mass: expected a value from 0.01"},
        {"a car that does not read", "Cars/Car7.json", "\"components\":", "\"components\"",
         "Cars/Car7.json: " + (dir_ / "assets").string() + "/Cars/Car7.json:4:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path assets = assetsWith(dir_, c.file, c.from, c.to);
        const auto r = check(assets);
        // An EXPECT, so one failing row doesn't hide the results of the rows after it.
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(c.line));
        EXPECT_THAT(r.out, HasSubstr("check-assets: ")) << "the summary line";
    }
}

}  // namespace
}  // namespace ts::testing
