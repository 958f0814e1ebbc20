// The photo finish: the last two seconds seen again at a quarter of their speed from beside the
// line, from the poses the ghost's recorder kept, with the trap's reading as the car breaks the
// line; skipped by a press; shown only where allowed and switched on; changing nothing the run
// decides.
#include <cmath>

#include "game/finish_texts.h"
#include "game/ghost.h"
#include "game/photo_finish.h"
#include "game_fixture.h"
#include "platform/mesh/mesh_renderer.h"
#include "render/desktop_shell.h"

namespace ts::game_testing {
namespace {

class PhotoFinishTest : public GameTest {
  protected:
    PhotoFinish& replay() { return *engine_->findComponents<PhotoFinish>().front(); }
    Ghost& ghost() { return *engine_->findComponents<Ghost>().front(); }
    bool overlayUp() { return engine_->find("Canvas/Photo Finish") != nullptr; }
    // Level1 held down from the play button to the line.
    void runToTheLine() {
        load("Level1");
        car()->Play();
        engine_->input().setPointer(true);
        for (int i = 0; i < 50 * 40 && car()->caughtspeed == 0.0f; ++i) frames(1);
        ASSERT_GT(car()->caughtspeed, 0.0f);
    }
};

TEST_F(PhotoFinishTest, TheLastSecondsPlayAgainSlowFromTheRecordersPoses) {
    engine_->settings().cinematics = true;
    runToTheLine();
    seconds(0.3f);  // the recorder's steps past the line
    ASSERT_TRUE(replay().playing);
    EXPECT_TRUE(overlayUp());
    // Seen through its own camera beside the line, not the player's.
    const Camera* seen = cameraSeen(*engine_);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->object().path(), "Photo Finish/Lens");
    // A drawing only: the copy has meshes and nothing a run could feel.
    SceneObject* copy = engine_->find("Photo Finish Car");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getComponentsInChildren<RigidBody>().empty());
    EXPECT_TRUE(copy->getComponentsInChildren<Collider>().empty());
    EXPECT_FALSE(copy->getComponentsInChildren<MeshRenderer>().empty());
    // A quarter of real speed.
    const float before = replay().clock;
    seconds(1.0f);
    EXPECT_NEAR(replay().clock - before, 0.25f, 0.03f);
    // Where the copy stands is where the recorder had the car: at the step the reading comes
    // up, the first sample past the line.
    const GhostTrack& track = ghost().runTrack();
    while (!replay().crossed && replay().playing) frames(1);
    ASSERT_TRUE(replay().crossed);
    const glm::vec3 at = copy->child(0).position();
    const glm::vec3 recorded =
        track.poses[static_cast<std::size_t>(ghost().finishSample) * track.parts.size()].position;
    EXPECT_LT(glm::length(at - recorded), 0.5f) << "the copy is not on the recorded track";
    const std::string reading =
        engine_->find("Canvas/Photo Finish/Reading")->getComponent<TextWidget>()->text;
    EXPECT_EQ(reading, trapReading(car()->caughtspeed, 210.0f));
    // Over after two seconds at a quarter and its last picture: the copies go, the view returns.
    seconds(9.0f);
    EXPECT_FALSE(replay().playing);
    EXPECT_TRUE(replay().done);
    EXPECT_FALSE(overlayUp());
    EXPECT_EQ(engine_->find("Photo Finish Car"), nullptr);
    EXPECT_NE(cameraSeen(*engine_)->object().path(), "Photo Finish/Lens");
}

TEST_F(PhotoFinishTest, APressOrEscSkipsIt) {
    struct Way {
        const char* name;
        void (*skip)(EngineContext&);
    };
    const Way ways[] = {
        {"a tap, a click, space or the pad's A",
         [](EngineContext& e) { e.input().setPointer(true); }},
        {"Esc",
         [](EngineContext& e) {
             render::DesktopShell shell;
             shell.back(e);
             EXPECT_FALSE(shell.asking()) << "Esc asked to quit instead of skipping";
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        engine_->settings().cinematics = true;
        runToTheLine();
        engine_->input().setPointer(false);
        seconds(0.5f);
        ASSERT_TRUE(replay().playing);
        way.skip(*engine_);
        frames(2);
        EXPECT_FALSE(replay().playing);
        EXPECT_FALSE(overlayUp());
        EXPECT_EQ(engine_->find("Photo Finish Car"), nullptr);
        EXPECT_TRUE(shown("FinishPanel")) << "the rules' finish panel was not there beneath";
        engine_->input().setPointer(false);
    }
}

TEST_F(PhotoFinishTest, OnlyWhereAllowedAndSwitchedOnAndNeverChangingTheRun) {
    struct Case {
        const char* name;
        bool cinematics, switched;
        bool plays;
    };
    const Case cases[] = {{"a headless run", false, true, false},
                          {"switched off", true, false, false},
                          {"a window", true, true, true}};
    std::vector<glm::vec3> ends;
    std::vector<float> speeds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_->settings().cinematics = c.cinematics;
        load("Level1");
        if (c.switched)
            replay().TurnOn();
        else
            replay().TurnOff();
        car()->Play();
        engine_->input().setPointer(true);
        seconds(32.0f);
        EXPECT_TRUE(replay().done);
        EXPECT_EQ(replay().clock > 0.0f, c.plays);
        speeds.push_back(car()->caughtspeed);
        ends.push_back(car()->object().position());
        engine_->input().setPointer(false);
        frames(1);
    }
    // The same run whether it played or not, to the last bit.
    EXPECT_EQ(speeds[0], speeds[2]);
    EXPECT_EQ(speeds[1], speeds[2]);
    EXPECT_EQ(ends[0], ends[2]);
}

}  // namespace
}  // namespace ts::game_testing
