// A level added to the ladder is one row of the table: the car's next-level operation, the
// selector's numbered members and operations, and the finish that opens it all follow from it.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "flow/levels.h"
#include "game_fixture.h"
#include "menus/level_selector.h"

namespace ts::game_testing {
namespace {

// The shipped ladder and a seventh level after it; the sixth gets a finish line of its own.
std::shared_ptr<const LevelTable> sevenLevels() {
    std::vector<std::string> errors;
    nlohmann::json j =
        nlohmann::json::parse(std::ifstream(TS_SOURCE_DIR "/assets/Config/Levels.json"));
    nlohmann::json& rows = j["levels"];
    nlohmann::json seventh = rows.back();
    rows.back()["finishTag"] = "Finish6";
    seventh["scene"] = "Level7";
    seventh["unlockKey"] = "lockedlvl7";
    seventh["nextButtonTag"] = "nextsapte";
    seventh["finishTag"] = "Finish7";
    seventh["fastPass"] = 360;
    rows.push_back(seventh);
    auto table = std::make_shared<LevelTable>(parseLevelTable(j, errors));
    EXPECT_TRUE(errors.empty()) << errors.front();
    return table;
}

class SeventhLevelTest : public GameTest {
  protected:
    SeventhLevelTest() : GameTest(sevenLevels()) {}
};

TEST_F(SeventhLevelTest, ItsNamesAreRegisteredAndTheSixthLevelsFinishOpensIt) {
    ASSERT_EQ(ladder().count(), 7);
    const TypeInfo& car = *engine_->types().find("VTX_CarControllerV3");
    EXPECT_NE(car.op("Nextlvl7"), nullptr);
    EXPECT_EQ(car.op("Nextlvl8"), nullptr);
    EXPECT_NE(car.field("NextLvl7But"), nullptr);
    EXPECT_EQ(car.field("NextLvl8But"), nullptr);
    const TypeInfo& selector = *engine_->types().find("LevelSelector");
    for (const char* field : {"LevelImg7", "Select7", "Locked7", "Next7", "Back6", "lockedlvl7"})
        EXPECT_NE(selector.field(field), nullptr) << field;
    EXPECT_EQ(selector.field("Back7"), nullptr) << "no page after the last";
    for (const char* op : {"Next7c", "Back6c", "LoadLVL7"})
        EXPECT_NE(selector.op(op), nullptr) << op;

    load();  // the shipped Level1 has no button tagged for the new level yet
    EXPECT_EQ(errorsNaming("\"nextsapte\""), 1u);
    leave("Finish6", 361.0f);
    EXPECT_TRUE(shown("FinishPanel"));
    EXPECT_EQ(store().getInt("lockedlvl7", 0), 1);
    EXPECT_EQ(store().getInt("levelreach", 0), 7);
    // The fifth level's line opens the sixth only, now that the sixth has a line of its own.
    store().clear();
    load();
    leave("Finish5", 341.0f);
    EXPECT_EQ(store().getInt("lockedlvl6", 0), 1);
    EXPECT_EQ(store().getInt("lockedlvl7", 0), 0);
    EXPECT_EQ(store().getInt("levelreach", 0), 6);
}

}  // namespace
}  // namespace ts::game_testing
