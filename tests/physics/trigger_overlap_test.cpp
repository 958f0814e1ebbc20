// A box trigger and a body of box colliders are tested for overlap by the world itself (no
// contact manifold). Turned every which way, the answer must be the one Bullet's own box-box
// test gives: here a bare btBoxBoxDetector on the same boxes is the reference.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <btBulletCollisionCommon.h>

#include <random>

#include "core/vecmath.h"
#include "platform/physics/physics_world.h"

namespace ts::phys {
namespace {

// Whether Bullet's box-box test finds the two boxes touching: its deepest point's distance, or
// nothing.
struct Deepest : btDiscreteCollisionDetectorInterface::Result {
    bool any = false;
    btScalar distance = BT_LARGE_FLOAT;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        any = true;
        distance = std::min(distance, depth);
    }
};

Deepest bulletBoxes(const glm::vec3& ha, const Pose& pa, const glm::vec3& hb, const Pose& pb) {
    btBoxShape a(btVector3(ha.x, ha.y, ha.z)), b(btVector3(hb.x, hb.y, hb.z));
    btBoxBoxDetector detector(&a, &b);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    const auto frame = [](const Pose& p) {
        return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                           btVector3(p.position.x, p.position.y, p.position.z));
    };
    input.m_transformA = frame(pa);
    input.m_transformB = frame(pb);
    Deepest result;
    detector.getClosestPoints(input, result, nullptr);
    return result;
}

TEST(TriggerOverlap, TurnedBoxesAreInWhereBulletsBoxTestFindsThemTouching) {
    std::mt19937 rng(20270105);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.2f, 2.0f);
    const auto turn = [&] {
        glm::quat q(unit(rng), unit(rng), unit(rng), unit(rng));
        return glm::length(q) > 1e-3f ? glm::normalize(q) : glm::quat(1, 0, 0, 0);
    };
    PhysicsSettings settings;
    settings.gravity = {0.0f, 0.0f, 0.0f};
    PhysicsWorld world(settings);
    const glm::vec3 triggerHalf{size(rng), size(rng), size(rng)};
    ColliderDesc td;
    td.shape = BoxShape{triggerHalf};
    td.isTrigger = true;
    td.pose.rotation = turn();
    const ColliderId trigger = world.createCollider({}, td);
    const Pose triggerPose = world.colliderWorldPose(trigger);
    BodyDesc bd;
    bd.kinematic = true;
    bd.pose.position = {10.0f, 0.0f, 0.0f};
    const BodyId body = world.createBody(bd);
    const glm::vec3 bodyHalf{size(rng), size(rng), size(rng)};
    ColliderDesc cd;
    cd.shape = BoxShape{bodyHalf};
    world.createCollider(body, cd);

    bool in = false;
    int compared = 0, inside = 0;
    for (int i = 0; i < 4000; ++i) {
        // Placed where the boxes may just meet: about the sum of their sizes apart.
        Pose p;
        p.rotation = turn();
        p.position = glm::vec3(unit(rng), unit(rng), unit(rng)) * 2.5f;
        world.setPose(body, p);
        world.step(0.02f);
        for (const TriggerEvent& e : world.triggerEvents()) in = e.enter;
        const Deepest bullet = bulletBoxes(triggerHalf, triggerPose, bodyHalf, p);
        // Within a tenth of a millimetre of touching the two tests may round apart.
        const Deepest grown = bulletBoxes(triggerHalf + 1e-4f, triggerPose, bodyHalf, p);
        if ((bullet.any && bullet.distance > -1e-4f) || (!bullet.any && grown.any)) continue;
        ++compared;
        inside += bullet.any;
        ASSERT_EQ(in, bullet.any) << "case " << i;
    }
    // Enough of both answers to mean something.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(inside, 500);
    EXPECT_GT(compared - inside, 500);
}

}  // namespace
}  // namespace ts::phys
