// The balance runs: one engine per run played through the script driver (Session), a run held
// down to the finish (holdToTheFinish), the grid's runs (playRun), the shop's policies
// (pickUpgrade, spend, takeFreeOffer), the level selector and showroom as a player uses them,
// the fresh player's climb up the ladder (simulateFreshPlayer) and the threads (runParallel).
// The levels, their lines and their next-level buttons come from the ladder (flow/levels.h).
#include "app/balance.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>

#include <glm/geometric.hpp>

#include "app/game_setup.h"
#include "app/measured_runs.h"
#include "app/script_driver.h"
#include "flow/levels.h"
#include "game/car_controller.h"
#include "menus/tuning.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "vehicle/ai_car_controller.h"

namespace ts::app::balance {

namespace {

constexpr int kFps = 50;  // the script driver's default: one physics step a frame
// A player looks at the scene before pressing Play: by then the scene's free offer (0.1 s after
// the car is created) is open, as it is for anyone who reads the shop.
constexpr int kLookFrames = 10;
// Collect reloads the level 0.1 s after the press; the other ways out load at once.
constexpr int kWayOutFrames = 25;
// Cash enough for every upgrade state a run asks for (engine 40 costs 287 000 in all).
constexpr std::int32_t kSetupCash = 100'000'000;

// The three shop tracks as the player sees them: a button (by tag), its free badge, the car's
// level and price.
struct ShopTrack {
    const char* buttonTag;
    Ref<SceneObject> VTX_CarControllerV3::*badge;
    std::int32_t VTX_CarControllerV3::*level;
    std::int32_t VTX_CarControllerV3::*price;
};
constexpr ShopTrack kShop[3] = {
    {"EngineUpgradeBut", &VTX_CarControllerV3::EngineUpgFree, &VTX_CarControllerV3::EngineLevel,
     &VTX_CarControllerV3::EngineUpgradePrice},
    {"BoostUpgradeBut", &VTX_CarControllerV3::BoostUpgFree, &VTX_CarControllerV3::BoostLevel,
     &VTX_CarControllerV3::BoostUpgradePrice},
    {"EarningsUpgradeBut", &VTX_CarControllerV3::EarningsUpgFree,
     &VTX_CarControllerV3::EarningsLevel, &VTX_CarControllerV3::EarningsUpgradePrice},
};

bool shownObject(const Ref<SceneObject>& o) {
    const SceneObject* p = o.get();
    return p && p->activeInHierarchy();
}

// The distance of `p` from the course's centre line, on the ground plane.
float offCentre(const std::vector<glm::vec3>& course, glm::vec3 p) {
    p.y = 0.0f;
    if (course.size() < 2) return std::abs(p.x);
    float best = INFINITY;
    for (std::size_t i = 0; i + 1 < course.size(); ++i) {
        glm::vec3 a = course[i], b = course[i + 1];
        a.y = b.y = 0.0f;
        const glm::vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(p - (a + ab * t)));
    }
    return best;
}

// Roll of the body about its own forward axis, degrees (0 upright, 180 on its roof).
float rollDegrees(const SceneObject& car) {
    return std::abs(glm::degrees(std::atan2(car.right().y, car.up().y)));
}

// One engine with its in-memory store, played through the script driver's commands. Every
// command also lands in `script`, so what was played can be played again by `trapspeed play`.
class Session {
  public:
    // `cards`: the garage's cards are measured (inside the frame that shows them), as a player
    // reads them; a run that only plays the course needs none.
    Session(const Settings& settings, AdStartState ads, bool cards = false) {
        EngineContext::Config config;
        config.assetsRoot = resolveAssetsDir(settings.app);
        config.seed = settings.app.seed.value_or(1);
        engine_ = std::make_unique<EngineContext>(std::move(config));
        EngineContext& engine = *engine_;
        engine.log().setEchoToStderr(false);
        engine.web().settings().dryRun = true;
        engine.setStore(store_);
        registerAllTypes(engine);
        engine.addSystem<PhysicsSystem>(engine);
        addAudioSystem(engine, false).setMixUnread(true);
        auto& service = engine.addSystem<LocalAdService>(engine);
        service.apply(ads);
        service.setVideoSeconds(0.0);
        if (cards) engine.addSystem<MeasuredRuns>(engine, settings, MeasuredRuns::Mode::Immediate);
        loadSceneList(engine);
        driver_ = std::make_unique<ScriptDriver>(engine, ScriptOptions{kFps}, out_, err_);
    }
    ~Session() {
        driver_.reset();
        engine_->destroyAllObjects();
        engine_.reset();
    }

