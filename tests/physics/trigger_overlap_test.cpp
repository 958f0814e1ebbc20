// Where a trigger has a body in it. A convex trigger and a body of convex colliders are tested
// for overlap by the world itself (no contact manifold): shape pair by shape pair the body must
// be in where Bullet's manifolds had it, and turned every which way a box must be in where
// Bullet's own box-box test finds it touching (a bare btBoxBoxDetector is the reference).
// Waiting props' triggers, set in place every step, must still fire and follow a move, and
// waiting props resting in Bullet must meet and move as before.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <btBulletCollisionCommon.h>

#include <random>

#include "core/vecmath.h"
#include "platform/physics/physics_world.h"
#include "world_fixture.h"

namespace ts::phys {
namespace {

// A waiting prop's trigger is set where it already is every step (the scene sync does that for
// every kinematic body): it must still fire, and it must follow the prop once it moves.
TEST(Triggers, AKinematicTriggerSetInPlaceEachStepFiresAndFollowsAMove) {
    PhysicsWorld world(noGravity());
    ColliderId trigger, passing, resting;
    const BodyId prop = addBox(world, {0, 0, 0}, {2, 2, 0.5f}, 1.0f, true, true, &trigger);
    const BodyId mover = addBox(world, {0, 0, -6}, {1, 1, 1}, 1.0f, false, false, &passing);
    addBox(world, {10, 0, 0}, {1, 1, 1}, 1.0f, false, false, &resting);
    world.setVelocity(mover, {0, 0, 5.0f});
    TriggerLog log;
    Pose at = world.pose(prop);
    for (int i = 0; i < 120; ++i) {
        world.setPose(prop, at);
        world.step(0.02f);
        log.collect(world);
    }
    EXPECT_EQ(log.enters, 1);
    EXPECT_EQ(log.leaves, 1);
    EXPECT_EQ(log.lastOther, passing);
    // Moved once onto the resting body, then held there.
    at.position.x = 10.0f;
    for (int i = 0; i < 10; ++i) {
        world.setPose(prop, at);
        world.step(0.02f);
        log.collect(world);
    }
    EXPECT_EQ(log.enters, 2);
    EXPECT_EQ(log.lastTrigger, trigger);
    EXPECT_EQ(log.lastOther, resting);
    EXPECT_EQ(world.colliderWorldPose(trigger).position.x, 10.0f);
}

// Two waiting props, one's trigger on the other's body, set in place every step: both rest in
// Bullet after a step, and the trigger must keep the body in for as long as they wait. Moving
// the collider that is in to a corner of the trigger's box outside its turned shape (the
// body's pose and centre of mass unchanged) must end the overlap, and the other collider, in
// another such corner, must not be taken for it.
TEST(Triggers, WaitingPropsStayInEachOthersTriggersUntilTheirShapesChange) {
    PhysicsWorld world(noGravity());
    ColliderDesc td;
    td.shape = BoxShape{{1.0f, 1.0f, 1.0f}};
    td.isTrigger = true;
    // Turned a quarter about y: a diamond whose box reaches 1.41 m out along x and z.
    td.pose.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    BodyDesc bd;
    bd.kinematic = true;
    const BodyId holder = world.createBody(bd);
    const ColliderId trigger = world.createCollider(holder, td);
    const BodyId prop = world.createBody(bd);
    world.setCenterOfMass(prop, {0, 0, 0});
    ColliderDesc in, corner;
    in.shape = BoxShape{{0.2f, 0.2f, 0.2f}};
    in.pose.position = {0.5f, 0, 0};
    corner.shape = BoxShape{{0.1f, 0.1f, 0.1f}};
    corner.pose.position = {1.2f, 0, 1.2f};  // in the diamond's box, 0.8 m off its face
    const ColliderId inside = world.createCollider(prop, in);
    world.createCollider(prop, corner);
    TriggerLog log;
    const auto wait = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            world.setPose(holder, world.pose(holder));
            world.setPose(prop, world.pose(prop));
            world.step(0.02f);
            log.collect(world);
        }
    };
    wait(100);
    EXPECT_EQ(log.enters, 1);
    EXPECT_EQ(log.leaves, 0) << "two resting props still meet";
    EXPECT_EQ(log.lastTrigger, trigger);
    EXPECT_EQ(log.lastOther, inside);
    Pose off;
    off.position = {1.2f, 0, -1.2f};
    world.setColliderPose(inside, off);
    wait(20);
    EXPECT_EQ(log.enters, 1) << "neither corner collider is in the trigger";
    EXPECT_EQ(log.leaves, 1);
    EXPECT_EQ(log.lastOther, inside);
}

