// SimpleAds against a service that records what it is asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ads/register_ads_types.h"
#include "ads/simple_ads.h"
#include "platform/ad_service.h"
#include "platform/engine.h"

namespace ts {
namespace {

using ::testing::ElementsAre;

// Writes every call as one line of text, in order, so a test can compare the whole list. Readiness
// queries are listed too, which is how an unwanted one would show up.
struct RecordingAds : EngineSystem, AdService {
    std::vector<std::string> calls;
    void initialize(std::string_view id, bool test) override {
        calls.push_back("initialize " + std::string(id) + (test ? " test" : ""));
    }
    bool isReady(std::string_view p) override {
        calls.push_back("isReady " + std::string(p));
        return false;
    }
    void show(std::string_view p, AdShowOptions) override {
        calls.push_back("show " + std::string(p));
    }
    void showDefault() override { calls.push_back("showDefault"); }
};

TEST(SimpleAds, InitialisesWithTheMenuIdentifierWhenCreatedAndShowsThePlainVideo) {
    std::string dir = (std::filesystem::temp_directory_path() / "ts_ads_XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs the writable string, and it
    // returns the path of the folder it made.
    const std::filesystem::path assets = ::mkdtemp(dir.data());
    std::filesystem::create_directories(assets / "Config");
    std::filesystem::create_directories(assets / "Scenes");
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // engine reads it. The two identifiers differ so that the expected call shows which one was
    // taken.
    std::ofstream(assets / "Config/Game.json") << R"({"primaryGameId": "1111111",
        "menuGameId": "2222222", "links": {"videoChannel": "https://a.example/1",
        "moreGames": "https://a.example/2", "socialLinksPanel": "https://a.example/3",
        "socialSettingsPanel": "https://a.example/4", "privacyLinksPanel": "https://a.example/5",
        "privacySettingsPanel": "https://a.example/6", "storePage": "https://a.example/7"}})";
    // Hidden: the creation step runs all the same.
    std::ofstream(assets / "Scenes/Menu.json")
        << R"({"objects": [{"name": "Ads", "shown": false, "components": [{"type": "SimpleAds"}]}]})";
    {
        EngineContext::Config config;
        config.assetsRoot = assets;
        EngineContext engine(config);
        engine.log().setEchoToStderr(false);
        registerAdsTypes(engine.types());
        // Added before the scene is loaded, because the initialise call is expected straight after
        // loading, before any frame has run.
        auto& ads = engine.addSystem<RecordingAds>();
        ASSERT_TRUE(engine.loadSceneNow("Menu"));
        EXPECT_THAT(ads.calls, ElementsAre("initialize 2222222 test"));
        engine.frame(0.02);
        // Drops what start-up recorded, so the next comparison sees only what ShowVideoAd causes.
        ads.calls.clear();
        // No readiness query, no handler: the service decides what becomes of it.
        SimpleAds* simple = engine.findComponents<SimpleAds>(true).front();
        simple->ShowVideoAd();
        EXPECT_THAT(ads.calls, ElementsAre("showDefault"));
        EXPECT_EQ(engine.resources().errorCount(), 0);
    }
    // Runs after the inner block has destroyed the engine that was using this folder.
    std::filesystem::remove_all(assets);
}

}  // namespace
}  // namespace ts