    EngineContext& engine() { return *engine_; }
    KeyValueStore& store() { return store_; }
    std::vector<std::string>& script() { return script_; }
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

    // One script command; false (and error() says why) when the driver refused it.
    bool exec(const std::string& line) {
        if (failed()) return false;
        script_.push_back(line);
        err_.str("");
        if (driver_->run(line, "balance") != kScriptOk) {
            error_ = err_.str().empty() ? "\"" + line + "\" failed" : err_.str();
            while (!error_.empty() && error_.back() == '\n') error_.pop_back();
            return false;
        }
        return true;
    }
    // A line for a replay only (prints, comments): not played here.
    void note(const std::string& line) { script_.push_back(line); }
    void frames(int n) {
        if (failed() || n <= 0) return;
        driver_->frames(n);
        static constexpr std::string_view kFrames = "frames ";
        if (!script_.empty() && script_.back().starts_with(kFrames)) {
            const int before = std::stoi(script_.back().substr(kFrames.size()));
            script_.back() = std::string(kFrames) + std::to_string(before + n);
        } else {
            script_.push_back(std::string(kFrames) + std::to_string(n));
        }
    }
    void fail(std::string why) {
        if (!failed()) error_ = std::move(why);
    }
    // The first error line of the game's log since the last call, if any.
    std::string logError() {
        for (const LogLine& l : engine_->log().takeCaptured())
            if (l.level == LogLevel::Error) return l.text;
        return {};
    }

