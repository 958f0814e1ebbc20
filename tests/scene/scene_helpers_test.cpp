// The scene helpers on small trees: controller switch-on, the camera hand-over, the body release
// and the per-frame spin.
#include "scene/scene_helpers.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/spine_fixture.h"

namespace ts {
namespace {

using nlohmann::json;

// Fixture shared by the helper tests below. Each test builds a small object tree from JSON, runs
// engine frames so that the helpers do their start-up work, and then delivers trigger entries by
// hand instead of driving a collider into a volume. The resulting state is read straight from the
// objects and components.
class SceneHelperTest : public spine_test::SpineTest {
  protected:
    // The helper types must be known to the engine before a tree names them. The constructor runs
    // ahead of any derived SetUp() and test body, so build() can rely on it.
    SceneHelperTest() { registerSceneHelperTypes(engine_->types()); }

    SceneObject& build(const json& tree) {
        // glm::quat takes w first, so this is the identity rotation.
        SceneObject* o = engine_->instantiateTree(tree, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        EXPECT_NE(o, nullptr);
        return *o;
    }
    // An object with a trigger box that a helper listens on, and a collider that "enters" it.
    Collider& visitor(const std::string& tag) {
        SceneObject& o = engine_->createObject("Visitor " + tag);
        o.setTag(tag);
        // Well away from the trees built at the origin. The tests hand the returned collider to
        // dispatchTriggerEnter themselves, so it never needs to overlap a volume.
        o.setPosition(glm::vec3(50.0f, 0.0f, 0.0f));
        return o.addComponent<BoxCollider>();
    }
};

// ------------------------------------------------------------------ controller switch-on

template <class Helper>
class ControllerSwitchOnTest : public SceneHelperTest {};
using SwitchOnHelpers = ::testing::Types<ActivateAICars, SelfActivate>;
// Each typed test below runs once per helper, holding both to the same contract.
TYPED_TEST_SUITE(ControllerSwitchOnTest, SwitchOnHelpers);

TYPED_TEST(ControllerSwitchOnTest, SwitchesOnTheOwnControllerOnItsFirstFrameOnly) {
    // The base class depends on TypeParam, so inherited members are reached through this->. Both
    // cars start disabled, and the second gets no helper, which shows whether the switch-on
    // reaches beyond its own object.
    VehicleController& car = this->makeCar({{"enabled", false}});
    VehicleController& other = this->makeCar({{"enabled", false}});
    car.object().template addComponent<TypeParam>();
    EXPECT_FALSE(car.enabled());  // not before the helper's first frame
    this->frames(1);
    EXPECT_TRUE(car.enabled());
    EXPECT_TRUE(car.isActive());
    EXPECT_FALSE(other.enabled()) << "only the helper's own object is switched on";

    car.setEnabled(false);  // switched off later by something else: stays off
    this->frames(3);
    EXPECT_FALSE(car.enabled());
}

TYPED_TEST(ControllerSwitchOnTest, AnObjectWithoutAControllerIsLeftAlone) {
    SceneObject& o = this->engine_->createObject("Prop");
    o.template addComponent<TypeParam>();
    this->frames(2);
    EXPECT_EQ(this->engine_->log().count(LogLevel::Error), 0u);
}

// ------------------------------------------------------------------ camera hand-over

class CamAnimTest : public SceneHelperTest {
  protected:
    // Both camera references are authored to point at the decoy, so a lookup by tag can be told
    // apart from keeping the authored value. The cameras are built before the closing frame,
    // because the helper looks them up on its first frame.
    void SetUp() override {
        build({{"name", "Cam A"},
               {"tag", "PlayerCam"},
               {"components",
                {{{"type", "Camera"}},
                 {{"type", "ClipAnimation"}, {"clips", {"CamAnim", "Other"}}}}}});
        build({{"name", "Cam B"}, {"tag", "PlayerCam2"}, {"components", {{{"type", "Camera"}}}}});
        decoy_ = &build({{"name", "Decoy"}});
        SceneObject& volume = build(
            {{"name", "CamVolume"},
             {"components",
              {{{"type", "BoxCollider"}, {"isTrigger", true}},
               {{"type", "ActivateCamAnim"}, {"PlayerCam", "Decoy"}, {"PlayerCam2", "Decoy"}}}}});
        helper_ = volume.getComponent<ActivateCamAnim>();
        camA_ = engine_->find("Cam A");
        camB_ = engine_->find("Cam B");
        clips_ = camA_->getComponent<ClipAnimation>();
        frames(1);
    }
    void enter(const std::string& tag) {
        engine_->dispatchTriggerEnter(helper_->object(), visitor(tag));
    }
    // Runs frames until `seconds` of game time have passed since now.
    void runFor(double seconds) {
        // Runs whole frames, so it may overshoot by part of one. The small slack stops rounding in
        // the summed time from adding an extra frame when the clock is a hair short of the target.
        const double until = engine_->time().time + seconds;
        while (engine_->time().time + 1e-9 < until) frames(1);
    }

