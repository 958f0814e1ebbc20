#pragma once
// The game in this process, played by the script driver headless: the windowed game's setup
// (every type, physics, silent audio, the local ad service) on a store in memory, for tests that
// look at its objects between script lines.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/game_setup.h"
#include "app/script_driver.h"
#include "game/car_controller.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"

namespace ts::app {

class InProcessGame {
  public:
    InProcessGame() : game_(makeGame(options(), GameOptions{.memoryStore = true})) {
        engine().log().setEchoToStderr(false);
        driver_ = std::make_unique<ScriptDriver>(engine(), ScriptOptions{}, out_, err_);
    }
    EngineContext& engine() { return *game_.engine; }
    // Plays script lines; their exit code (kScriptOk when they all ran).
    int play(const std::string& script) {
        err_.str("");
        return driver_->run(script, "script");
    }
    // Plays script lines that must succeed; false (with the driver's words) when they fail.
    bool run(const std::string& script) {
        if (play(script) == kScriptOk) return true;
        ADD_FAILURE() << "the script failed:\n" << script << "\n" << err_.str();
        return false;
    }
    std::string errors() const { return err_.str(); }
    // The car leaves the finish volume tagged `tag` at `kmh`, as a run's finish is made.
    void finishAt(const std::string& tag, float kmh) {
        SceneObject& volume = engine().createObject("Test Finish");
        volume.setTag(tag);
        volume.setPosition({0.0f, -100.0f, 0.0f});
        auto& box = volume.addComponent<BoxCollider>();
        box.isTrigger = true;
        auto* car = engine().findWithTag("Player")->getComponent<VTX_CarControllerV3>();
        car->speed = kmh;
        car->FinishTrigger(box);
    }
    VTX_CarControllerV3* car() {
        SceneObject* o = engine().findWithTag("Player");
        return o ? o->getComponent<VTX_CarControllerV3>() : nullptr;
    }

  private:
    static AppOptions options() {
        AppOptions o;
        o.assetsDir = TS_SOURCE_DIR "/assets";
        o.seed = 1;
        return o;
    }
    GameContext game_;
    std::ostringstream out_, err_;
    std::unique_ptr<ScriptDriver> driver_;
};

}  // namespace ts::app