  private:
    MemoryStore store_;  // declared first: the engine's objects write it while they go
    std::unique_ptr<EngineContext> engine_;
    std::ostringstream out_, err_;
    std::unique_ptr<ScriptDriver> driver_;
    std::vector<std::string> script_;
    std::string error_;
};

VTX_CarControllerV3* playerCar(EngineContext& engine) {
    SceneObject* o = engine.findWithTag("Player");
    return o ? o->getComponent<VTX_CarControllerV3>() : nullptr;
}

// The fast-pass line of the finish volume the scene carries, as the game's finish handling
// reads the ladder: the first level with a level after it whose finish tag is in the scene.
std::optional<float> sceneThreshold(EngineContext& engine) {
    const LevelTable& ladder = levelTable(engine);
    for (int level = 1; level < ladder.count(); ++level)
        if (engine.findWithTag(ladder.level(level)->finishTag))
            return ladder.level(level)->fastPass;
    return std::nullopt;
}

// The car's number from its object's name ("Car7" → 7), 0 for another car.
int carNumber(const VTX_CarControllerV3& car) {
    for (int n = 1; n <= kCars; ++n)
        if (car.object().name() == "Car" + std::to_string(n)) return n;
    return 0;
}

// The level the active scene is (1 … the ladder's last), 0 for any other scene.
int activeLevel(EngineContext& engine) {
    return levelTable(engine).levelOfScene(engine.activeSceneName());
}

// The tag of the finish panel's button that leads to `level`.
std::string nextButtonTag(EngineContext& engine, int level) {
    const LevelRow* row = levelTable(engine).level(level);
    return row ? row->nextButtonTag : std::string();
}

struct Outcome {
    bool finished = false;
    float finishKmh = 0.0f;
    double runSeconds = 0.0;
    bool pass = false;
    int nextLevel = 0;  // the level the shown next-level button leads to
    float maxLateral = 0.0f;
    float maxRoll = 0.0f;
    double zeroTo100Seconds = std::numeric_limits<double>::quiet_NaN();
};

constexpr float kZeroTo100Kmh = 100.0f;

// Play, then the screen held from the next frame until the finish panel shows; the finger
// leaves the screen in the frame after.
Outcome holdToTheFinish(Session& s, const Settings& settings) {
    Outcome o;
    EngineContext& engine = s.engine();
    VTX_CarControllerV3* car = playerCar(engine);
    if (!car) {
        s.fail("no car tagged \"Player\" in " + engine.activeSceneName());
        return o;
    }
    if (!s.exec("click PlayBut")) return o;
    const double start = engine.time().time;
    s.frames(1);
    if (!s.exec("pointer down")) return o;
    const double released = engine.time().time;
    const VTX_AICarController* driver = car->object().getComponent<VTX_AICarController>();
    const std::vector<glm::vec3> course = driver ? driver->course() : std::vector<glm::vec3>{};
    const int maxFrames = static_cast<int>(std::ceil(settings.maxRunSeconds * kFps));
    for (int f = 0; f < maxFrames && !s.failed(); ++f) {
        s.frames(1);
        const SceneObject& body = car->object();
        o.maxLateral = std::max(o.maxLateral, offCentre(course, body.position()));
        o.maxRoll = std::max(o.maxRoll, rollDegrees(body));
        if (std::isnan(o.zeroTo100Seconds) && car->speed >= kZeroTo100Kmh)
            o.zeroTo100Seconds = engine.time().time - released;
        if (shownObject(car->FinishPanel)) {
            o.finished = true;
            break;
        }
    }
    o.runSeconds = engine.time().time - start;
    s.exec("pointer up");
    s.frames(1);
    o.finishKmh = car->caughtspeed;
    for (std::size_t level = 2; level < car->nextLevelButtons.size(); ++level)
        if (shownObject(car->nextLevelButtons[level])) {
            o.pass = true;
            o.nextLevel = static_cast<int>(level);
        }
    return o;
}

// Buys `count` upgrades of one track with the shop button, as a player with the cash would.
bool buy(Session& s, const ShopTrack& track, int count) {
    for (int i = 0; i < count; ++i)
        if (!s.exec(std::string("click ") + track.buttonTag)) return false;
    return true;
}

// The rating prompt (fifth scene start) covers the menu buttons: the player says LATER.
void dismissRatingPrompt(Session& s) {
    if (s.engine().find("Canvas/RatePanel")) s.exec("click Canvas/RatePanel/Close");
}

}  // namespace

std::string flags(const RunResult& r, const Bounds& b) {
    std::string out;
    auto add = [&out](const char* f) {
        if (!out.empty()) out += ' ';
        out += f;
    };
    if (!r.error.empty()) add("ERROR");
    if (!r.finished) add("DNF");
    if (r.maxLateral > b.roadMetres)
        add("OFFROAD");
    else if (r.maxLateral > b.weaveMetres)
        add("WEAVE");
    if (r.maxRoll > b.rollDegrees) add("ROLL");
    return out;
}

