// The kept and shortcut turns about the unit axes must be angleAxis's own answers bit for bit:
// the wheel models, the camber and the steering helper's markers use them in place of it, and a
// last-bit difference would move the simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/vecmath.h"
#include "vehicle/axis_turn.h"

namespace ts {
namespace {

bool sameBits(const glm::quat& a, const glm::quat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Signed zeros on purpose: angleAxis(-0) has negative zero parts, which a cache comparing the
// angles as numbers would hand back for +0.
constexpr float kAngles[] = {
    0.0f,    -0.0f,   1e-7f,  -1e-7f,   0.5f,   -13.25f,
    45.0f,   89.999f, 90.0f,  179.9f,   180.0f, -180.0f,
    359.99f, 360.0f,  720.5f, -1234.5f, 1e6f,   std::numeric_limits<float>::denorm_min()};
const glm::vec3 kAxes[] = {kRight, kUp, kForward};

TEST(AxisTurn, ShortcutAndKeptTurnsAreAngleAxisBitForBit) {
    for (const glm::vec3& axis : kAxes) {
        AxisTurn kept(axis);
        for (const float a : kAngles) {
            SCOPED_TRACE(::testing::Message() << "axis (" << axis.x << ", " << axis.y << ", "
                                              << axis.z << "), angle " << a);
            const glm::quat want = angleAxis(a, axis);
            EXPECT_TRUE(sameBits(turnAboutUnitAxis(a, axis), want));
            EXPECT_TRUE(sameBits(kept(a), want)) << "after a change";
            EXPECT_TRUE(sameBits(kept(a), want)) << "asked again";
        }
    }
}

}  // namespace
}  // namespace ts
