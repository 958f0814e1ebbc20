// The level ladder table: the shipped file as the game reads it, and damaged rows reported by
// JSON path with values that unlock nothing.
#include "flow/levels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine_fixture.h"

namespace ts {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A valid row for a 1-based level number. The number is part of each name, so no two rows share a
// key, tag or scene, and a test can introduce one fault at a time. Level 1 alone has null for its
// unlock key and button tag, because nothing comes before it.
json row(int level) {
    const std::string n = std::to_string(level);
    return {{"scene", "Level" + n},
            {"unlockKey", level == 1 ? json(nullptr) : json("lockedlvl" + n)},
            {"nextButtonTag", level == 1 ? json(nullptr) : json("next" + n)},
            {"finishTag", "Finish" + n},
            {"fastPass", 200 + 10 * level},
            {"course", {{"finish", 800}}}};
}
// Rows are stored from index 0 while levels count from 1: level 3 sits at levels[2], and errors
// about it name /levels/2.
json ladder(int levels) {
    json rows = json::array();
    for (int level = 1; level <= levels; ++level) rows.push_back(row(level));
    return {{"levels", rows}};
}

TEST(LevelTable, TheShippedLadderReadsWholeAndEveryLevelButTheFirstIsOpenedFromTheOneBefore) {
    std::vector<std::string> errors;
    // The path starts at TS_SOURCE_DIR, so the file read is the one in the source tree. If it
    // cannot be read, json::parse throws and the test fails there.
    const LevelTable t = parseLevelTable(
        json::parse(std::ifstream(TS_SOURCE_DIR "/assets/Config/Levels.json")), errors);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // ASSERT rather than EXPECT, because the next lines dereference level(1), which is null in an
    // empty table.
    ASSERT_GE(t.count(), 2);
    EXPECT_TRUE(t.level(1)->unlockKey.empty());
    EXPECT_TRUE(t.level(1)->nextButtonTag.empty());
    for (int n = 1; n <= t.count(); ++n) {
        const LevelRow& r = *t.level(n);
        // Going from number to scene and back must return the same number, which also fails if two
        // levels share a scene.
        EXPECT_EQ(t.levelOfScene(r.scene), n);
        EXPECT_FALSE(r.finishTag.empty()) << n;
        // Being above 0 is not enough: a faulty line is left as INFINITY, which would pass that
        // half of the check.
        EXPECT_TRUE(std::isfinite(r.fastPass) && r.fastPass > 0.0f) << n;
        if (n >= 2) {
            EXPECT_FALSE(r.unlockKey.empty()) << n;
            EXPECT_FALSE(r.nextButtonTag.empty()) << n;
        }
    }
    // Numbers outside 1 to count() give a null pointer, and an unknown scene gives 0, which is
    // itself no valid level number. Callers can therefore tell "no level" apart in both
    // directions.
    EXPECT_EQ(t.level(0), nullptr);
    EXPECT_EQ(t.level(t.count() + 1), nullptr);
    EXPECT_EQ(t.levelOfScene("TestTrack"), 0);
}

TEST(LevelTable, ARowsValuesAreReadAsWritten) {
    std::vector<std::string> errors;
    const LevelTable t = parseLevelTable(ladder(7), errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(t.count(), 7);
    const LevelRow& seventh = *t.level(7);
    EXPECT_EQ(seventh.scene, "Level7");
    EXPECT_EQ(seventh.unlockKey, "lockedlvl7");
    EXPECT_EQ(seventh.nextButtonTag, "next7");
    EXPECT_EQ(seventh.finishTag, "Finish7");
    // 200 + 10 * 7 = 270, a whole number that a float holds exactly, so EXPECT_EQ is fine.
    EXPECT_EQ(seventh.fastPass, 270.0f);
}

// Each fault is one line naming its JSON path; the row keeps its place (the levels after it keep
// their numbers), a faulty line is never passed and a faulty name is empty.
TEST(LevelTable, EachFaultNamesItsPathAndLeavesAValueThatOpensNothing) {
    // The removed flag is separate from the value because a missing key and a key set to null are
    // different faults with different messages: "missing" against "got null".
    struct Case {
        const char* what;
        const char* key;
        bool removed;  // else set to `value`
        json value;
        const char* error;
        // A pointer to member lets one loop check whichever string field the case damages. Leave
        // it null for fastPass, which is a float and is compared with INFINITY instead.
        std::string LevelRow::*name;  // the value left; none: the fast-pass line
    };
    const Case cases[] = {
        {"no scene", "scene", true, {}, "/levels/2/scene: missing", &LevelRow::scene},
        {"an empty scene", "scene", false, "",
         "/levels/2/scene: expected the level's scene name, got an empty string", &LevelRow::scene},
        {"a numbered unlock key", "unlockKey", false, 3,
         "/levels/2/unlockKey: expected the progress key that opens it, got an integer",
         &LevelRow::unlockKey},
        {"no button tag",
         "nextButtonTag",
         true,
         {},
         "/levels/2/nextButtonTag: missing",
         &LevelRow::nextButtonTag},
        {"a null finish", "finishTag", false, nullptr,
         "/levels/2/finishTag: expected the finish volume's tag, got null", &LevelRow::finishTag},
        {"a line as text", "fastPass", false, "250",
         "/levels/2/fastPass: expected km/h above 0, got a string", nullptr},
        {"a line of 0", "fastPass", false, 0,
         "/levels/2/fastPass: expected km/h above 0 (at most 1e6), got 0", nullptr},
        {"a negative line", "fastPass", false, -5.5, "got -5.5", nullptr},
        {"no line", "fastPass", true, {}, "/levels/2/fastPass: missing", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh ladder for each case keeps the damage of one from reaching the next, so exactly
        // one error can be expected.
        json j = ladder(4);
        // This is a reference into j, so the edits below change the document that gets parsed.
        // Index 2 is level 3, in the middle of the ladder, with a level after it whose numbering
        // can be checked.
        json& r = j["levels"][2];
        if (c.removed)
            r.erase(c.key);
        else
            r[c.key] = c.value;
        std::vector<std::string> errors;
        const LevelTable t = parseLevelTable(j, errors);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        // Only a part has to match, since the -5.5 case lists just the end of its message.
        EXPECT_THAT(errors[0], HasSubstr(c.error)) << c.what;
        ASSERT_EQ(t.count(), 4) << c.what;
        const LevelRow& third = *t.level(3);
        if (c.name)
            EXPECT_EQ(third.*c.name, "") << c.what;
        else
            EXPECT_EQ(third.fastPass, INFINITY) << c.what;
        EXPECT_EQ(t.level(4)->scene, "Level4") << c.what << ": the next level keeps its number";
    }
}

TEST(LevelTable, TheFirstLevelIsAlwaysOpenAndTheTopMustBeALadder) {
    json j = ladder(2);
    // Index 0 is level 1. The key is reported and also dropped, so the level stays open even
    // though the file tried to lock it.
    j["levels"][0]["unlockKey"] = "lockedlvl1";
    std::vector<std::string> errors;
    LevelTable t = parseLevelTable(j, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("/levels/0/unlockKey: expected null (the first level is "
                                     "always open), got a string"));
    EXPECT_TRUE(t.level(1)->unlockKey.empty());

    // Four unusable tops: an array instead of an object, an empty list, a number instead of a
    // list, and a misspelt key around valid rows. Each must give a single error at /levels and a
    // table with no levels.
    for (const json& top : {json::array(), json{{"levels", json::array()}}, json{{"levels", 6}},
                            json{{"level", ladder(2)["levels"]}}}) {
        // The vector is reused, so it is emptied before each parse for the size check to count
        // that call's errors alone.
        errors.clear();
        t = parseLevelTable(top, errors);
        ASSERT_EQ(errors.size(), 1u) << top.dump();
        EXPECT_THAT(errors[0], HasSubstr("/levels: ")) << top.dump();
        EXPECT_EQ(t.count(), 0) << top.dump();
    }
    errors.clear();
    j = ladder(3);
    // A row that is no object at all still takes up its place: the count stays 3 and Level3 is
    // still level 3, not 2.
    j["levels"][1] = "Level2";
    t = parseLevelTable(j, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("/levels/1: expected a level (an object), got a string"));
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.level(3)->scene, "Level3");
}

// A key, tag or scene stands for one level only; the last level alone may end on another's
// finish line, since nothing comes after it to open.
TEST(LevelTable, ALevelsKeysAreItsOwnButTheLastMayShareAFinish) {
    json j = ladder(6);
    // Index 5 is level 6, the last of this ladder, the one place where a repeated finish tag is
    // accepted without an error.
    j["levels"][5]["finishTag"] = "Finish5";  // as the shipped Level6
    std::vector<std::string> errors;
    LevelTable t = parseLevelTable(j, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(t.level(6)->finishTag, "Finish5");

    struct Case {
        int row;
        const char* key;
        const char* error;
    };
    // Rows 4 and 5 are levels 5 and 6. The finish tag is repeated in row 4 because the last row
    // would be allowed to share it; the scene is repeated in row 5 to show that the exception
    // covers the finish tag only.
    const Case cases[] = {
        {4, "finishTag", "/levels/4/finishTag: \"Finish4\" is /levels/3's already"},
        {4, "unlockKey", "/levels/4/unlockKey: \"lockedlvl4\" is /levels/3's already"},
        {4, "nextButtonTag", "/levels/4/nextButtonTag: \"next4\" is /levels/3's already"},
        {5, "scene", "/levels/5/scene: \"Level4\" is /levels/3's already"},
    };
    for (const Case& c : cases) {
        j = ladder(6);
        // Copies the field from level 4, at index 3. The later row gets the blame and the message
        // points back to the first holder, hence "Finish4" beside /levels/3.
        j["levels"][c.row][c.key] = j["levels"][3][c.key];
        errors.clear();
        t = parseLevelTable(j, errors);
        ASSERT_EQ(errors.size(), 1u) << c.key;
        EXPECT_EQ(errors[0], c.error);
    }
    // The repeat is cleared: one finish line never opens two levels.
    EXPECT_TRUE(t.level(6)->scene.empty());
}

// Each test gets its own engine and assets folder from the base fixture, because levelTable works
// on an engine and not on a bare JSON value.
class LevelTableStoreTest : public testing::EngineTest {};

TEST_F(LevelTableStoreTest, AnAssetFolderWithoutALadderHasNoLevelsAndABrokenOneNamesTheFile) {
    // No ladder file has been written yet. Its absence means zero levels and is not counted as an
    // error, unlike a file that is present but damaged.
    EXPECT_EQ(levelTable(*engine_).count(), 0);
    EXPECT_EQ(engine_->resources().errorCount(), 0);

    EngineContext::Config config;
    config.assetsRoot = assets_;
    // A second engine on the same folder, not yet asked for its table: levelTable reads once per
    // engine and then keeps the result, so a file changed later needs a new engine to be seen.
    auto other = std::make_unique<EngineContext>(config);
    // The errors below are expected, so they are kept off the console; they still reach the log
    // that is searched further down.
    other->log().setEchoToStderr(false);
    json j = ladder(3);
    j["levels"][1]["fastPass"] = "fast";
    // The file appears after the engine was built and is still picked up, since the table is read
    // at the first levelTable call.
    writeAsset("Config/Levels.json", j.dump());
    const LevelTable& t = levelTable(*other);
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(other->resources().errorCount(), 1);
    // The log line is the file's full path followed by the parser's own message, and it must
    // appear exactly once.
    EXPECT_EQ(other->log().countContaining((assets_ / "Config/Levels.json").string() +
                                           ": /levels/1/fastPass: expected km/h above 0"),
              1u);
    EXPECT_EQ(&levelTable(*other), &t) << "read once, then shared";

    // A third engine, because the second already holds its table and would not read the new text.
    auto malformed = std::make_unique<EngineContext>(config);
    malformed->log().setEchoToStderr(false);
    // The array and the object are never closed, so the text is not JSON at all. No level
    // survives, whereas the single bad row above left all 3 in place.
    writeAsset("Config/Levels.json", R"({"levels": [)");
    EXPECT_EQ(levelTable(*malformed).count(), 0);
    EXPECT_GE(malformed->resources().errorCount(), 1);
}

}  // namespace
}  // namespace ts