RunResult playRun(const Settings& settings, const RunSpec& plan) {
    RunResult r;
    r.plan = plan;
    Session s(settings, AdStartState::Off);
    EngineContext& engine = s.engine();
    KeyValueStore& store = s.store();
    const LevelTable& ladder = levelTable(engine);
    if (!ladder.level(plan.level)) {
        r.error = "the ladder has no level " + std::to_string(plan.level);
        return r;
    }
    // The car chosen and every level up to this one open, as a player who got here has them.
    store.setInt("carselected", plan.car);
    if (plan.car >= 2) store.setInt("locked" + std::to_string(plan.car), 1);
    for (int l = 2; l <= plan.level; ++l)
        if (const std::string& key = ladder.level(l)->unlockKey; !key.empty()) store.setInt(key, 1);
    store.setInt("Cash", kSetupCash);
    // The car's tuning under its object's name, as the tuning panel saves it.
    const std::string car = "Car" + std::to_string(plan.car);
    for (const auto& [suffix, value] : {std::pair{tuningkeys::kFrontCamber, plan.frontCamber},
                                        std::pair{tuningkeys::kRearCamber, plan.rearCamber},
                                        std::pair{tuningkeys::kFrontDistance, plan.frontTravel},
                                        std::pair{tuningkeys::kRearDistance, plan.rearTravel}})
        if (value) store.setFloat(car + std::string(suffix), *value);
    const std::string scene = ladder.level(plan.level)->scene;
    if (!engine.loadSceneNow(scene)) {
        r.error = "cannot load scene \"" + scene + "\"";
        return r;
    }
    // The upgrades bought in the shop, before its free offer opens (0.1 s in).
    s.frames(1);
    if (!buy(s, kShop[0], plan.engine) || !buy(s, kShop[1], plan.boost) ||
        !buy(s, kShop[2], plan.earnings)) {
        r.error = s.error();
        return r;
    }
    if (VTX_CarControllerV3* car = playerCar(engine); !car || car->EngineLevel != plan.engine ||
                                                      car->BoostLevel != plan.boost ||
                                                      car->EarningsLevel != plan.earnings) {
        r.error = "the shop did not sell the upgrades asked for";
        return r;
    }
    // The run starts from a fresh scene with no cash, so Collect credits the run alone.
    s.frames(1);
    store.setInt("Cash", 0);
    if (!engine.loadSceneNow(scene)) {
        r.error = "cannot load scene \"" + scene + "\"";
        return r;
    }
    s.logError();  // the set-up scene's lines are not the run's
    r.thresholdKmh = sceneThreshold(engine).value_or(0.0f);
    s.frames(kLookFrames);
    const Outcome o = holdToTheFinish(s, settings);
    r.finished = o.finished;
    r.finishKmh = o.finishKmh;
    r.runSeconds = o.runSeconds;
    r.pass = o.pass;
    r.maxLateral = o.maxLateral;
    r.maxRoll = o.maxRoll;
    r.zeroTo100Seconds = o.zeroTo100Seconds;
    if (o.finished) {
        // The way out the panel offers: next level after a fast pass, collect otherwise. Both
        // credit at once.
        VTX_CarControllerV3* car = playerCar(engine);
        const std::string target =
            o.pass ? nextButtonTag(engine, o.nextLevel) : "CollectCoinsButton";
        if (s.exec("click " + target) && car) r.cash = car->Cash;
    }
    if (s.failed()) r.error = s.error();
    if (r.error.empty()) r.error = s.logError();
    return r;
}

const char* toString(Policy p) {
    switch (p) {
        case Policy::Cheapest:
            return "cheapest";
        case Policy::EngineFirst:
            return "engine-first";
        case Policy::BoostFirst:
            return "boost-first";
    }
    return "?";
}

std::optional<Policy> parsePolicy(const std::string& text) {
    for (Policy p : {Policy::Cheapest, Policy::EngineFirst, Policy::BoostFirst})
        if (text == toString(p)) return p;
    return std::nullopt;
}

namespace {

// What the shop sells this player now: affordable, pressable, and not a free offer that only
// shows a video.
bool sellable(const VTX_CarControllerV3& car, const ShopTrack& t) {
    if (car.*(t.price) > car.Cash) return false;
    if (shownObject(car.*(t.badge))) return false;
    SceneObject* button = car.engine().findWithTag(t.buttonTag);
    const Button* b = button ? button->getComponent<Button>() : nullptr;
    return b && b->interactable && button->activeInHierarchy();
}

}  // namespace

int pickUpgrade(const VTX_CarControllerV3& car, Policy policy) {
    const int preferred = policy == Policy::EngineFirst ? 0 : policy == Policy::BoostFirst ? 1 : -1;
    if (preferred >= 0 && sellable(car, kShop[preferred])) return preferred;
    int best = -1;
    for (int i = 0; i < 3; ++i)
        if (sellable(car, kShop[i]) &&
            (best < 0 || car.*(kShop[i].price) < car.*(kShop[best].price)))
            best = i;
    return best;
}

