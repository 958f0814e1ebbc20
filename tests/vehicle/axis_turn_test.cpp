// The kept and shortcut turns about the unit axes must be angleAxis's own answers bit for bit:
// the wheel models, the camber and the steering helper's markers use them in place of it, and a
// last-bit difference would move the simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The wheel spin's wrap: both ends of each shortcut band, the signed zeros fmod gives at whole
// turns, values just inside and outside the bands, and the ones left to fmod.
TEST(AxisTurn, WrapTurnIsFmodBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f,
                           -0.0f,
                           1e-7f,
                           -1e-7f,
                           123.5f,
                           -123.5f,
                           std::nextafter(360.0f, 0.0f),
                           -std::nextafter(360.0f, 0.0f),
                           360.0f,
                           -360.0f,
                           std::nextafter(360.0f, 1e9f),
                           -std::nextafter(360.0f, 1e9f),
                           539.75f,
                           -539.75f,
                           std::nextafter(720.0f, 0.0f),
                           -std::nextafter(720.0f, 0.0f),
                           720.0f,
                           -720.0f,
                           1080.25f,
                           -1e6f,
                           3.4e38f,
                           std::numeric_limits<float>::denorm_min(),
                           inf,
                           -inf};
    for (const float a : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << a);
        const float want = std::fmod(a, 360.0f);
        EXPECT_TRUE(sameBits(wrapTurn(a), want)) << wrapTurn(a) << " vs " << want;
    }
    EXPECT_TRUE(std::isnan(wrapTurn(std::numeric_limits<float>::quiet_NaN())));
}

// The steering helper's yaw against the full Euler read: headings all round (both signs of the
// wrap), pitched and rolled cars, both sides of the gimbal test, and rotations that are not unit
// length (the read normalises them).
TEST(AxisTurn, YawDegreesIsEulerYawBitForBit) {
    std::vector<glm::quat> rotations;
    for (float yaw = -360.0f; yaw <= 360.0f; yaw += 7.25f)
        for (const float pitch : {0.0f, -3.5f, 12.0f, 89.9f, 89.9999f, 90.0f, -90.0f, 120.0f})
            for (const float roll : {0.0f, 1.5f, -30.0f, 179.0f})
                rotations.push_back(quatFromEuler(glm::vec3(pitch, yaw, roll)));
    rotations.push_back(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    rotations.push_back(glm::quat(-1.0f, 0.0f, -0.0f, 0.0f));
    rotations.push_back(glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
    rotations.push_back(glm::quat(2.0f, 0.1f, -0.7f, 0.3f));
    rotations.push_back(glm::quat(1e-3f, 2e-3f, -1e-3f, 5e-4f));
    for (const glm::quat& q : rotations) {
        SCOPED_TRACE(::testing::Message()
                     << "rotation (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")");
        const float want = eulerFromQuat(q).y;
        EXPECT_TRUE(sameBits(yawDegrees(q), want)) << yawDegrees(q) << " vs " << want;
    }
}

}  // namespace
}  // namespace ts
