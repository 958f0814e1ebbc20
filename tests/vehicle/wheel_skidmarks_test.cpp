// The skid-mark ring: its bounds, the strip joins the wheels rely on, and the quads the front-end
// draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "vehicle/skidmarks.h"

namespace ts {
namespace {

class Skidmarks : public ::testing::Test {
  protected:
    Skidmarks() {
        EngineContext::Config config;
        config.assetsRoot = std::filesystem::temp_directory_path();
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);
        marks_ = &engine_->createObject("Skidmarks").addComponent<VTX_Skidmarks>();
    }
    // One strip of n marks 0.5 m apart along +z on flat ground.
    std::int32_t strip(int n, std::int32_t last = -1, float intensity = 0.5f) {
        for (int i = 0; i < n; ++i) {
            last = marks_->AddSkidMark(glm::vec3(0.0f, 0.0f, 0.5f * static_cast<float>(laid_)),
                                       glm::vec3(0.0f, 1.0f, 0.0f), intensity, last);
            ++laid_;
        }
        return last;
    }
    std::unique_ptr<EngineContext> engine_;
    VTX_Skidmarks* marks_ = nullptr;
    int laid_ = 0;
};

TEST_F(Skidmarks, RingNeverGrowsPastItsCapacityAndOverwritesTheOldest) {
    marks_->maxMarks = 4;
    std::int32_t last = -1;
    for (int i = 0; i < 10; ++i) {
        last = strip(1, last);
        EXPECT_EQ(last, i % 4) << "mark " << i;
        EXPECT_LE(marks_->markCount(), 4u);
        EXPECT_EQ(marks_->skidQuads().size(), marks_->markCount());
    }
    EXPECT_EQ(marks_->marksLaid(), 10);
    // Slot 1 now holds the tenth mark (z = 4.5), joined to the ninth in slot 0.
    const auto& newest = marks_->marks()[1];
    EXPECT_FLOAT_EQ(newest.pos.z, 4.5f);
    EXPECT_EQ(newest.lastIndex, 0);
    EXPECT_FLOAT_EQ(marks_->marks()[0].pos.z, 4.0f);
}

TEST_F(Skidmarks, LayingMarksInTheSteadyStateDoesNotReallocate) {
    // The default ring is reserved at creation; filling and wrapping it keeps the same storage.
    strip(1);
    const auto* marks = marks_->marks().data();
    const auto* quads = marks_->skidQuads().data();
    strip(marks_->maxMarks * 2);
    EXPECT_EQ(marks_->marks().data(), marks);
    EXPECT_EQ(marks_->skidQuads().data(), quads);
    EXPECT_EQ(marks_->markCount(), static_cast<std::size_t>(marks_->maxMarks));
}

TEST_F(Skidmarks, BadOrStaleJoinsStartANewStrip) {
    marks_->maxMarks = 4;
    const std::int32_t first = strip(1);
    EXPECT_EQ(marks_->marks()[static_cast<std::size_t>(first)].lastIndex, -1);
    // Slot 3 was never filled; 99 and -7 are outside the ring.
    for (std::int32_t bad : {3, 99, -7}) {
        const std::int32_t i = strip(1, bad);
        EXPECT_EQ(marks_->marks()[static_cast<std::size_t>(i)].lastIndex, -1) << bad;
        EXPECT_EQ(marks_->skidQuads()[static_cast<std::size_t>(i)].alpha, 0.0f) << bad;
    }
    // The ring is full (slots 0-3); the next mark goes to slot 0, so a join to 0 is stale.
    const std::int32_t i = strip(1, 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(marks_->marks()[0].lastIndex, -1);
}

TEST_F(Skidmarks, JoinedMarksCarryAGroundQuadAcrossTheStrip) {
    marks_->markWidth = 0.3f;
    marks_->groundOffset = 0.02f;
    const std::int32_t a = strip(1, -1, 0.8f);
    const std::int32_t b = strip(1, a, 1.7f);
    const auto& quad = marks_->skidQuads()[static_cast<std::size_t>(b)];
    // Intensity above 1 draws fully opaque; the strip start draws nothing by itself.
    EXPECT_FLOAT_EQ(quad.alpha, 1.0f);
    EXPECT_EQ(marks_->skidQuads()[static_cast<std::size_t>(a)].alpha, 0.0f);
    // Travel along +z: the strip spans x = ±0.15, lifted 0.02 m off the ground, from z 0 to 0.5.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const glm::vec3& p : quad.corners) {
        EXPECT_FLOAT_EQ(p.y, 0.02f);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    EXPECT_NEAR(minX, -0.15f, 1e-5f);
    EXPECT_NEAR(maxX, 0.15f, 1e-5f);
    EXPECT_NEAR(minZ, 0.0f, 1e-5f);
    EXPECT_NEAR(maxZ, 0.5f, 1e-5f);
    // The corners go round the quad (0-1-2-3), not across it.
    EXPECT_NEAR(glm::length(quad.corners[0] - quad.corners[1]), 0.3f, 1e-5f);
    EXPECT_NEAR(glm::length(quad.corners[2] - quad.corners[3]), 0.3f, 1e-5f);
}

}  // namespace
}  // namespace ts
