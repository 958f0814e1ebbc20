#include "app/check_assets.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "app/game_setup.h"
#include "core/utf8.h"
#include "flow/levels.h"
#include "platform/physics/collider.h"
#include "platform/store/key_value_store.h"

namespace ts::app {

namespace {

namespace fs = std::filesystem;

// One fault: the file checked (relative to the assets folder) and what is wrong.
struct AssetProblem {
    std::string file;
    std::string what;
};

// The creation steps, then the first frame, where the behaviours look up what they need.
constexpr int kFrames = 2;
constexpr double kFrameSeconds = 0.02;

// The JSON files of one folder of the assets, by name without extension, sorted.
std::vector<std::string> jsonFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasFinishTrigger(const SceneObject& o, const std::string& tag) {
    if (o.tag() == tag)
        for (const Collider* c : o.getComponents<Collider>())
            if (c->isTrigger) return true;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (hasFinishTrigger(o.child(i), tag)) return true;
    return false;
}

class Checker {
  public:
    explicit Checker(const AppOptions& options) : options_(options) {}

    std::vector<AssetProblem> run() {
        GameContext game = freshGame();
        EngineContext& engine = *game.engine;
        report(engine, "(start-up: scenes.json, Config/, VTX Assets/)");
        const fs::path root = engine.resources().root();
        const std::vector<std::string>& list = engine.sceneList().names;
        const LevelTable& ladder = levelTable(engine);
        for (const std::string& name : list)
            if (!engine.resources().exists("Scenes/" + name, ".json"))
                problems_.push_back(
                    {"scenes.json", "names the scene \"" + name + "\", which has no file"});
        for (int n = 1; n <= ladder.count(); ++n) {
            const std::string& scene = ladder.level(n)->scene;
            const auto at = static_cast<std::size_t>(n - 1);
            if (at >= list.size() || list[at] != scene)
                problems_.push_back(
                    {"Config/Levels.json", "level " + std::to_string(n) + "'s scene \"" + scene +
                                               "\" is not at index " + std::to_string(n - 1) +
                                               " of the scene list"});
        }
        // A scene that only other scenes include (the levels' shared interface) is checked
        // as part of them, not alone.
        const std::vector<std::string> scenes = jsonFiles(root / "Scenes");
        std::set<std::string> included;
        for (const std::string& name : scenes)
            if (const nlohmann::json* j = engine.resources().json("Scenes/" + name))
                if (j->is_object() && j->contains("include") && (*j)["include"].is_array())
                    for (const auto& inc : (*j)["include"])
                        if (inc.is_string()) included.insert(inc.get<std::string>());
        engine.log().takeCaptured();  // a scene that does not read is reported by its own check
        for (const std::string& name : scenes) {
            const bool listed = std::find(list.begin(), list.end(), name) != list.end();
            if (included.count(name) && !listed) continue;
            checkScene(name, ladder.levelOfScene(name));
            ++scenesChecked_;
        }
        const std::string carScene = ladder.count() > 0 ? ladder.level(1)->scene : "";
        for (const std::string& name : jsonFiles(root / "Cars")) {
            checkCar("Cars/" + name, carScene);
            ++carsChecked_;
        }
        return std::move(problems_);
    }

    int scenesChecked() const { return scenesChecked_; }
    int carsChecked() const { return carsChecked_; }

  private:
    GameContext freshGame() {
        GameOptions game;
        game.memoryStore = true;  // nothing of the player's progress is read or written
        game.echoLog = false;     // the lines are reported here, by file
        return makeGame(options_, game);
    }

    // The error lines logged since the last report, against `file`; `known` are lines already
    // reported for the scene the file was checked in, not said again.
    void report(EngineContext& engine, const std::string& file,
                const std::set<std::string>* known = nullptr) {
        for (const LogLine& line : engine.log().takeCaptured())
            if (line.level == LogLevel::Error && !(known && known->count(line.text)))
                problems_.push_back({file, line.text});
    }

    static void play(EngineContext& engine) {
        for (int i = 0; i < kFrames; ++i) engine.frame(kFrameSeconds);
    }

    void checkScene(const std::string& name, int level) {
        GameContext game = freshGame();
        EngineContext& engine = *game.engine;
        engine.log().takeCaptured();  // start-up faults are reported once, above
        const std::string file = "Scenes/" + name + ".json";
        if (engine.loadSceneNow(name)) play(engine);
        const std::size_t before = problems_.size();
        report(engine, file);
        for (std::size_t i = before; i < problems_.size(); ++i)
            said_[name].insert(problems_[i].what);
        if (level == 0) return;
        const std::string& finish = levelTable(engine).level(level)->finishTag;
        bool found = false;
        for (const auto& r : engine.roots()) found = found || hasFinishTrigger(*r, finish);
        if (!found)
            problems_.push_back({file, "no trigger volume tagged \"" + finish + "\", level " +
                                           std::to_string(level) +
                                           "'s finish in Config/Levels.json"});
    }

    // A car where the game drives it: at the spawn point of the first level (none of the level's
    // own cars chosen), else alone. What the level's own check said is not said again.
    void checkCar(const std::string& path, const std::string& scene) {
        GameContext game = freshGame();
        EngineContext& engine = *game.engine;
        const std::string file = path + ".json";
        glm::vec3 at{0.0f};
        glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
        if (!scene.empty()) {
            engine.store().setInt("carselected", -1);  // the showroom's choice: none
            engine.loadSceneNow(scene);
            if (const SceneObject* spawn = engine.findWithTag("SpawnPoint")) {
                at = spawn->position();
                turn = spawn->rotation();
            }
            engine.log().takeCaptured();  // the level's own faults are its own
        }
        engine.instantiate(path, at, turn);
        play(engine);
        report(engine, file, &said_[scene]);
    }

    const AppOptions& options_;
    std::vector<AssetProblem> problems_;
    std::map<std::string, std::set<std::string>> said_;  // by scene: the lines its check reported
    int scenesChecked_ = 0, carsChecked_ = 0;
};

}  // namespace

void addCheckAssetsCommand(CLI::App& app, const AppOptions& options, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "check-assets",
        "Load every scene and car as the game does and report each asset fault, missing tag "
        "or broken reference by file (exit 3 when there is one)");
    cmd->callback([&options, &exitCode] {
        Checker checker(options);
        const std::vector<AssetProblem> problems = checker.run();
        for (const AssetProblem& p : problems)
            std::cout << terminalSafe(p.file + ": " + p.what) << "\n";
        const std::string counted = std::to_string(checker.scenesChecked()) + " scenes and " +
                                    std::to_string(checker.carsChecked()) + " cars";
        if (problems.empty()) {
            std::cout << "check-assets: " << counted << " load with every tag the game looks up\n";
            exitCode = 0;
        } else {
            std::cout << "check-assets: " << problems.size() << " problem"
                      << (problems.size() == 1 ? "" : "s") << " in " << counted << "\n";
            exitCode = 3;
        }
    });
}

}  // namespace ts::app
