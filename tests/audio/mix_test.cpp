// The game's mix law: distance attenuation, spatial blend, Doppler and filter gains.
#include <gtest/gtest.h>

#include "platform/audio/audio_mix.h"

namespace ts {
namespace {

struct AttenuationCase {
    float distance, minDistance, maxDistance, expected;
};

TEST(Mix, DistanceAttenuationIsInverseDistanceBetweenMinAndMax) {
    const AttenuationCase cases[] = {
        {0.0f, 5, 50, 1.0f},      {4.9f, 5, 50, 1.0f},
        {5.0f, 5, 50, 1.0f},      {10.0f, 5, 50, 0.5f},
        {25.0f, 5, 50, 0.2f},     {50.0f, 5, 50, 0.1f},
        {400.0f, 5, 50, 0.1f},  // no further fall-off beyond the maximum
        {4.0f, 1, 10, 0.25f},     {30.0f, 1, 10, 0.1f},
        {6.0f, 0, 0.5f, 1.0f},  // sub-metre distances are raised to 1 m: full level
        {6.0f, 0.1f, 0.5f, 1.0f}, {3.0f, 0.5f, 10, 1.0f / 3.0f},
        {20.0f, 5, 2, 1.0f},  // a maximum below the minimum: no attenuation
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "d=" << c.distance << " min=" << c.minDistance << " max=" << c.maxDistance);
        EXPECT_NEAR(distanceAttenuation(c.distance, c.minDistance, c.maxDistance), c.expected,
                    1e-6f);
    }
}

TEST(Mix, SpatialBlendMixesTheTwoDimensionalAndPositionalLevels) {
    VoiceParams p;
    p.volume = 0.8f;
    p.minDistance = 5;
    p.maxDistance = 50;
    p.position = {0, 0, 10};  // attenuation 0.5 when fully positional
    ListenerState l;
    for (auto [blend, gain] : {std::pair{0.0f, 0.8f}, {0.5f, 0.6f}, {1.0f, 0.4f}}) {
        p.spatialBlend = blend;
        EXPECT_NEAR(computeMix(p, l).gain, gain, 1e-6f) << "blend " << blend;
    }
    p.volume = 3.0f;  // volumes above 1 are capped
    p.spatialBlend = 0.0f;
    EXPECT_FLOAT_EQ(computeMix(p, l).gain, 1.0f);
}

TEST(Mix, DirectionIsInListenerSpace) {
    VoiceParams p;
    p.spatialBlend = 1;
    p.position = {10, 0, 0};
    ListenerState l;
    l.position = {0, 0, 0};
    // Listener turned 90° to the right (yaw +90: +z turns towards +x): the source is ahead.
    l.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const VoiceMix m = computeMix(p, l);
    EXPECT_NEAR(m.direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(m.direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.distance, 10.0f, 1e-5f);
}

TEST(Mix, DopplerShiftFollowsTheClosingSpeedScaledByTheLevel) {
    const float c = kSpeedOfSound;
    const glm::vec3 src(0, 0, 100), lis(0, 0, 0);
    const glm::vec3 towards(0, 0, -0.1f * c), away(0, 0, 0.1f * c), sideways(0.1f * c, 0, 0);
    EXPECT_NEAR(dopplerShift(src, towards, lis, {}, 1.0f), 1.0f / 0.9f, 1e-5f);
    EXPECT_NEAR(dopplerShift(src, away, lis, {}, 1.0f), 1.0f / 1.1f, 1e-5f);
    EXPECT_NEAR(dopplerShift(src, towards, lis, {}, 0.5f), 1.0f / 0.95f, 1e-5f);
    EXPECT_FLOAT_EQ(dopplerShift(src, towards, lis, {}, 0.0f), 1.0f);
    EXPECT_NEAR(dopplerShift(src, sideways, lis, {}, 1.0f), 1.0f, 1e-6f);
    // The listener driving towards the source hears it higher too.
    EXPECT_NEAR(dopplerShift(src, {}, lis, glm::vec3(0, 0, 0.1f * c), 1.0f), 1.1f, 1e-5f);
    // Absurd speeds (a teleport that slipped through) stay bounded.
    EXPECT_LE(dopplerShift(src, glm::vec3(0, 0, -1e6f), lis, {}, 1.0f), 2.0f + 1e-5f);

    VoiceParams p;
    p.position = src;
    p.velocity = towards;
    p.pitch = 1.5f;
    p.spatialBlend = 1.0f;
    EXPECT_NEAR(computeMix(p, ListenerState{}).pitch, 1.5f / 0.9f, 1e-4f);
    p.spatialBlend = 0.0f;  // 2D players get no Doppler shift
    EXPECT_FLOAT_EQ(computeMix(p, ListenerState{}).pitch, 1.5f);
}

TEST(Mix, FilterGainsFollowASecondOrderResponseAtTheEfxReferences) {
    EXPECT_NEAR(lowPassGainHF(5000.0f), 1.0f / std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(lowPassGainHF(2500.0f), 1.0f / std::sqrt(17.0f), 1e-6f);
    EXPECT_GT(lowPassGainHF(22000.0f), 0.99f);
    EXPECT_EQ(lowPassGainHF(0.0f), 0.0f);
    EXPECT_NEAR(highPassGainLF(250.0f), 1.0f / std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(highPassGainLF(10000.0f), 0.025f * 0.025f, 1e-6f);
    EXPECT_GT(highPassGainLF(10.0f), 0.99f);

    VoiceParams p;
    EXPECT_EQ(computeMix(p, {}).lowPassGainHF, 1.0f);
    p.lowPass = true;
    p.lowPassCutoff = 3000.0f;
    const VoiceMix m = computeMix(p, {});
    EXPECT_TRUE(m.lowPass);
    EXPECT_FALSE(m.highPass);
    EXPECT_FLOAT_EQ(m.lowPassGainHF, lowPassGainHF(3000.0f));
}

}  // namespace
}  // namespace ts