// A waiting prop rests in Bullet, and must come back as it was: moved, it gets the velocity
// of its motion and pushes what is in its way; let go, it falls.
TEST(Triggers, AWaitingPropMovesPushesAndFallsAsOneThatNeverWaited) {
    PhysicsSettings settings;
    PhysicsWorld world(settings);
    const BodyId paddle = addBox(world, {0, 10, 0}, {1, 1, 0.1f}, 5.0f, true);
    const BodyId box = addBox(world, {0, 10, 1.2f}, {0.5f, 0.5f, 0.5f}, 1.0f);
    world.setUseGravity(box, false);
    Pose at = world.pose(paddle);
    for (int i = 0; i < 20; ++i) {
        world.setPose(paddle, at);
        world.step(0.02f);
    }
    EXPECT_EQ(world.velocity(box), glm::vec3(0.0f));
    for (int i = 0; i < 20; ++i) {
        at.position.z += 0.1f;  // 5 m/s
        world.setPose(paddle, at);
        world.step(0.02f);
    }
    EXPECT_NEAR(world.velocity(paddle).z, 5.0f, 1e-3f);
    EXPECT_GT(world.velocity(box).z, 4.5f) << "pushed along by the moving paddle";
    for (int i = 0; i < 20; ++i) {
        world.setPose(paddle, at);
        world.step(0.02f);
    }
    EXPECT_EQ(world.velocity(paddle), glm::vec3(0.0f));
    world.setKinematic(paddle, false);
    for (int i = 0; i < 25; ++i) world.step(0.02f);
    EXPECT_NEAR(world.velocity(paddle).y, -9.81f * 0.5f, 0.05f);
}

// Where a trigger notices a body coming and going, for each pair of shapes: it is in while the
// two shapes overlap or touch, to the millimetre, as Bullet's contact manifolds had it. A body
// of a mesh collider (concave) takes Bullet's contact path, the rest a test of their own.
TEST(Triggers, ABodyIsInATriggerWhileTheirShapesOverlap) {
    const auto mesh = [] {
        // A flat 1 m square at the body's origin, upright in the y-z plane: its face is at x.
        TriangleMeshShape m;
        m.vertices = {{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}};
        m.indices = {0, 1, 2, 0, 2, 3};
        return m;
    }();
    struct Case {
        const char* name;
        Shape trigger;
        float triggerHalfX;  // the trigger's extent along +x from its centre, m
        Shape body;
        float bodyHalfX;  // the body's extent along -x from its origin, m
        float enterGap;   // the gap (m) at or below which the pair must have entered
    } cases[] = {
        {"box trigger, box", BoxShape{{0.5f, 0.5f, 0.5f}}, 0.5f, BoxShape{{0.3f, 0.3f, 0.3f}}, 0.3f,
         0.0f},
        {"sphere trigger, sphere", SphereShape{0.5f}, 0.5f, SphereShape{0.3f}, 0.3f, 0.0f},
        {"sphere trigger, box", SphereShape{0.5f}, 0.5f, BoxShape{{0.3f, 0.3f, 0.3f}}, 0.3f, 0.01f},
        {"box trigger, sphere", BoxShape{{0.5f, 0.5f, 0.5f}}, 0.5f, SphereShape{0.3f}, 0.3f, 0.01f},
        {"capsule trigger, box", CapsuleShape{0.4f, 2.0f, 1}, 0.4f, BoxShape{{0.3f, 0.3f, 0.3f}},
         0.3f, 0.01f},
        {"box trigger, mesh body", BoxShape{{0.5f, 0.5f, 0.5f}}, 0.5f, mesh, 0.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world(noGravity());
        ColliderDesc td;
        td.shape = c.trigger;
        td.isTrigger = true;
        world.createCollider({}, td);
        BodyDesc bd;
        bd.kinematic = true;
        bd.pose.position = {2.0f, 0.0f, 0.0f};
        const BodyId body = world.createBody(bd);
        ColliderDesc cd;
        cd.shape = c.body;
        world.createCollider(body, cd);
        // In and out again in 1 mm steps along x; the gap between the two shapes' faces.
        float enteredAt = NAN, leftAt = NAN;
        TriggerLog log;
        Pose at = world.pose(body);
        const auto stepTo = [&](float gap) {
            at.position.x = c.triggerHalfX + c.bodyHalfX + gap;
            world.setPose(body, at);
            world.step(0.02f);
            const int before = log.enters + log.leaves;
            log.collect(world);
            if (log.enters == 1 && std::isnan(enteredAt)) enteredAt = gap;
            if (log.leaves == 1 && std::isnan(leftAt)) leftAt = gap;
            return log.enters + log.leaves - before;
        };
        for (int mm = 40; mm >= -20; --mm) stepTo(mm * 0.001f);
        for (int mm = -20; mm <= 40; ++mm) stepTo(mm * 0.001f);
        EXPECT_EQ(log.enters, 1);
        EXPECT_EQ(log.leaves, 1);
        EXPECT_LE(enteredAt, 1e-4f);
        EXPECT_GE(enteredAt, -0.0011f);
        EXPECT_GE(leftAt, -1e-4f);
        EXPECT_LE(leftAt, 0.0011f);
    }
}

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
