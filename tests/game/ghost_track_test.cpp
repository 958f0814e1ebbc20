// The ghost file: a track written and read back bit for bit, and damaged or foreign files
// refused with the line at fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "game/ghost.h"

namespace ts {
namespace {

using ::testing::HasSubstr;

GhostTrack sampleTrack() {
    GhostTrack t;
    t.level = "Level3";
    t.car = 7;
    t.finishSpeed = 284.99998f;  // just under a fast pass: a rounding here would pass it
    t.step = 0.02f;
    t.parts = {"Chassis/Body", "Wheel Models/Pivot_FL/FL"};  // paths hold spaces
    const float odd[] = {1.0f / 3.0f, -0.0f, 1e-7f, 1234.5679f, -987.65436f, 0.1f, 3e5f};
    for (int s = 0; s < 3; ++s)
        for (std::size_t p = 0; p < t.parts.size(); ++p) {
            GhostPose pose;
            pose.position = {odd[(s + p) % 7], odd[(s + p + 1) % 7], odd[(s + p + 2) % 7]};
            pose.rotation = glm::quat(odd[(s + 3) % 7], odd[(p + 4) % 7], odd[5], odd[6]);
            t.poses.push_back(pose);
        }
    return t;
}

std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

TEST(GhostTrack, ReadsBackWhatWasWrittenBitForBit) {
    const GhostTrack t = sampleTrack();
    GhostTrack back;
    std::string error;
    ASSERT_TRUE(readGhostTrack(writeGhostTrack(t), back, error)) << error;
    EXPECT_EQ(back.level, t.level);
    EXPECT_EQ(back.car, t.car);
    EXPECT_EQ(bits(back.finishSpeed), bits(t.finishSpeed));
    EXPECT_EQ(bits(back.step), bits(t.step));
    EXPECT_EQ(back.parts, t.parts);
    ASSERT_EQ(back.samples(), 3u);
    ASSERT_EQ(back.poses.size(), t.poses.size());
    for (std::size_t i = 0; i < t.poses.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bits(back.poses[i].position[k]), bits(t.poses[i].position[k])) << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(bits(back.poses[i].rotation[k]), bits(t.poses[i].rotation[k])) << i;
    }
}

TEST(GhostTrack, ADamagedOrForeignFileNamesTheLineAtFault) {
    const std::string good = writeGhostTrack(sampleTrack());
    // Replaces line `n` (1-based) of the good file.
    auto withLine = [&](int n, const std::string& text) {
        std::string out;
        std::size_t start = 0;
        for (int i = 1; start < good.size(); ++i) {
            const std::size_t end = good.find('\n', start);
            out += (i == n ? text : good.substr(start, end - start)) + "\n";
            start = end + 1;
        }
        return out;
    };
    struct Case {
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"", "line 1: not a ghost file"},
        {withLine(1, "trapspeed-replay 1"), "line 1: not a ghost file"},
        {withLine(1, "trapspeed-ghost 2"), "line 1: not a ghost file"},
        {withLine(3, "car seven"), "line 3: expected \"car NUMBER\""},
        {withLine(4, "finish fast"), "line 4: expected \"finish KMH\""},
        {withLine(4, "finish nan"), "line 4: expected \"finish KMH\""},
        {withLine(5, "step 0"), "line 5: expected \"step SECONDS\""},
        {withLine(8, "samples many"), "line 8: expected \"samples N\""},
        {withLine(8, "samples 0"), "line 8: expected 1 to"},
        {withLine(10, "p 1 2 3"), "line 10: expected 7 numbers for each of the 2 parts"},
        {withLine(10, "p 1 2 3 4 5 6 7 1 2 3 4 5 6 7 8"), "line 10: more numbers than"},
        {withLine(11, "q 1 2 3 4 5 6 7 1 2 3 4 5 6 7"), "line 11: expected a sample line"},
        {good.substr(0, good.rfind("p ")), "line 10: the file ends after 2 samples"},
    };
    for (const Case& c : cases) {
        GhostTrack t;
        std::string error;
        EXPECT_FALSE(readGhostTrack(c.text, t, error)) << c.said;
        EXPECT_THAT(error, HasSubstr(c.said));
    }
}

}  // namespace
}  // namespace ts
