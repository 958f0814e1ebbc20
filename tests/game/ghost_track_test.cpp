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

// Both tests feed on this one track: the first writes it to text and reads it back, and the second
// spoils the written text one place at a time. Three samples of two parts give six poses, stored
// sample by sample with the parts in order inside each. The damage table counts lines by this
// layout, so another part, look or sample here shifts the line numbers it expects.
GhostTrack sampleTrack() {
    GhostTrack t;
    t.level = "Level3";
    t.car = 7;
    t.finishSpeed = 284.99998f;  // just under a fast pass: a rounding here would pass it
    t.step = 0.02f;
    t.parts = {"Chassis/Body", "Wheel Models/Pivot_FL/FL"};  // paths hold spaces
    GhostLook body;
    body.kind = "carBody";
    body.size = {1.8f, 1.3f, 4.2f};
    body.segments = 10;
    body.color = {0.78f, 0.1f, 0.08f, 1.0f};
    GhostLook borrowed;  // a mesh made by code: the player's car lends its own
    borrowed.scale = {1.0f, 0.999f, -1.0f};
    t.looks = {body, borrowed};
    // Values that a careless text format loses: 1/3 and 0.1 have no exact binary form, -0.0 has a
    // sign that == ignores, and the rest spread over large and small magnitudes.
    const float odd[] = {1.0f / 3.0f, -0.0f, 1e-7f, 1234.5679f, -987.65436f, 0.1f, 3e5f};
    for (int s = 0; s < 3; ++s)
        for (std::size_t p = 0; p < t.parts.size(); ++p) {
            GhostPose pose;
            pose.position = {odd[(s + p) % 7], odd[(s + p + 1) % 7], odd[(s + p + 2) % 7]};
            // These are not unit quaternions, so a reader that normalised rotations would fail the
            // bit comparison. For s = 2, p = 1 the indices are 5, 5, 5 and 6.
            pose.rotation = glm::quat(odd[(s + 3) % 7], odd[(p + 4) % 7], odd[5], odd[6]);
            t.poses.push_back(pose);
        }
    return t;
}

// Compares representations instead of values: 0.0f == -0.0f holds, but their bits differ.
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
    // Stops the test here on a wrong count, since the lines below index both looks.
    ASSERT_EQ(back.looks.size(), 2u);
    EXPECT_EQ(back.looks[0].kind, "carBody");
    EXPECT_EQ(back.looks[1].kind, "");
    for (std::size_t k = 0; k < 2; ++k) {
        const GhostLook &a = back.looks[k], &b = t.looks[k];
        EXPECT_EQ(a.segments, b.segments);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bits(a.size[i]), bits(b.size[i]));
            EXPECT_EQ(bits(a.scale[i]), bits(b.scale[i]));
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bits(a.color[i]), bits(b.color[i]));
    }
    // The count follows from the poses: 6 poses over 2 parts make 3 samples.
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
            // Needs a newline after every line, the last included: without one, find returns npos
            // and npos + 1 wraps to 0, restarting the loop.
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
        {withLine(10, "samples many"), "line 10: expected \"samples N\""},
        {withLine(10, "samples 0"), "line 10: expected 1 to"},
        {withLine(12, "p 1 2 3"), "line 12: expected 7 numbers for each of the 2 parts"},
        {withLine(12, "p 1 2 3 4 5 6 7 1 2 3 4 5 6 7 8"), "line 12: more numbers than"},
        {withLine(13, "q 1 2 3 4 5 6 7 1 2 3 4 5 6 7"), "line 13: expected a sample line"},
        // a road, a huge box, a short line: a file cannot have the game build any mesh it likes
        {withLine(7, "look road 8 0 3000 0.5 0.3 0 1 1 1 1 1 1 1"),
         "line 7: expected \"look KIND\""},
        {withLine(7, "look box 500 1 1 0.5 0.3 0 1 1 1 1 1 1 1"), "line 7: expected \"look KIND\""},
        {withLine(7, "look box 1 1 1 0.5 0.3 100000 1 1 1 1 1 1 1"),
         "line 7: expected \"look KIND\""},
        {withLine(9, "look - 1 1"), "line 9: expected \"look KIND\""},
        {good.substr(0, good.rfind("p ")), "line 12: the file ends after 2 samples"},
    };
    for (const Case& c : cases) {
        // A fresh track and message for each case, so an earlier error cannot satisfy a later
        // check.
        GhostTrack t;
        std::string error;
        EXPECT_FALSE(readGhostTrack(c.text, t, error)) << c.said;
        // Matches a fragment, which leaves the rest of the message free to change.
        EXPECT_THAT(error, HasSubstr(c.said));
    }
}

}  // namespace
}  // namespace ts
