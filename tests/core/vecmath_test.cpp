/*
 * Pins down the rotation conventions that code using these helpers relies on: which way each axis
 * turns, the order of Euler angles, and the range they come back in. Most tests build a quaternion
 * from angles in degrees, then rotate a known axis or convert back. Rotations are compared up to
 * sign and angles around the circle, since one orientation has several valid representations.
 */
#include "core/vecmath.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace ts {
namespace {

void expectVecNear(const glm::vec3& actual, const glm::vec3& expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Same rotation up to sign (q and -q rotate alike).
void expectSameRotation(const glm::quat& a, const glm::quat& b, float tol = 1e-4f) {
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, tol);
}

// Shortest distance on the circle: 359 and 1 differ by 358, which becomes 2. A plain difference
// would fail whenever 0 comes back as 359.99.
float angleDiff(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

struct AxisCase {
    glm::vec3 euler;
    glm::vec3 input;
    glm::vec3 expected;
    const char* what;
};

TEST(AxisConvention, SingleAxisTurnsGoTheDocumentedWay) {
    const std::vector<AxisCase> cases = {
        {{0, 90, 0}, kForward, kRight, "yaw +90 turns forward to right"},
        {{0, 90, 0}, kRight, -kForward, "yaw +90 turns right to back"},
        {{0, -90, 0}, kForward, -kRight, "yaw -90 turns forward to left"},
        {{90, 0, 0}, kForward, -kUp, "pitch +90 points the nose down"},
        {{90, 0, 0}, kUp, kForward, "pitch +90 tips up forward"},
        {{0, 0, 90}, kRight, kUp, "roll +90 turns right to up"},
        {{0, 0, 90}, kForward, kForward, "roll keeps forward"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectVecNear(rotateVector(quatFromEuler(c.euler), c.input), c.expected);
    }
}

TEST(AxisConvention, EulerAppliesRollThenPitchThenYaw) {
    // Roll 90 then yaw 90: right -> up (roll), up stays up (yaw). The other order would
    // give right -> back -> back.
    const glm::quat q = quatFromEuler({0, 90, 90});
    expectVecNear(rotateVector(q, kRight), kUp);
    // Pitch 90 then yaw 90: forward -> down -> down; up -> forward -> right.
    const glm::quat p = quatFromEuler({90, 90, 0});
    expectVecNear(forward(p), -kUp);
    expectVecNear(up(p), kRight);
    // The right factor of a quaternion product acts first, so this is pitch about right followed
    // by yaw about up.
    expectSameRotation(p, angleAxis(90, kUp) * angleAxis(90, kRight));
}

TEST(Euler, RoundTripsInsideZeroTo360) {
    // The first angle stays off 90 and 270, where yaw and roll are no longer unique and could not
    // be compared one by one.
    const std::vector<glm::vec3> angles = {
        {0, 0, 0},       {10, 20, 30}, {0, 359, 0},   {45, 135, 270}, {300, 10, 90},  {80, 200, 5},
        {350, 350, 350}, {0, 0, 90},   {1, 181, 179}, {89, 10, 20},   {271, 300, 45},
    };
    for (const glm::vec3& e : angles) {
        const glm::vec3 back = eulerFromQuat(quatFromEuler(e));
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // The upper bound is exclusive: a full turn has to come back as 0.
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_LT(angleDiff(back.x, e.x), 0.05f);
        EXPECT_LT(angleDiff(back.y, e.y), 0.05f);
        EXPECT_LT(angleDiff(back.z, e.z), 0.05f);
    }
}

TEST(Euler, NegativeAndOutOfRangeInputsComeBackWrapped) {
    // The overturn check reads roll near 90 or 270; -90 must come back as 270.
    const glm::vec3 e = eulerFromQuat(quatFromEuler({-30, -45, -90}));
    EXPECT_NEAR(e.x, 330.0f, 0.05f);
    EXPECT_NEAR(e.y, 315.0f, 0.05f);
    EXPECT_NEAR(e.z, 270.0f, 0.05f);
}

// At a pitch of 90 or 270, yaw and roll turn about the same line, so other angles may come back.
// Only the rotation they build is compared.
TEST(Euler, GimbalLockStillDescribesTheSameRotation) {
    for (const glm::vec3& e : {glm::vec3(90, 30, 20), glm::vec3(270, 100, 40)}) {
        const glm::quat q = quatFromEuler(e);
        const glm::vec3 back = eulerFromQuat(q);
        expectSameRotation(quatFromEuler(back), q, 1e-3f);
    }
}

TEST(AngleBetween, UnsignedAndSignedAngles) {
    EXPECT_NEAR(angleBetween(kForward, kRight), 90.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(kForward, -kForward), 180.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(kForward, kForward * 3.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(angleBetween(kForward, {1, 0, 1}), 45.0f, 1e-4f);
    // A zero vector has no direction; the result is exactly 0 and not NaN.
    EXPECT_EQ(angleBetween(glm::vec3(0), kForward), 0.0f);
    EXPECT_NEAR(signedAngle(kForward, kRight, kUp), 90.0f, 1e-4f);
    EXPECT_NEAR(signedAngle(kForward, -kRight, kUp), -90.0f, 1e-4f);
    // Turning the reference axis round flips the sign.
    EXPECT_NEAR(signedAngle(kForward, kRight, -kUp), -90.0f, 1e-4f);
    // Agrees with yaw: a yaw of 30 is a signed turn of +30 about up.
    EXPECT_NEAR(signedAngle(kForward, forward(quatFromEuler({0, 30, 0})), kUp), 30.0f, 1e-3f);
}

TEST(LookRotation, MapsForwardAndKeepsUpPerpendicular) {
    const std::vector<std::pair<glm::vec3, glm::vec3>> cases = {
        {kForward, kUp},        {kRight, kUp}, {{1, 1, 0}, kUp},
        {{-2, 0.5f, -1}, kUp},  {kUp, kUp},  // parallel up falls back to another axis
        {{0, 0, 1}, {0, 1, 1}},
    };
    for (const auto& [fwd, upHint] : cases) {
        const glm::quat q = lookRotation(fwd, upHint);
        // Normalized here because some of the directions, such as (1, 1, 0), are not of unit
        // length.
        expectVecNear(forward(q), glm::normalize(fwd));
        EXPECT_NEAR(glm::dot(up(q), forward(q)), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        // For the parallel pair the true value is 0, so the bound allows a little rounding below
        // it.
        EXPECT_GE(glm::dot(up(q), upHint), -1e-5f);  // not flipped away from the hint
    }
    expectSameRotation(lookRotation(kRight), quatFromEuler({0, 90, 0}));
    // No direction to look in gives the identity.
    expectSameRotation(lookRotation(glm::vec3(0)), glm::quat(1, 0, 0, 0));
}

TEST(Nlerp, TakesTheShortArcAndStaysUnitLength) {
    const glm::quat a = quatFromEuler({0, 10, 0});
    // The negation makes the dot product with the first quaternion negative. Unless one of them is
    // flipped back, blending would not give the yaw of 30 halfway between 10 and 50.
    const glm::quat b = -quatFromEuler({0, 50, 0});  // same rotation, opposite hemisphere
    const glm::quat mid = nlerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(mid), 1.0f, 1e-6f);
    EXPECT_NEAR(eulerFromQuat(mid).y, 30.0f, 0.05f);
    expectSameRotation(nlerp(a, b, 0.0f), a);
    expectSameRotation(nlerp(a, b, 1.0f), b);
}

TEST(ProjectOnPlane, RemovesTheNormalComponent) {
    // The normal need not be of unit length: 10 / 25 * (0, 5, 0) = (0, 2, 0) is taken away.
    expectVecNear(projectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3});
    // A zero normal defines no plane, so the vector is returned as it is.
    expectVecNear(projectOnPlane({1, 2, 3}, glm::vec3(0)), {1, 2, 3});
}

}  // namespace
}  // namespace ts