namespace {

// Spends the cash: one upgrade after another until the policy finds nothing to buy.
void spend(Session& s, Policy policy) {
    for (int guard = 0; guard < 10000 && !s.failed(); ++guard) {
        VTX_CarControllerV3* car = playerCar(s.engine());
        if (!car) return;
        const int i = pickUpgrade(*car, policy);
        if (i < 0) return;
        const std::int32_t before = car->*(kShop[i].level);
        if (!buy(s, kShop[i], 1)) return;
        if (car->*(kShop[i].level) == before) {
            s.fail(std::string("the shop's ") + kShop[i].buttonTag + " press bought nothing");
            return;
        }
    }
}

// The scene's free offer, taken by watching its video.
void takeFreeOffer(Session& s) {
    VTX_CarControllerV3* car = playerCar(s.engine());
    if (!car) return;
    for (const ShopTrack& t : kShop) {
        if (!shownObject(car->*(t.badge))) continue;
        const std::int32_t before = car->*(t.level);
        if (!buy(s, t, 1)) return;
        s.frames(2);  // the video answers between frames; the grant comes with its answer
        if (car->*(t.level) == before)
            s.fail(std::string("the free offer on ") + t.buttonTag + " granted nothing");
        // The button is pressable again (when affordable) from the next frame on.
        s.frames(1);
        return;
    }
}

// From the level selector: page on to `level` and load it.
void chooseLevel(Session& s, int level) {
    dismissRatingPrompt(s);
    if (!s.exec("click OpenLevels")) return;
    for (int k = 2; k <= level; ++k)
        if (!s.exec("click Canvas/Levels/Next" + std::to_string(k))) return;
    if (!s.exec("click Canvas/Levels/Select" + std::to_string(level))) return;
    s.frames(kWayOutFrames);
}

// The finish speed the showroom page of car `k` shows ("FINISHES LEVEL 2 AT 247 KM/H ..."), as
// the player reads it; 0 when it shows none.
float cardFinish(EngineContext& engine, int k) {
    const SceneObject* stats = engine.find("Canvas/Garage/Car" + std::to_string(k) + "/Stats");
    const TextWidget* text = stats ? stats->getComponent<TextWidget>() : nullptr;
    if (!text) return 0.0f;
    const std::size_t at = text->text.find(" AT ");
    const std::size_t unit = text->text.find(" KM/H", at == std::string::npos ? 0 : at);
    if (at == std::string::npos || unit == std::string::npos) return 0.0f;
    try {
        return std::stof(text->text.substr(at + 4, unit - at - 4));
    } catch (...) {
        return 0.0f;
    }
}

// A player who watches videos drives on every level the car whose card shows the fastest
// finish there: pages through the garage reading every card (each measured on this level with
// the player's upgrades), then unlocks that car with a video when it is locked and selects it.
void chooseFastestCar(Session& s) {
    EngineContext& engine = s.engine();
    const VTX_CarControllerV3* driven = playerCar(engine);
    const int current = driven ? carNumber(*driven) : 1;
    dismissRatingPrompt(s);
    if (!s.exec("click OpenGarage")) return;
    s.frames(1);
    int best = 1;
    float bestKmh = cardFinish(engine, 1);
    for (int k = 2; k <= kCars; ++k) {
        if (!s.exec("click Canvas/Garage/Next" + std::to_string(k))) return;
        s.frames(6);  // a showroom page turns 0.1 s after the press
        if (const float kmh = cardFinish(engine, k); kmh > bestKmh) {
            best = k;
            bestKmh = kmh;
        }
    }
    if (best == current) {
        s.exec("click Canvas/Garage/Close");
        return;
    }
    for (int k = kCars - 1; k >= best; --k) {
        if (!s.exec("click Canvas/Garage/Back" + std::to_string(k))) return;
        s.frames(6);
    }
    const std::string locked = "Canvas/Garage/Locked" + std::to_string(best);
    if (SceneObject* lock = engine.find(locked); lock && lock->activeInHierarchy()) {
        if (!s.exec("click " + locked)) return;
        s.frames(2);  // the video's answer unlocks the car
    }
    if (!s.exec("click Canvas/Garage/Select" + std::to_string(best))) return;
    s.frames(kWayOutFrames);
    if (VTX_CarControllerV3* car = playerCar(engine); !car || carNumber(*car) != best)
        s.fail("the showroom did not give car " + std::to_string(best));
}

}  // namespace

