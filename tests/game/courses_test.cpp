// The ladder's courses as the game loads them: each level's own road and finish, the car spawned on
// its start line, the roadside props kept out of the car's line before the finish, and a whole
// run held down each course: the finish counts, the view goes to the finish camera, the car
// ploughs through the run-out barrier and stops on the road.
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"
#include "platform/widgets.h"
#include "scene/scene_helpers.h"
#include "vehicle/ground_materials.h"

namespace ts::game_testing {
namespace {

struct Course {
    int level;
    std::string scene;
    std::string finishTag;  // the last level may reuse another's tag
};

void PrintTo(const Course& c, std::ostream* os) {
    *os << c.scene;
}

std::vector<Course> shippedCourses() {
    const LevelTable ladder = shippedLadder();
    std::vector<Course> courses;
    for (int level = 1; level <= ladder.count(); ++level)
        courses.push_back({level, ladder.level(level)->scene, ladder.level(level)->finishTag});
    return courses;
}

class CoursesTest : public GameTest, public ::testing::WithParamInterface<Course> {
  protected:
    std::string scene() const { return GetParam().scene; }
    SceneObject& object(const std::string& path) {
        SceneObject* o = engine_->find(path);
        EXPECT_NE(o, nullptr) << path << " in " << scene();
        return *o;
    }
    BoxCollider& box(const std::string& path) { return *object(path).getComponent<BoxCollider>(); }
    // The z range a box covers, world metres.
    static std::pair<float, float> zSpan(SceneObject& o, const BoxCollider& b) {
        const float z = o.position().z + b.center.z;
        return {z - b.size.z / 2, z + b.size.z / 2};
    }
    std::vector<SceneObject*> knockOvers() {
        std::vector<SceneObject*> out;
        SceneObject& group = object("Knock-overs");
        for (std::size_t i = 0; i < group.childCount(); ++i) out.push_back(&group.child(i));
        return out;
    }
    // The road's far end, world z.
    float roadEnd() {
        SceneObject& road = object("Road");
        return zSpan(road, box("Road")).second;
    }
    float finishZ() { return object("Finish Volume").position().z; }
    // The parked cars of the finish view, reached through the hand-over's own reference (the
    // view is hidden until the hand-over, and lookups by name find shown objects only).
    std::vector<SceneObject*> parade() {
        std::vector<SceneObject*> out;
        auto* handOver = object("Camera Cue").getComponent<ActivateCamAnim>();
        EXPECT_TRUE(handOver && handOver->PlayerCam2);
        if (!handOver || !handOver->PlayerCam2) return out;
        SceneObject& view = *handOver->PlayerCam2;
        for (std::size_t i = 0; i < view.childCount(); ++i)
            if (view.child(i).getComponent<VTX_CarControllerV3>()) out.push_back(&view.child(i));
        return out;
    }
};

// The level's road, surface and finish, and the chosen car on the start line.
TEST_P(CoursesTest, EachLevelHasItsOwnRoadAndFinishAndTheCarStandsOnTheStartLine) {
    const Course c = GetParam();
    load(scene());
    BoxCollider& road = box("Road");
    EXPECT_FALSE(road.isTrigger);
    // Road and verge are surfaces the wheels know: a name missing from the ground-material
    // table would quietly drive as its first entry.
    const auto table = vtxGroundMaterialsStore(*engine_).get(*engine_);
    for (const std::string& surface : {road.material, box("Verge").material}) {
        bool known = false;
        for (const auto& e : table->frictions) known = known || e.groundMaterial == surface;
        EXPECT_TRUE(known) << "\"" << surface << "\" on " << scene();
    }
    SceneObject& finish = object("Finish Volume");
    EXPECT_EQ(finish.tag(), c.finishTag);
    // The course's waypoints run through the finish to the run-out's end, all on the road.
    SceneObject& course = tagged("Waypoints");
    ASSERT_GE(course.childCount(), 2u);
    bool throughFinish = false;
    for (std::size_t i = 0; i < course.childCount(); ++i) {
        const glm::vec3 w = course.child(i).position();
        EXPECT_LT(std::abs(w.x), road.size.x / 2) << i;
        EXPECT_LT(w.z, roadEnd()) << i;
        throughFinish = throughFinish || w.z == finish.position().z;
    }
    EXPECT_TRUE(throughFinish);
    const float lastWaypoint = course.child(course.childCount() - 1).position().z;
    EXPECT_GE(roadEnd() - lastWaypoint, 800.0f) << "room to brake to a stop past the last waypoint";

    // Car 1 spawned at the spawn point, above the road, facing down it, held still.
    ASSERT_NE(car(), nullptr);
    const glm::vec3 spawn = tagged("SpawnPoint").position();
    const glm::vec3 at = car()->object().position();
    EXPECT_NEAR(at.x, spawn.x, 0.05f);
    EXPECT_NEAR(at.z, spawn.z, 0.05f);
    EXPECT_GT(car()->object().forward().z, 0.99f);
    EXPECT_TRUE(car()->object().getComponent<RigidBody>()->isKinematic);
    // The finish view waits hidden, its parade parked with the controllers off; the player
    // camera carries the hand-over clip.
    EXPECT_EQ(engine_->findWithTag("PlayerCam2"), nullptr);
    ASSERT_NE(tagged("PlayerCam").getComponent<ClipAnimation>(), nullptr);
    ASSERT_FALSE(parade().empty());
    for (SceneObject* paradeCar : parade()) {
        EXPECT_FALSE(paradeCar->getComponent<VTX_CarControllerV3>()->enabled())
            << paradeCar->name();
        EXPECT_NE(paradeCar->tag(), "Player");
        const bool switched =
            paradeCar->getComponent<SelfActivate>() || paradeCar->getComponent<ActivateAICars>();
        EXPECT_TRUE(switched) << paradeCar->name();
    }
    frames(50);
    for (SceneObject* paradeCar : parade())
        EXPECT_FALSE(paradeCar->getComponent<VTX_CarControllerV3>()->enabled())
            << paradeCar->name() << " waits for the hand-over";
}

// Nothing the car can hit or set off stands in its line before the finish, so furnishing a
// course cannot change a run's finish speed.
TEST_P(CoursesTest, PropsBeforeTheFinishStayOutOfTheCarsLineAndClearOfEveryVolume) {
    load(scene());
    const float halfRoad = box("Road").size.x / 2;
    // Every trigger the car meets on its way: pickups, the finish, the camera cue.
    std::vector<std::pair<float, float>> volumes;
    for (SceneObject* o : engine_->findAllWithTag("NitroObj"))
        volumes.push_back(zSpan(*o, *o->getComponent<BoxCollider>()));
    volumes.push_back(zSpan(object("Finish Volume"), box("Finish Volume")));
    volumes.push_back(zSpan(object("Camera Cue"), box("Camera Cue")));
    const float finish = finishZ();
    int before = 0, across = 0;
    for (SceneObject* prop : knockOvers()) {
        auto* body = prop->getComponent<RigidBody>();
        ASSERT_NE(body, nullptr) << prop->name();
        EXPECT_TRUE(body->isKinematic) << prop->name() << " is held until the car arrives";
        EXPECT_NE(prop->getComponent<Disablerigidbody>(), nullptr) << prop->name();
        EXPECT_EQ(prop->layer(), 8) << prop->name();
        BoxCollider* reach = prop->find("Reach")->getComponent<BoxCollider>();
        ASSERT_TRUE(reach && reach->isTrigger) << prop->name();
        const float x = std::abs(prop->position().x);
        if (prop->position().z < finish) {
            ++before;
            // Its reach keeps off the road by at least a car's half width.
            EXPECT_GT(x - reach->size.x / 2, 1.0f) << prop->name();
            EXPECT_GT(x, halfRoad) << prop->name() << " stands off the road";
            const auto span = zSpan(*prop, *reach);
            for (const auto& v : volumes)
                EXPECT_TRUE(span.second < v.first - 5.0f || span.first > v.second + 5.0f)
                    << prop->name() << " near a volume at " << v.first;
        } else if (x < halfRoad) {
            ++across;
        }
    }
    EXPECT_GT(before, 0) << "cones line the road";
    EXPECT_GT(across, 0) << "a barrier stands across the run-out";
}

// A whole run, held down the course from the start: the finish counts on the level's own
// tag, the view goes to the finish camera, the barrier on the car's line goes over while the
// edge cones stand, and the car stops on the road, upright, past the last waypoint.
TEST_P(CoursesTest, AHeldRunFinishesHandsTheViewOverKnocksTheBarrierAndStopsOnTheRoad) {
    load(scene());
    std::vector<glm::vec3> placed;
    for (SceneObject* prop : knockOvers()) placed.push_back(prop->position());
    EXPECT_TRUE(car()->repaired);
    ASSERT_TRUE(buttonOf("PlayBut").click());
    engine_->input().setPointer(true);
    frames(1);
    SceneObject* playerCam = &tagged("PlayerCam");
    SceneObject& carObject = car()->object();
    auto* driver = carObject.getComponent<VTX_AICarController>();
    for (int s = 0; s < 120 && !(driver->finished && car()->speed < 0.5f); ++s) seconds(1.0f);
    EXPECT_TRUE(shown("FinishPanel"));
    EXPECT_GT(car()->caughtspeed, 120.0f);
    EXPECT_TRUE(driver->finished);
    EXPECT_LT(car()->speed, 0.5f) << "stopped";
    const glm::vec3 at = carObject.position();
    EXPECT_LT(std::abs(at.x), box("Road").size.x / 2) << "on the road";
    EXPECT_GT(at.y, 0.0f);
    EXPECT_LT(at.z, roadEnd() - 50.0f);
    EXPECT_GT(carObject.up().y, 0.9f) << "upright";

    EXPECT_FALSE(playerCam->activeInHierarchy());
    SceneObject* finishView = engine_->findWithTag("PlayerCam2");
    ASSERT_NE(finishView, nullptr) << "the finish view took the view";
    ASSERT_NE(finishView->find("Lens"), nullptr);
    EXPECT_TRUE(finishView->find("Lens")->getComponent<Camera>()->isActive());
    // The parade came on with the view: each car's switch turned its controller on, and its
    // driver keeps it to the parade's pace, off the road.
    for (SceneObject* paradeCar : parade()) {
        auto* controller = paradeCar->getComponent<VTX_CarControllerV3>();
        EXPECT_TRUE(controller->enabled()) << paradeCar->name();
        EXPECT_GT(controller->speed, 5.0f) << paradeCar->name();
        EXPECT_LT(controller->speed, 45.0f) << paradeCar->name();
        EXPECT_GT(std::abs(paradeCar->position().x), box("Road").size.x / 2) << paradeCar->name();
    }

    // Released and hit: the props on the car's line flew, and the hits dented the car (they
    // are on a layer its damage takes).
    int knocked = 0;
    const std::vector<SceneObject*> props = knockOvers();
    for (std::size_t i = 0; i < props.size(); ++i) {
        const bool kinematic = props[i]->getComponent<RigidBody>()->isKinematic;
        const float moved = glm::length(props[i]->position() - placed[i]);
        if (placed[i].z < finishZ()) {
            EXPECT_TRUE(kinematic) << props[i]->name();
            EXPECT_EQ(moved, 0.0f) << props[i]->name();
        }
        if (!kinematic && moved > 1.0f) ++knocked;
    }
    EXPECT_GT(knocked, 0) << "the car went through the run-out barrier";
    EXPECT_FALSE(car()->repaired) << "hitting the barrier dents the car";
}

// No two levels share a course: each differs from every other in its road's length or
// surface, its finish line's place or its sky.
TEST_F(GameTest, EveryLevelHasACourseOfItsOwn) {
    std::set<std::tuple<float, std::string, std::string, float, float, float>> courses;
    for (int level = 1; level <= ladder().count(); ++level) {
        load(ladder().level(level)->scene);
        SceneObject* road = engine_->find("Road");
        SceneObject* verge = engine_->find("Verge");
        SceneObject* finish = engine_->find("Finish Volume");
        ASSERT_TRUE(road && verge && finish) << level;
        const glm::vec4 sky = tagged("PlayerCam").getComponent<Camera>()->clearColor;
        courses.emplace(
            road->getComponent<BoxCollider>()->size.z, road->getComponent<BoxCollider>()->material,
            verge->getComponent<BoxCollider>()->material, finish->position().z, sky.r, sky.g);
    }
    EXPECT_EQ(courses.size(), static_cast<std::size_t>(ladder().count()));
}

INSTANTIATE_TEST_SUITE_P(Levels, CoursesTest, ::testing::ValuesIn(shippedCourses()),
                         [](const ::testing::TestParamInfo<Course>& info) {
                             return info.param.scene;
                         });

}  // namespace
}  // namespace ts::game_testing
