// The ghost never blocks the view: a best run standing where it would fill the camera, or over
// the player's car on screen, fades out; one standing clear is drawn at its see-through alpha.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/ghost.h"
#include "game_fixture.h"
#include "platform/data_folder.h"
#include "platform/mesh/mesh_renderer.h"

namespace ts::game_testing {
namespace {

class GhostFade : public GameTest {
  protected:
    GhostFade() {
        dir_ = std::filesystem::temp_directory_path() / ("ts_fade_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        engine_->addSystem<DataFolder>(dir_);
    }
    ~GhostFade() override { std::filesystem::remove_all(dir_); }

    // A best run of Level1 that stands at `at` all the way: a car-sized box.
    void bestRunStandingAt(glm::vec3 at) {
        GhostTrack t;
        t.level = "Level1";
        t.car = 1;
        t.finishSpeed = 230.0f;
        t.step = 0.02f;
        t.parts = {"."};
        GhostLook look;
        look.kind = "box";
        look.size = {2.0f, 1.3f, 4.5f};
        t.looks = {look};
        for (int s = 0; s < 200; ++s) t.poses.push_back({at, glm::quat(1, 0, 0, 0)});
        std::filesystem::create_directories(dir_ / "ghosts");
        std::ofstream(dir_ / Ghost::fileFor("Level1")) << writeGhostTrack(t);
    }
    Ghost& ghost() { return *engine_->findComponents<Ghost>().front(); }
    std::filesystem::path dir_;
};

TEST_F(GhostFade, AGhostInTheWayOfTheViewFadesOutAndOneClearOfItStays) {
    struct Case {
        const char* where;
        glm::vec3 at;
        bool drawn;
    };
    // The car stands at the spawn (0, 0.6, 0) with the chase camera some 7 m behind it.
    const Case cases[] = {{"at the camera", {0.0f, 2.0f, -6.0f}, false},
                          {"over the car on screen", {0.0f, 0.6f, 4.0f}, false},
                          {"beside the road ahead", {-9.0f, 0.6f, 60.0f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        bestRunStandingAt(c.at);
        load("Level1");
        seconds(1.0f);
        ASSERT_TRUE(ghost().haveBest);
        SceneObject* copy = nullptr;
        for (MeshRenderer* r : engine_->findComponents<MeshRenderer>(true))
            if (r->object().parent() && r->object().parent()->name() == "Ghost Car")
                copy = r->object().parent();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->shown(), c.drawn);
        if (c.drawn) {
            EXPECT_NEAR(ghost().fade, 1.0f, 1e-5f);
            EXPECT_NEAR(copy->child(0).getComponent<MeshRenderer>()->alpha, ghost().alpha, 1e-5f);
        } else {
            EXPECT_LT(ghost().fade, 0.02f);
        }
    }
}

}  // namespace
}  // namespace ts::game_testing
