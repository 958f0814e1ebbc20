#pragma once
// The shipped level ladder with a small scene per level on a temporary assets folder: the first
// level carries the boot object (and whatever else a test adds to it), each level a marker object
// named after it.
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/boot.h"
#include "flow/levels.h"
#include "platform/engine_fixture.h"
#include "platform/store/key_value_store.h"

namespace ts::flow_testing {

using nlohmann::json;

class LevelsTest : public ts::testing::EngineTest {
  protected:
    LevelsTest() {
        registerFlowTypes(engine_->types());
        // The game's configuration and its ladder, as shipped.
        for (const char* config : {"Config/Game.json", "Config/Levels.json"}) {
            std::ifstream shipped(std::string(TS_SOURCE_DIR "/assets/") + config);
            writeAsset(config, std::string(std::istreambuf_iterator<char>(shipped), {}));
        }
        SceneList list;
        for (int level = 1; level <= ladder().count(); ++level) {
            list.names.push_back(sceneOf(level));
            if (level > 1) writeLevel(level, json::array());
        }
        engine_->setSceneList(list);
        writeLevel(1, json::array({bootObject()}));
    }

    const LevelTable& ladder() { return levelTable(*engine_); }
    std::string sceneOf(int level) { return ladder().level(level)->scene; }

    static json bootObject() {
        return {{"name", "Boot"}, {"tag", "LoadLevel"}, {"components", {{{"type", "LoadLevel"}}}}};
    }
    // A level scene: its marker object, then `extra` objects.
    void writeLevel(int level, const json& extra) {
        json objects = json::array({{{"name", "Marker " + sceneOf(level)}}});
        for (const json& o : extra) objects.push_back(o);
        writeAsset("Scenes/" + sceneOf(level) + ".json", json{{"objects", objects}}.dump());
    }

    // Opens the game in "Level1" and lets the boot object's first frame and any resume it asked
    // for take effect.
    void launch() {
        ASSERT_TRUE(engine_->loadSceneNow("Level1"));
        frames(2);
    }
    // A load of `scene` requested between frames, and the frames that bring it in and let a
    // resume it triggers take effect.
    void load(const std::string& scene) {
        engine_->loadScene(scene);
        frames(2);
    }
    const std::string& scene() const { return engine_->activeSceneName(); }

    std::vector<LoadLevel*> boots() const { return engine_->findComponents<LoadLevel>(true); }
    LoadLevel& theBoot() {
        auto all = boots();
        EXPECT_EQ(all.size(), 1u);
        return *all.front();
    }

    // Frames of 0.02 s until `seconds` of game time have passed since `from`.
    void runUntil(double from, double seconds) {
        while (engine_->time().time + 1e-9 < from + seconds) frames(1);
    }
    double now() const { return engine_->time().time; }

    KeyValueStore& store() { return engine_->store(); }
    int starts() { return store().getInt("starts", 0); }
    int resetint() { return store().getInt("resetint", 0); }
};

}  // namespace ts::flow_testing