SimResult simulateFreshPlayer(const Settings& settings, Policy policy, bool videos) {
    SimResult sim;
    sim.policy = policy;
    sim.videos = videos;
    Session s(settings, videos ? AdStartState::On : AdStartState::Off, videos);
    EngineContext& engine = s.engine();
    const LevelTable& ladder = levelTable(engine);
    sim.runsToPass.assign(static_cast<std::size_t>(ladder.count()), 0);
    const std::string first = !engine.sceneList().names.empty() ? engine.sceneList().names.front()
                              : ladder.level(1)                 ? ladder.level(1)->scene
                                                                : std::string("Level1");
    if (!engine.loadSceneNow(first)) {
        sim.error = "cannot load scene \"" + first + "\"";
        return sim;
    }
    if (videos && settings.maxSimRuns > 0) {
        s.frames(kLookFrames);
        chooseFastestCar(s);
    }
    for (int run = 1; run <= settings.maxSimRuns && !s.failed(); ++run) {
        s.frames(kLookFrames);
        dismissRatingPrompt(s);
        if (videos) takeFreeOffer(s);
        spend(s, policy);
        VTX_CarControllerV3* car = playerCar(engine);
        if (s.failed() || !car) break;
        SimRun r;
        r.run = run;
        r.level = activeLevel(engine);
        r.car = carNumber(*car);
        r.engine = car->EngineLevel;
        r.boost = car->BoostLevel;
        r.earnings = car->EarningsLevel;
        s.note("# run " + std::to_string(run) + " on " + engine.activeSceneName());
        const Outcome o = holdToTheFinish(s, settings);
        if (s.failed()) break;
        if (!o.finished) {
            s.fail("run " + std::to_string(run) + " on " + engine.activeSceneName() +
                   " did not reach the finish");
            break;
        }
        r.finishKmh = o.finishKmh;
        r.runSeconds = o.runSeconds;
        r.pass = o.pass;
        r.maxLateral = o.maxLateral;
        r.maxRoll = o.maxRoll;
        s.note("print /objects/" + car->object().path() +
               "/components/VTX_CarControllerV3/caughtspeed");
        // The way out: collect ×4 when videos are watched, else next level after a fast pass,
        // else collect.
        const std::string target = videos   ? "CollectRewardedButton"
                                   : o.pass ? nextButtonTag(engine, o.nextLevel)
                                            : "CollectCoinsButton";
        if (!s.exec("click " + target)) break;
        s.frames(kWayOutFrames);
        r.cashAfter = s.store().getInt("Cash", 0);
        s.note("print /store/Cash");
        if (o.pass && r.level >= 1 && sim.runsToPass[r.level - 1] == 0)
            sim.runsToPass[r.level - 1] = run;
        sim.runs.push_back(r);
        // The ladder is done when the last level that opens another is passed.
        if (o.pass && r.level == ladder.count() - 1) {
            sim.ladderDone = true;
            break;
        }
        // Collect ×4 reloads the level; the next one, now open, is chosen in the selector
        // (the first level's reload already resumes at the level reached).
        if (o.pass && activeLevel(engine) != o.nextLevel) chooseLevel(s, o.nextLevel);
        if (o.pass && videos && !s.failed()) {
            s.frames(kLookFrames);
            chooseFastestCar(s);
        }
        if (!s.failed() && activeLevel(engine) == 0)
            s.fail("the player ended up outside the levels, in " + engine.activeSceneName());
    }
    if (s.failed()) sim.error = s.error();
    if (sim.error.empty()) sim.error = s.logError();
    sim.script = std::move(s.script());
    return sim;
}

void runParallel(int count, int jobs, const std::function<void(int)>& task,
                 const std::function<void(int)>& progress) {
    std::atomic<int> next{0}, done{0};
    auto worker = [&] {
        for (int i = next++; i < count; i = next++) {
            task(i);
            ++done;
        }
    };
    std::vector<std::jthread> threads;
    const int n = std::clamp(jobs, 1, std::max(1, count));
    for (int t = 0; t < n; ++t) threads.emplace_back(worker);
    while (done.load() < count) {
        progress(done.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    threads.clear();  // joins
    progress(count);
}

}  // namespace ts::app::balance
