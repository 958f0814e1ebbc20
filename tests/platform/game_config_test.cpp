// The configuration asset: the game identifiers and outside addresses, and its errors.
#include "platform/game_config.h"
#include "engine_fixture.h"

namespace ts::testing {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// Builds a new document on each call, so a test can spoil its own copy without affecting the next
// case. It must parse with no errors: the cases below change one value and count exactly one.
Json goodConfig() {
    return Json::parse(R"({
      "primaryGameId": "1000001", "menuGameId": "1000002",
      "links": {"videoChannel": "https://a.example/v", "moreGames": "https://a.example/g",
                "socialLinksPanel": "https://a.example/s1",
                "socialSettingsPanel": "https://a.example/s2",
                "privacyLinksPanel": "https://a.example/p1",
                "privacySettingsPanel": "https://a.example/p2",
                "storePage": "https://a.example/store"}})");
}

TEST(GameConfig, EveryFaultIsOneLineNamingItsPath) {
    struct Case {
        const char* name;
        const char* pointer;  // the value to change ("" for the whole document)
        Json value;
        const char* error;
    };
    const Case cases[] = {
        {"short identifier", "/primaryGameId", "123456",
         "/primaryGameId: expected a 7-digit decimal string, got \"123456\""},
        {"letters", "/menuGameId", "12a4567", "/menuGameId: expected a 7-digit decimal string"},
        {"number, not text", "/menuGameId", 1234567,
         "/menuGameId: expected a 7-digit decimal string, got an integer"},
        {"same identifiers", "/menuGameId", "1000001",
         "/menuGameId: must differ from /primaryGameId"},
        {"plain http", "/links/storePage", "http://a.example/store",
         "/links/storePage: expected an https address"},
        {"not an object", "/links", Json::array(), "/links: expected an object of addresses"},
        {"unknown link", "/links/blog", "https://a.example/b", "/links/blog: unknown key"},
        {"unknown key", "/adNetwork", "x", "/adNetwork: unknown key"},
        {"top is not an object", "", Json::array(), "expected an object at the top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = goodConfig();
        // Indexing by pointer creates a missing key, which is how "/links/blog" and "/adNetwork"
        // get added. The empty pointer refers to the root, so that case replaces the whole
        // document with an array.
        j[Json::json_pointer(c.pointer)] = c.value;
        std::vector<std::string> errors;
        parseGameConfig(j, errors);
        // Stops before errors[0] is read from an empty list. The exact count also shows that one
        // fault brings no follow-on errors: "/links" as an array gives one line, not seven more
        // for missing addresses.
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_THAT(errors[0], HasSubstr(c.error));
    }
    // A missing value is named too.
    Json j = goodConfig();
    j["links"].erase("videoChannel");
    j.erase("primaryGameId");
    std::vector<std::string> errors;
    const GameConfig cfg = parseGameConfig(j, errors);
    // The identifier comes first although the link was erased first, so the order is the parser's
    // own.
    EXPECT_THAT(errors, ::testing::ElementsAre(HasSubstr("/primaryGameId: missing"),
                                               HasSubstr("/links/videoChannel: missing")));
    // A fault leaves only its own field empty; parsing goes on and the valid menu identifier is
    // still stored.
    EXPECT_EQ(cfg.primaryGameId, "");
    EXPECT_EQ(cfg.menuGameId, "1000002");
}

TEST_F(EngineTest, TheAssetLoadsOnceAndItsErrorsNameTheFile) {
    writeAsset("Config/Game.json", R"({"primaryGameId": "1000001", "menuGameId": "77",
        "links": {}})");
    const GameConfig& cfg = gameConfig(*engine_);
    EXPECT_EQ(cfg.primaryGameId, "1000001");
    // The two-digit "77" is reported and not kept.
    EXPECT_EQ(cfg.menuGameId, "");
    // Compares addresses, not contents: both calls must return the same object.
    EXPECT_EQ(&gameConfig(*engine_), &cfg) << "loaded once";
    const std::string file = (assets_ / "Config/Game.json").string();
    // One match after two calls to gameConfig means the second call did not log the errors again.
    EXPECT_EQ(engine_->log().countContaining(file + ": /menuGameId: expected a 7-digit"), 1u);
    EXPECT_EQ(engine_->log().countContaining(file + ": /links/storePage: missing"), 1u);
    EXPECT_EQ(engine_->resources().errorCount(), 8);  // the identifier and seven addresses
}

TEST(GameConfig, TheShippedAssetIsCompleteWithTwoDifferentIdentifiers) {
    std::ifstream in(TS_SOURCE_DIR "/assets/Config/Game.json");
    // A file that failed to open would otherwise make Json::parse throw on empty input.
    ASSERT_TRUE(in);
    std::vector<std::string> errors;
    const GameConfig cfg = parseGameConfig(Json::parse(in), errors);
    EXPECT_THAT(errors, ::testing::IsEmpty());
    EXPECT_NE(cfg.primaryGameId, cfg.menuGameId);
    EXPECT_EQ(cfg.primaryGameId.size(), 7u);
    // Searching backwards from position 0 can match only at the start, so 0 means the address has
    // this prefix.
    EXPECT_EQ(cfg.links.privacyLinksPanel.rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace ts::testing
