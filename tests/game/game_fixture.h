#pragma once
// The game's engine (every type, physics, silent audio, a memory store) on a level scene, with
// a scripted ad service standing in for the real one, so a test decides every video's answer.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "flow/levels.h"
#include "game/car_controller.h"
#include "game/car_selector.h"
#include "game/hold_speed.h"
#include "game/money.h"
#include "platform/ad_service.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "vehicle/ai_car_controller.h"

namespace ts::game_testing {

// The ladder as shipped (assets/Config/Levels.json), for tests that need it before an engine.
inline LevelTable shippedLadder() {
    std::vector<std::string> errors;
    LevelTable ladder = parseLevelTable(
        nlohmann::json::parse(std::ifstream(TS_SOURCE_DIR "/assets/Config/Levels.json")), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return ladder;
}

// A garage car's file as shipped (assets/Cars/CarN.json), and what tests read in it: a child
// object by name, an object's mesh renderer.
inline nlohmann::json shippedCar(int car) {
    return nlohmann::json::parse(std::ifstream(std::string(TS_SOURCE_DIR) + "/assets/Cars/Car" +
                                               std::to_string(car) + ".json"));
}
inline const nlohmann::json& childNamed(const nlohmann::json& o, const std::string& name) {
    for (const nlohmann::json& c : o.at("children"))
        if (c.at("name") == name) return c;
    throw std::runtime_error("no child " + name);
}
inline const nlohmann::json& meshOf(const nlohmann::json& o) {
    for (const nlohmann::json& c : o.at("components"))
        if (c.at("type") == "MeshRenderer") return c;
    throw std::runtime_error("no mesh on " + o.at("name").get<std::string>());
}

// Records every readiness query and show request; answers only when the test says so, between
// frames, as the service does. Results for a requester that is gone are dropped unless
// `deliverToGone` is set (a misbehaving service, to show the car guards itself too).
class ScriptedAds : public EngineSystem, public AdService {
  public:
    struct Request {
        std::string placement;
        AdShowOptions options;
    };
    bool ready = false;
    bool deliverToGone = false;
    std::vector<std::string> queries;
    std::deque<Request> pending;
    int shows = 0;
    std::string lastGameId;

    void initialize(std::string_view gameId, bool) override { lastGameId = gameId; }
    bool isReady(std::string_view placement) override {
        queries.emplace_back(placement);
        return ready;
    }
    void show(std::string_view placement, AdShowOptions options) override {
        ++shows;
        pending.push_back({std::string(placement), std::move(options)});
    }
    void showDefault() override {}

    // Answers the oldest open request.
    void answer(AdShowResult result) {
        ASSERT_FALSE(pending.empty());
        Request r = std::move(pending.front());
        pending.pop_front();
        if (!r.options.requester && !deliverToGone) return;
        if (r.options.resultCallback) r.options.resultCallback(result);
    }
};

class GameTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 0.02f;

    GameTest() : GameTest(nullptr) {}
    // The game on a ladder of the test's own instead of the shipped one (null: the shipped).
    explicit GameTest(std::shared_ptr<const LevelTable> ladder) {
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::path(TS_SOURCE_DIR) / "assets";
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        if (ladder) sharedRecordStore<LevelTableStore>(*engine_).set(std::move(ladder));
        app::registerAllTypes(*engine_);
        engine_->addSystem<PhysicsSystem>(*engine_);
        addAudioSystem(*engine_, false);
        ads_ = &engine_->addSystem<ScriptedAds>();
        app::loadSceneList(*engine_);
    }
    ~GameTest() override { engine_->destroyAllObjects(); }

    KeyValueStore& store() { return engine_->store(); }
    const LevelTable& ladder() { return levelTable(*engine_); }

    // Loads a scene now and runs its first frame.
    void load(const std::string& scene = "Level1") {
        ASSERT_TRUE(engine_->loadSceneNow(scene));
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kDt);
    }
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

    VTX_CarControllerV3* car() const {
        SceneObject* o = engine_->findWithTag("Player");
        return o ? o->getComponent<VTX_CarControllerV3>() : nullptr;
    }
    SceneObject& tagged(const std::string& tag) {
        SceneObject* o = engine_->findWithTag(tag);
        EXPECT_NE(o, nullptr) << tag;
        return *o;
    }
    // An object by tag whether or not it is shown (hidden panels, badges).
    SceneObject* anyTagged(const std::string& tag) const {
        SceneObject* found = nullptr;
        for (auto* c : engine_->findComponents<UiRect>(true))
            if (c->object().tag() == tag) found = &c->object();
        return found;
    }
    std::string text(const std::string& tag) const {
        SceneObject* o = anyTagged(tag);
        TextWidget* t = o ? o->getComponent<TextWidget>() : nullptr;
        return t ? t->text : std::string("<none>");
    }
    bool shown(const std::string& tag) const {
        SceneObject* o = anyTagged(tag);
        return o && o->activeInHierarchy();
    }
    Button& buttonOf(const std::string& tag) const {
        return *anyTagged(tag)->getComponent<Button>();
    }

    // A trigger volume with `tag`, as the finish lines and pickups are.
    Collider& volume(const std::string& tag) {
        SceneObject& o = engine_->createObject("Volume " + tag);
        o.setTag(tag);
        o.setPosition({0.0f, -100.0f, 0.0f});  // out of the car's way
        auto& box = o.addComponent<BoxCollider>();
        box.isTrigger = true;
        return box;
    }

    // The car leaves a volume at `kmh` (the physics would overwrite the speed in its next step).
    void leave(const std::string& tag, float kmh) {
        VTX_CarControllerV3* c = car();
        ASSERT_NE(c, nullptr);
        c->speed = kmh;
        c->FinishTrigger(volume(tag));
    }

    std::size_t errorsNaming(const std::string& what) const {
        std::size_t n = 0;
        for (const auto& l : engine_->log().captured())
            if (l.level == LogLevel::Error && l.text.find(what) != std::string::npos) ++n;
        return n;
    }

    std::unique_ptr<EngineContext> engine_;
    ScriptedAds* ads_ = nullptr;
};

}  // namespace ts::game_testing
