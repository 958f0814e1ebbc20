// End to end on the test track: the test car driven into one of the concrete blocks beside the
// road dents its body, fires its sparks and plays a crash sound, through the physics layer's
// own collision events.
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/engine.h"
#include "platform/mesh/mesh_renderer.h"
#include "platform/physics/physics.h"
#include "platform/widgets.h"
#include "vehicle/car_controller.h"
#include "vehicle/register_vehicle_types.h"
#include "vehicle/vtx_settings.h"
#include "vehicle_engine.h"

namespace ts {
namespace {

TEST(DamageOnTrack, DrivingIntoABlockDentsTheBodyAndFiresSparks) {
    auto owned = vehicle_testing::makeVehicleEngine();
    EngineContext& engine = *owned;

    // The shipped settings, with the contact sparks switched on.
    auto settings = std::make_shared<VTX_Settings>(*vtxSettingsStore(engine).get(engine));
    settings->contactParticles = TemplateRef{"VTX Assets/Particles/ContactSparks"};
    vtxSettingsStore(engine).set(settings);

    ASSERT_TRUE(engine.loadSceneNow("TestTrack"));
    SceneObject* block = engine.find("Obstacles/Block 1");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->layer(), 8);
    // Lined up with the block, 30 m short of it, facing it.
    const glm::vec3 blockAt = block->position();
    SceneObject* made = engine.instantiate("Cars/TestCar", {blockAt.x, 0.6f, blockAt.z - 30.0f},
                                           glm::quat(1, 0, 0, 0));
    ASSERT_NE(made, nullptr);
    auto* car = made->getComponent<VehicleController>();
    ASSERT_NE(car, nullptr);
    car->externalController = true;
    ASSERT_FALSE(car->deformableMeshFilters.empty());
    MeshRenderer& body = *car->deformableMeshFilters.front();
    ASSERT_NE(body.mesh, nullptr);
    const std::vector<glm::vec3> undamaged = body.mesh->copyVertices();

    bool crashHeard = false;
    float hitSpeed = 0.0f;
    for (int i = 0; i < 500 && car->repaired; ++i) {
        car->gasInput = 1.0f;
        hitSpeed = car->speed;
        engine.frame(0.02);
        crashHeard = crashHeard || car->crashSound;
    }
    ASSERT_FALSE(car->repaired) << "the car never hit the block";
    EXPECT_GT(hitSpeed, 18.0f);  // km/h: well above the 5 m/s that counts

    // The front of the body moved back; nothing moved more than maximumDamage.
    float deepest = 0.0f;
    const auto now = body.mesh->vertices();
    ASSERT_EQ(now.size(), undamaged.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        const float moved = glm::length(now[i] - undamaged[i]);
        EXPECT_LE(moved, car->maximumDamage + 1e-4f);
        deepest = std::max(deepest, moved);
    }
    EXPECT_GT(deepest, 0.01f);
    EXPECT_LT(car->localVector.z, 0.0f);  // pushed towards the rear

    ASSERT_FALSE(car->contactSparkeList.empty());
    EXPECT_TRUE(car->contactSparkeList.front()->playing());
    EXPECT_LT(glm::length(car->contactSparkeList.front()->object().position() -
                          glm::vec3(blockAt.x, blockAt.y, blockAt.z - 1.0f)),
              2.5f);
    EXPECT_TRUE(crashHeard);
}

}  // namespace
}  // namespace ts