    ActivateCamAnim* helper_ = nullptr;
    SceneObject* camA_ = nullptr;
    SceneObject* camB_ = nullptr;
    SceneObject* decoy_ = nullptr;
    ClipAnimation* clips_ = nullptr;
};

TEST_F(CamAnimTest, FirstFrameFindsTheCamerasByTagAndHidesTheSecond) {
    EXPECT_EQ(helper_->PlayerCam.get(), camA_) << "the authored reference is replaced";
    EXPECT_EQ(helper_->PlayerCam2.get(), camB_);
    EXPECT_TRUE(camA_->shown());
    EXPECT_FALSE(camB_->shown());
    EXPECT_TRUE(decoy_->shown());
    EXPECT_FALSE(clips_->playing());
}

TEST_F(CamAnimTest, AnyColliderPlaysTheClipAtOnceAndHandsOverOneSecondLater) {
    enter("Traffic");  // no tag test: a traffic car starts it as the player's car would
    EXPECT_EQ(clips_->playingClip(), "CamAnim");
    // The two waits bracket the delay: 0.96 s is still too early, and 0.96 + 0.06 = 1.02 s is just
    // past the full second.
    runFor(0.96);
    EXPECT_TRUE(camA_->shown()) << "the switch waits a full second";
    EXPECT_FALSE(camB_->shown());
    runFor(0.06);
    EXPECT_FALSE(camA_->shown());
    EXPECT_TRUE(camB_->shown());
}

TEST_F(CamAnimTest, EveryEntryReplaysTheClipAndRepeatsTheHandOver) {
    enter("Player");
    runFor(1.1);
    ASSERT_FALSE(camA_->shown());
    // Stopping the clip and restoring both cameras undoes the first hand-over. Without this the
    // checks after the second entry would pass on leftover state.
    clips_->stop();
    camA_->setShown(true);  // something else brought the player camera back
    camB_->setShown(false);

    enter("Player");
    EXPECT_EQ(clips_->playingClip(), "CamAnim");
    runFor(1.1);
    EXPECT_FALSE(camA_->shown());
    EXPECT_TRUE(camB_->shown());
}

TEST_F(CamAnimTest, ASceneWithoutTheCamerasDoesNotBreak) {
    // The tags go before the new volume's first frame, so its lookup finds no camera and its
    // reference stays empty. The entry and the delayed switch then both run without cameras, and
    // Cam A must still be shown.
    camA_->setTag("Untagged");
    camB_->setTag("Untagged");
    SceneObject& volume =
        build({{"name", "Bare"}, {"components", {{{"type", "ActivateCamAnim"}}}}});
    frames(1);
    auto* bare = volume.getComponent<ActivateCamAnim>();
    EXPECT_FALSE(bare->PlayerCam);
    engine_->dispatchTriggerEnter(volume, visitor("Player"));
    runFor(1.1);
    EXPECT_TRUE(camA_->shown());
}

// ------------------------------------------------------------------ body release

class ReleaseTest : public SceneHelperTest {
  protected:
    void SetUp() override {
        parked_ = &build({{"name", "Barrel"},
                          {"position", {0.0f, 10.0f, 0.0f}},
                          {"components",
                           {{{"type", "RigidBody"}, {"mass", 50}, {"isKinematic", true}},
                            {{"type", "BoxCollider"}, {"isTrigger", true}},
                            {{"type", "Disablerigidbody"}}}}});
        // build() passes the origin to instantiateTree, so the height is set again here to make
        // the start at y = 10 certain.
        parked_->setPosition(glm::vec3(0.0f, 10.0f, 0.0f));
        body_ = parked_->getComponent<RigidBody>();
        frames(1);
    }
    SceneObject* parked_ = nullptr;
    RigidBody* body_ = nullptr;
};

// The refused tags include a lower-case "player" and the longer "PlayerCam", so the match has to
// be exact in case and length.
TEST_F(ReleaseTest, OnlyThePlayersCarReleasesTheBody) {
    for (const char* tag : {"Untagged", "Traffic", "player", "PlayerCam"}) {
        engine_->dispatchTriggerEnter(*parked_, visitor(tag));
        EXPECT_TRUE(body_->isKinematic) << tag;
    }
    // A body released by mistake would have begun to fall by now, so this checks the motion as
    // well as the flag.
    frames(10);
    EXPECT_NEAR(parked_->position().y, 10.0f, 1e-4f) << "a kinematic body stays put";

    engine_->dispatchTriggerEnter(*parked_, visitor("Player"));
    EXPECT_FALSE(body_->isKinematic);
    frames(25);
    EXPECT_LT(parked_->position().y, 9.0f) << "the physics moves it from now on";

    engine_->dispatchTriggerEnter(*parked_, visitor("Player"));  // later entries change nothing
    EXPECT_FALSE(body_->isKinematic);
}

// ------------------------------------------------------------------ spin

struct SpinCase {
    double fps;
    float rotatespeed;
    // Expected turn after one second: fps × rotatespeed × 180. For example, 0.02 gives 3.6 degrees
    // a frame, which is 216 degrees at 60 frames per second.
    float degreesPerSecond;
};

class RotateTest : public SceneHelperTest, public ::testing::WithParamInterface<SpinCase> {};

// The turn is per frame and is not scaled by elapsed time, so halving the frame rate halves the
// turn per second.
TEST_P(RotateTest, TurnsAFixedAnglePerFrameAboutItsOwnVerticalAxis) {
    const SpinCase c = GetParam();
    SceneObject& o =
        build({{"name", "Coin"},
               {"rotation", {30.0f, 0.0f, 20.0f}},  // tilted: own axis ≠ world axis
               {"components", {{{"type", "Rotate"}, {"rotatespeed", c.rotatespeed}}}}});
    const glm::quat start = o.localRotation();
    // The rates are whole numbers, so this many frames of 1/fps make up one second.
    const int perSecond = static_cast<int>(c.fps);
    for (int i = 0; i < perSecond; ++i) engine_->frame(1.0 / c.fps);
    // Multiplying on the right applies the turn in the object's own frame; on the left it would be
    // about the world's vertical axis, which differs here because of the tilt.
    const glm::quat want =
        start * glm::angleAxis(glm::radians(c.degreesPerSecond), glm::vec3(0.0f, 1.0f, 0.0f));
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between the two, so this tolerance allows roughly half a degree.
    EXPECT_NEAR(std::abs(glm::dot(o.localRotation(), want)), 1.0f, 1e-5f)
        << "after one second at " << c.fps << " frames per second";
}

// The first two cases differ only in frame rate; the third changes the speed too: 0.005 × 180 =
// 0.9 degrees a frame, 45 after 50 frames.
INSTANTIATE_TEST_SUITE_P(FrameRates, RotateTest,
                         ::testing::Values(SpinCase{60.0, 0.02f, 216.0f},
                                           SpinCase{30.0, 0.02f, 108.0f},
                                           SpinCase{50.0, 0.005f, 45.0f}));

// With no rotatespeed authored the turn matches a setting of 0.02. A single frame from an
// unrotated start lets the y Euler angle be read directly.
TEST_F(SceneHelperTest, RotateDefaultsToThreePointSixDegreesAFrame) {
    SceneObject& o = build({{"name", "Coin"}, {"components", {{{"type", "Rotate"}}}}});
    frames(1);
    EXPECT_NEAR(o.localEulerAngles().y, 3.6f, 1e-4f);
}

// Only the player camera takes the level's sky; another camera keeps its own.
TEST_F(SceneHelperTest, SkyTintColoursOnlyThePlayerCamera) {
    SceneObject& player = build(
        {{"name", "Player Camera"}, {"tag", "PlayerCam"}, {"components", {{{"type", "Camera"}}}}});
    SceneObject& other = build(
        {{"name", "Second Camera"}, {"tag", "PlayerCam2"}, {"components", {{{"type", "Camera"}}}}});
    build({{"name", "Sky"},
           {"components", {{{"type", "SkyTint"}, {"color", {0.9, 0.5, 0.3, 1.0}}}}}});
    // Taken before the first frame, while the tint has not yet run, so the last check compares
    // against the camera's untouched colour.
    const glm::vec4 before = other.getComponent<Camera>()->clearColor;
    frames(1);
    EXPECT_EQ(player.getComponent<Camera>()->clearColor, glm::vec4(0.9f, 0.5f, 0.3f, 1.0f));
    EXPECT_EQ(other.getComponent<Camera>()->clearColor, before);
}

TEST_F(SceneHelperTest, SkyTintWithoutAPlayerCameraDoesNothing) {
    build({{"name", "Sky"}, {"components", {{{"type", "SkyTint"}}}}});
    // The second frame also covers the tint running on after its first frame found no camera;
    // neither may log an error.
    frames(2);
    EXPECT_EQ(engine_->log().count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace ts
