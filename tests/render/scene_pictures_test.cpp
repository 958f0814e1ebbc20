// The interface's scene pictures (the level cards'): made the first time a shown widget asks,
// from the scene as its stager runs it to its start view; kept in the data folder under a stamp
// of the scene's file and read back next time without staging the scene; made again once that
// file changes; and off the frame, made while the game goes on drawing frames.
#include "render/scene_pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "offscreen_gl.h"
#include "platform/data_folder.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"
#include "render/image.h"

namespace ts::render {
namespace {

namespace fs = std::filesystem;

// A red box ahead of the camera under the default sky.
constexpr const char* kScene = R"({"objects": [
  {"name": "Box", "position": [0, 0, 8],
   "components": [{"type": "MeshRenderer", "mesh": "box", "size": [3, 3, 1], "color": [0.9, 0.05, 0.05, 1]}]},
  {"name": "Camera", "tag": "PlayerCam", "components": [{"type": "Camera", "fieldOfView": 50}]}]})";

class Stage final : public StagedScene {
  public:
    explicit Stage(const fs::path& assets) {
        EngineContext::Config config;
        config.assetsRoot = assets;
        engine_ = std::make_unique<EngineContext>(std::move(config));
        engine_->log().setEchoToStderr(false);
        engine_->setStore(store_);
        registerWidgetTypes(engine_->types());
        registerMeshTypes(engine_->types());
    }
    ~Stage() override { engine_->destroyAllObjects(); }
    EngineContext& engine() override { return *engine_; }

  private:
    MemoryStore store_;
    std::unique_ptr<EngineContext> engine_;
};

class ScenePicturesTest : public ::testing::Test, public OffscreenGl {
  protected:
    ScenePicturesTest() {
        std::string d = (fs::temp_directory_path() / "ts_pictures_XXXXXX").string();
        dir_ = ::mkdtemp(d.data());
        fs::create_directories(dir_ / "assets/Scenes");
        writeScene(kScene);
        EngineContext::Config config;
        config.assetsRoot = dir_ / "assets";
        game_ = std::make_unique<EngineContext>(std::move(config));
        game_->log().setEchoToStderr(false);
        registerWidgetTypes(game_->types());
        folder_ = &game_->addSystem<DataFolder>(dir_ / "data");
        // The level card: a shown picture of the scene "Red".
        SceneObject& card = game_->createObject("Card");
        card.addComponent<ScenePicture>().scene = "Red";
    }
    ~ScenePicturesTest() override {
        game_.reset();
        fs::remove_all(dir_);
    }
    void SetUp() override {
        if (const std::string why = open(320, 180); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }

    void writeScene(const std::string& text) {
        std::ofstream(dir_ / "assets/Scenes/Red.json", std::ios::trunc) << text;
    }
    // Stages "Red" in an engine of its own, counting the stagings.
    SceneStager stager() {
        return
            [this](const std::string& scene, std::string& error) -> std::unique_ptr<StagedScene> {
                ++staged_;
                auto s = std::make_unique<Stage>(dir_ / "assets");
                if (!s->engine().loadSceneNow(scene)) {
                    error = "no scene " + scene;
                    return nullptr;
                }
                s->engine().frame(0.02);
                return s;
            };
    }
    Image kept() {
        std::string error;
        const auto bytes = folder_->read("pictures/Red.png", error);
        return bytes ? decodePng(*bytes) : Image{};
    }

    fs::path dir_;
    std::unique_ptr<EngineContext> game_;
    DataFolder* folder_ = nullptr;
    std::atomic<int> staged_{0};
};

TEST_F(ScenePicturesTest, APictureIsMadeOnceKeptAndMadeAgainWhenItsSceneChanges) {
    {
        ScenePictures pictures(stager(), false);
        pictures.update(*game_, *renderer);
        EXPECT_EQ(staged_, 1);
        EXPECT_NE(pictures.texture("Red"), 0u) << "made within the frame that asked";
        EXPECT_EQ(pictures.drawn(), 1);
    }
    // Kept: the scene's view, the red box in the middle and the sky above it.
    const Image image = kept();
    ASSERT_EQ(image.width, ScenePictures::kWidth);
    ASSERT_EQ(image.height, ScenePictures::kHeight);
    const glm::vec3 middle = image.mean(300, 140, 340, 180);
    EXPECT_GT(middle.r, middle.g + 0.3f) << "no red box in the middle";
    const glm::vec3 top = image.mean(0, 0, 40, 20);
    EXPECT_GT(top.b, top.r) << "no sky above it";

    // The next run reads it back and stages nothing.
    {
        ScenePictures pictures(stager(), false);
        pictures.update(*game_, *renderer);
        EXPECT_EQ(staged_, 1);
        EXPECT_NE(pictures.texture("Red"), 0u);
        EXPECT_EQ(pictures.drawn(), 0);
    }
    // An edited scene is another picture: the box turned blue.
    nlohmann::json scene = nlohmann::json::parse(kScene);
    scene["objects"][0]["components"][0]["color"] = {0.05, 0.05, 0.9, 1};
    writeScene(scene.dump());
    {
        ScenePictures pictures(stager(), false);
        pictures.update(*game_, *renderer);
        EXPECT_EQ(staged_, 2);
    }
    const glm::vec3 blue = kept().mean(300, 140, 340, 180);
    EXPECT_GT(blue.b, blue.r + 0.3f) << "the kept picture is the old scene's";
}

// Off the frame the scene is staged on a thread of its own: the frames go on, showing no picture,
// until it is there.
TEST_F(ScenePicturesTest, OffTheFrameThePictureComesWhileFramesGoOn) {
    ScenePictures pictures(stager(), true);
    pictures.update(*game_, *renderer);
    EXPECT_EQ(pictures.texture("Red"), 0u) << "drawn within the frame that asked";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int frames = 1;
    while (pictures.texture("Red") == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pictures.update(*game_, *renderer);
        ++frames;
    }
    EXPECT_NE(pictures.texture("Red"), 0u);
    EXPECT_GT(frames, 1);
    EXPECT_EQ(staged_, 1);
    EXPECT_EQ(kept().width, ScenePictures::kWidth) << "not kept";
}

// A scene that cannot be staged leaves the widget showing its tint, says so once, and is not
// tried again every frame.
TEST_F(ScenePicturesTest, ASceneThatCannotBeStagedIsSaidOnceAndLeftAlone) {
    game_->findComponents<ScenePicture>().front()->scene = "Missing";
    ScenePictures pictures(stager(), false);
    for (int i = 0; i < 3; ++i) pictures.update(*game_, *renderer);
    EXPECT_EQ(pictures.texture("Missing"), 0u);
    EXPECT_EQ(staged_, 1);
    int said = 0;
    for (const LogLine& l : game_->log().takeCaptured())
        said += l.text.find("the picture of Missing could not be made") != std::string::npos;
    EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace ts::render
