// The AI driver on Level1's course: it keeps to the centre line without weaving at every speed
// the game's cars reach (fresh, upgraded, with nitro, and a car built to pass 400 km/h), joins
// it from an offset (checked on the line from 600 m on), and stops on the run-out after the
// last waypoint.
#include <cmath>

#include "game_fixture.h"

namespace ts::game_testing {
namespace {

struct DriveCase {
    const char* name;
    float torque;    // N·m after creation (upgrades)
    float maxspeed;  // km/h of the gear tables
    float minTop;    // km/h the run must reach
    float launch;    // km/h given to the car at the first touch (0: from a standstill)
    float offset;    // m the car starts to the right of the centre line
};

class AiDriverTest : public GameTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(AiDriverTest, FollowsTheCentreLineAtEverySpeedAndStopsOnTheRunOut) {
    const DriveCase& s = GetParam();
    load();
    VTX_CarControllerV3& c = *car();
    c.engineTorque = s.torque;
    c.maxspeed = s.maxspeed;
    c.object().setPosition(c.object().position() + glm::vec3(s.offset, 0.0f, 0.0f));
    buttonOf("PlayBut").click();
    engine_->input().setPointer(true);  // held the whole run: no limit
    frames(1);
    auto* body = c.object().getComponent<RigidBody>();
    if (s.launch > 0.0f) body->setVelocity(c.object().forward() * (s.launch / 3.6f));
    float top = 0.0f, worstOffset = 0.0f, worstHeading = 0.0f, worstYawRate = 0.0f;
    float worstOffsetFast = 0.0f, overshoot = 0.0f;
    bool offRoad = false;
    const float startZ = c.object().position().z;
    auto* driver = c.object().getComponent<VTX_AICarController>();
    int steps = 0;
    for (; steps < 50 * 120 && !(driver->finished && c.speed < 0.5f); ++steps) {
        frames(1);
        const glm::vec3 p = c.object().position();
        const glm::vec3 f = c.object().forward();
        top = std::max(top, c.speed);
        overshoot = std::max(overshoot, -p.x * (s.offset > 0.0f ? 1.0f : 0.0f));
        offRoad = offRoad || std::fabs(p.x) > 4.0f;
        if (p.z - startZ < 600.0f && s.offset != 0.0f) continue;  // joining the line
        worstOffset = std::max(worstOffset, std::fabs(p.x));
        if (c.speed > 100.0f) worstOffsetFast = std::max(worstOffsetFast, std::fabs(p.x));
        worstHeading = std::max(worstHeading, std::fabs(glm::degrees(std::atan2(f.x, f.z))));
        worstYawRate = std::max(worstYawRate, std::fabs(body->angularVelocity().y));
    }
    const glm::vec3 end = c.object().position();
    EXPECT_GE(top, s.minTop) << s.name;
    EXPECT_LT(worstOffset, 0.5f) << s.name << ": the road is 12 m wide; the line is its centre";
    EXPECT_LT(worstOffsetFast, 0.3f) << s.name;
    EXPECT_LT(worstHeading, 2.0f) << s.name;
    EXPECT_FALSE(offRoad) << s.name;
    EXPECT_LT(overshoot, 0.5f * s.offset + 0.05f)
        << s.name << ": joins the line swinging past it by less than half the offset";
    EXPECT_LT(worstYawRate, 0.1f) << s.name << ": no weaving";
    EXPECT_TRUE(driver->finished) << s.name;
    EXPECT_LT(c.speed, 0.5f) << s.name << ": stopped";
    ASSERT_FALSE(driver->course().empty());
    EXPECT_GT(end.z, driver->course().back().z) << s.name << ": past the last waypoint";
    EXPECT_LT(end.z, 2900.0f) << s.name << ": before the road ends";
    EXPECT_LT(std::fabs(end.x), 1.0f) << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cars, AiDriverTest,
    ::testing::Values(
        DriveCase{"fresh car", 800.0f, 240.0f, 170.0f, 0.0f, 0.0f},
        DriveCase{"ten engine upgrades", 900.0f, 240.0f, 175.0f, 0.0f, 0.0f},
        DriveCase{"a car starting 3 m off the line", 800.0f, 240.0f, 170.0f, 0.0f, 3.0f},
        DriveCase{"a car launched at 250 km/h 2 m off the line", 2000.0f, 300.0f, 240.0f, 250.0f,
                  2.0f},
        // The test car cannot accelerate to 400 km/h on this course: it is
        // launched at that speed and holds about it with a car built for it.
        DriveCase{"a car launched at 400 km/h", 9000.0f, 460.0f, 395.0f, 400.0f, 0.0f}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace ts::game_testing
