// The level's sky overhead: a night tint darkens the zenith of the player camera, the day tints
// of the other levels leave the day zenith, and an authored zenith wins.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/engine.h"
#include "platform/widgets.h"
#include "scene/scene_helpers.h"

namespace ts {
namespace {

struct SkyTintZenith : ::testing::Test {
    EngineContext engine{EngineContext::Config{}};

    SkyTintZenith() {
        engine.log().setEchoToStderr(false);
        registerWidgetTypes(engine.types());
        registerSceneHelperTypes(engine.types());
    }
    // The zenith colour the player camera has after one frame with `sky` on the scene.
    glm::vec4 zenithAfter(const nlohmann::json& sky) {
        SceneObject* cam = engine.instantiateTree({{"name", "Player Camera"},
                                                   {"tag", "PlayerCam"},
                                                   {"components", {{{"type", "Camera"}}}}},
                                                  {0, 0, 0}, glm::quat(1, 0, 0, 0));
        SceneObject* tint = engine.instantiateTree({{"name", "Sky"}, {"components", {sky}}},
                                                   {0, 0, 0}, glm::quat(1, 0, 0, 0));
        engine.frame(0.02);
        EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
        const glm::vec4 zenith = cam->getComponent<Camera>()->zenithColor;
        // Gone again, so the next call's camera is the one tagged.
        engine.destroy(*cam);
        engine.destroy(*tint);
        engine.frame(0.02);
        return zenith;
    }
};

// A night tint darkens the sky overhead to half the horizon's tint: dark, but still the
// level's colour, not black.
TEST_F(SkyTintZenith, ANightTintDarkensTheZenithToHalfTheHorizon) {
    // The night level's tint, a red night, and a tint just under the night threshold.
    for (const glm::vec3 c : {glm::vec3(0.05f, 0.05f, 0.2f), glm::vec3(0.3f, 0.02f, 0.02f),
                              glm::vec3(0.09f, 0.09f, 0.09f)}) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
        const glm::vec4 z = zenithAfter({{"type", "SkyTint"}, {"color", {c.r, c.g, c.b, 1.0f}}});
        EXPECT_EQ(z.a, 1.0f) << "the camera is given a zenith";
        EXPECT_NEAR(z.r, 0.5f * c.r, 1e-6f);
        EXPECT_NEAR(z.g, 0.5f * c.g, 1e-6f);
        EXPECT_NEAR(z.b, 0.5f * c.b, 1e-6f);
    }
}

TEST_F(SkyTintZenith, DayTintsKeepTheDayZenith) {
    // The day levels' tints: green fields, desert, snow, canyon, volcano.
    for (const glm::vec3 c : {glm::vec3(0.45f, 0.65f, 0.9f), glm::vec3(0.95f, 0.75f, 0.45f),
                              glm::vec3(0.75f, 0.82f, 0.9f), glm::vec3(0.95f, 0.5f, 0.3f),
                              glm::vec3(0.4f, 0.05f, 0.05f)}) {
        SkyTint tint;
        tint.color = glm::vec4(c, 1.0f);
        EXPECT_EQ(tint.zenithColor().a, 0.0f) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(SkyTintZenith, AnAuthoredZenithWins) {
    const glm::vec4 z = zenithAfter(
        {{"type", "SkyTint"}, {"color", {0.45, 0.65, 0.9, 1}}, {"zenith", {0.1, 0.2, 0.3, 1}}});
    EXPECT_EQ(z, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

}  // namespace
}  // namespace ts
