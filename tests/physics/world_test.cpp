// PhysicsWorld without wheels: triggers, collisions, queries, rigid-body controls, terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math.h"
#include "core/vecmath.h"
#include "platform/physics/physics_world.h"
#include "world_fixture.h"

namespace ts::phys {
namespace {

// --- triggers -------------------------------------------------------------------------------

TEST(Triggers, EachCrossingEntersAndLeavesOnce) {
    // The four ways a pair can start and stop overlapping: either side may be the one that moves,
    // and the mover may be driven by its velocity or by new poses.
    enum class Mover {
        DynamicBody,
        KinematicBody,
        KinematicTriggerOverBody,
        BodyThroughKinematicTrigger
    };
    struct Case {
        const char* name;
        Mover mover;
    } cases[] = {
        {"dynamic body through a static trigger", Mover::DynamicBody},
        {"kinematic body through a static trigger", Mover::KinematicBody},
        {"kinematic trigger moved over a resting body", Mover::KinematicTriggerOverBody},
        {"dynamic body through a kinematic trigger", Mover::BodyThroughKinematicTrigger},
    };
    for (const Case& c : cases) {
        PhysicsWorld world(noGravity());
        const glm::vec3 half{1.0f, 1.0f, 1.0f};
        ColliderId trigger, moverCollider;
        BodyId mover, triggerBody;
        const float speed = 5.0f;  // m/s along +z, from z = -6 to z = +6 in 2.4 s
        switch (c.mover) {
            case Mover::DynamicBody:
            case Mover::KinematicBody:
                trigger = addStaticBox(world, {0, 0, 0}, {2, 2, 0.5f}, true);
                mover = addBox(world, {0, 0, -6}, half, 1.0f, c.mover == Mover::KinematicBody,
                               false, &moverCollider);
                break;
            case Mover::KinematicTriggerOverBody:
                // The roles swap here: the mover is the trigger itself, so moverCollider names the
                // resting box. In each case it is the collider that the event must report as the
                // other one.
                triggerBody = addBox(world, {0, 0, -6}, {2, 2, 0.5f}, 1.0f, true, true, &trigger);
                addBox(world, {0, 0, 0}, half, 1.0f, false, false, &moverCollider);
                mover = triggerBody;
                break;
            case Mover::BodyThroughKinematicTrigger:
                triggerBody = addBox(world, {0, 0, 0}, {2, 2, 0.5f}, 1.0f, true, true, &trigger);
                mover = addBox(world, {0, 0, -6}, half, 1.0f, false, false, &moverCollider);
                break;
        }
        // Only a dynamic body is carried along by its velocity; the kinematic ones get a new pose
        // before each step in the loop below.
        if (!world.isKinematic(mover)) world.setVelocity(mover, {0, 0, speed});
        TriggerLog log;
        Pose p = world.pose(mover);
        // Each step covers 5 * 0.02 = 0.1 m. The half depths add up to 1 + 0.5 = 1.5 m, so the
        // overlap runs from z = -1.5 to z = 1.5, about steps 45 to 75 of 120. Both ends of the
        // crossing fall well inside the run.
        for (int i = 0; i < 120; ++i) {
            if (world.isKinematic(mover)) {
                p.position.z += speed * 0.02f;
                world.setPose(mover, p);
            }
            world.step(0.02f);
            log.collect(world);
        }
        EXPECT_EQ(log.enters, 1) << c.name;
        EXPECT_EQ(log.leaves, 1) << c.name;
        EXPECT_EQ(log.lastTrigger, trigger) << c.name;
        EXPECT_EQ(log.lastOther, moverCollider) << c.name;
        // With gravity off, the speed must come out as it went in; a trigger that also answered as
        // a solid would have slowed or stopped the body.
        if (!world.isKinematic(mover)) {
            EXPECT_NEAR(world.velocity(mover).z, speed, 1e-4f) << c.name << ": a trigger pushed";
        }
    }
}

TEST(Triggers, StaticGroundAndOtherStaticsNeverTrigger) {
    PhysicsWorld world;
    addStaticBox(world, {0, -1, 0}, {50, 1, 50});        // ground
    // It spans y from -1.5 to 2.5 while the ground's top is at 0, so the two static boxes overlap
    // throughout and still must not count as a crossing.
    addStaticBox(world, {0, 0.5f, 0}, {2, 2, 2}, true);  // static trigger sunk in it
    // This one is itself a trigger. Its underside lies exactly on the ground's top at y = 0, and
    // at x = 9 to 11 it is clear of the static trigger, which ends at x = 2. Only the ground could
    // raise an event with it.
    BodyId prop = addBox(world, {10, 0.5f, 0}, {1, 0.5f, 1}, 1.0f, true, true);  // kinematic
    TriggerLog log;
    for (int i = 0; i < 50; ++i) {
        world.step(0.02f);
        log.collect(world);
    }
    EXPECT_EQ(log.enters, 0);
    EXPECT_EQ(log.leaves, 0);
    EXPECT_TRUE(world.exists(prop));
}

TEST(Triggers, BodyWithSeveralCollidersMakesOnePair) {
    PhysicsWorld world(noGravity());
    const ColliderId trigger = addStaticBox(world, {0, 0, 0}, {3, 3, 0.5f}, true);
    ColliderId first;
    BodyId body = addBox(world, {0, 0, -6}, {1, 0.5f, 1}, 1.0f, false, false, &first);
    ColliderDesc roof;
    roof.shape = BoxShape{{0.8f, 0.3f, 0.8f}};
    // The roof is shorter than the lower box, 0.8 m against 1 m half length, so it reaches the
    // trigger 0.2 m later, two steps at 0.1 m each, and leaves it earlier. Counting by collider
    // would give two enters and two leaves; counting by body gives one of each.
    roof.pose.position = {0, 0.8f, 0};
    world.createCollider(body, roof);
    world.setVelocity(body, {0, 0, 5});
    TriggerLog log;
    for (int i = 0; i < 120; ++i) {
        world.step(0.02f);
        log.collect(world);
    }
    EXPECT_EQ(log.enters, 1);
    EXPECT_EQ(log.leaves, 1);
    EXPECT_EQ(log.lastTrigger, trigger);
}

// --- collisions -----------------------------------------------------------------------------

TEST(Collisions, HeadOnHitReportsNormalAndImpactSpeed) {
    struct Case {
        const char* name;
        // The value -1 only marks the static wall and is not used as a speed.
        float speedA, speedB;  // along +z for A, -z for B; B static when speedB < 0
    } cases[] = {{"body into a wall", 20.0f, -1.0f}, {"two bodies", 10.0f, 10.0f}};
    for (const Case& c : cases) {
        PhysicsWorld world(noGravity());
        ColliderId ca, cb;
        const BodyId a = addBox(world, {0, 0, -3}, {1, 1, 1}, 1000.0f, false, false, &ca);
        BodyId b;
        if (c.speedB < 0.0f) {
            cb = addStaticBox(world, {0, 0, 2}, {5, 5, 1});
        } else {
            b = addBox(world, {0, 0, 3}, {1, 1, 1}, 1000.0f, false, false, &cb);
            world.setVelocity(b, {0, 0, -c.speedB});
        }
        world.setVelocity(a, {0, 0, c.speedA});
        std::vector<CollisionEvent> events;
        std::vector<ContactPoint> contactsA, contactsB;
        // One second is plenty: A's front starts at z = -2, 3 m from the wall or 4 m from the
        // other body's face, and the gap closes at 20 m/s, so the hit comes within about 0.2 s.
        for (int i = 0; i < 50; ++i) {
            world.step(0.02f);
            for (const CollisionEvent& e : world.collisionEvents()) {
                // Events and contacts are gathered after each step because the world is asked
                // about the step just made. The flag picks the side: true gives the points as
                // bodyA sees them, false as bodyB does.
                events.push_back(e);
                for (const auto& p : world.contactsOf(e, true)) contactsA.push_back(p);
                for (const auto& p : world.contactsOf(e, false)) contactsB.push_back(p);
            }
        }
        // Exactly one event for the whole run: a contact that lasts must not be reported again. It
        // also means that all the points gathered belong to events[0].
        ASSERT_EQ(events.size(), 1u) << c.name;
        const CollisionEvent& e = events[0];
        // The wall's marker of -1 is clamped to 0, so both cases close at 20 m/s: 20 + 0 and 10 +
        // 10.
        const float closing = c.speedA + std::max(c.speedB, 0.0f);
        // Side a is the body at -z; the other side moves towards it.
        const bool aFirst = e.bodyA == a;
        // The world may name the two bodies in either order, so the sign is turned to A's view.
        // The value is the other side's velocity minus A's, for two bodies -10 - 10 = -20 along z.
        const glm::vec3 rel = aFirst ? e.relativeVelocity : -e.relativeVelocity;
        EXPECT_NEAR(rel.z, -closing, 0.01f * closing) << c.name;
        // With z already checked, a matching length leaves no room for a noticeable sideways part.
        EXPECT_NEAR(glm::length(rel), closing, 0.01f * closing) << c.name;
        // An empty list would let its loop pass without checking a single point.
        ASSERT_FALSE(contactsA.empty()) << c.name;
        const auto& ownA = aFirst ? contactsA : contactsB;
        const auto& ownB = aFirst ? contactsB : contactsA;
        for (const ContactPoint& p : ownA) {
            // From the other collider towards this one: -z for the body at -z.
            EXPECT_NEAR(p.normal.z, -1.0f, 1e-3f) << c.name;
            EXPECT_EQ(p.thisCollider, ca) << c.name;
            EXPECT_EQ(p.otherCollider, cb) << c.name;
        }
        for (const ContactPoint& p : ownB) {
            EXPECT_NEAR(p.normal.z, 1.0f, 1e-3f) << c.name;
            EXPECT_EQ(p.thisCollider, cb) << c.name;
        }
    }
}

TEST(Collisions, RestingContactBeginsOnce) {
    PhysicsWorld world;
    addStaticBox(world, {0, -1, 0}, {20, 1, 20});
    // The box's underside starts 1.5 m above the ground, so it lands after about 0.55 s, some 28
    // steps in. The rest of the 200 steps are spent at rest, where an event per step of contact
    // would push the count far above one.
    addBox(world, {0, 2, 0}, {0.5f, 0.5f, 0.5f}, 10.0f);
    int begins = 0;
    for (int i = 0; i < 200; ++i) {
        world.step(0.02f);
        begins += static_cast<int>(world.collisionEvents().size());
    }
    EXPECT_EQ(begins, 1);
}

// --- queries --------------------------------------------------------------------------------

TEST(Queries, RaysHitBigBoxesAtTheirExactSurface) {
    // A 3 km road box: Bullet's own convex ray test is centimetres off on shapes this big.
    PhysicsWorld world;
    // The top face is at y = 0 and the box runs from z = -50 to z = 2950, so the rays below all
    // start 1 m above it and inside its edges.
    addStaticBox(world, {0, -0.5f, 1450}, {6, 0.5f, 1500});
    BodyDesc bd;
    bd.mass = 100;
    bd.pose.position = {30, 5, 0};
    // The world is not stepped in this test, so gravity never moves the body and its heights stay
    // exact.
    const BodyId body = world.createBody(bd);
    ColliderDesc block;
    block.shape = BoxShape{{200, 0.5f, 200}};
    block.pose.position = {0, -0.25f, 0};
    world.createCollider(body, block);  // a big box inside a body's compound
    float worst = 0;
    // The uneven stride gives 31 places along the road, and with four x values 124 rays. The block
    // above does not get in the way: its underside is at 5 - 0.25 - 0.5 = 4.25 m, over the rays'
    // start.
    for (float z = -40; z <= 2940; z += 97.3f) {
        for (float x : {-5.5f, -2.0f, 0.3f, 4.9f}) {
            RaycastHit hit;
            ASSERT_TRUE(world.raycast({x, 1.0f, z}, -kUp, 3.0f, hit)) << x << " " << z;
            worst = std::max(worst, std::abs(hit.distance - 1.0f));
            EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
        }
    }
    EXPECT_LT(worst, 1e-4f) << "metres";
    RaycastHit hit;
    // This ray comes down 150 m from the body's centre, far from the road but within the block's
    // 200 m half extent, so only the block can answer.
    ASSERT_TRUE(world.raycast({30 + 150.0f, 10, 120}, -kUp, 20.0f, hit));
    EXPECT_NEAR(hit.point.y, 5.25f, 1e-4f)
        << "top of the body's box: half height 0.5 m, centred 0.25 m below the body";
}

TEST(Queries, RaysAnswerTheNearestOfStackedBigBoxesAndWhatLiesOnThem) {
    // A level's ground: a 3 km road box on a wider verge box 2 cm lower, a 4 mm plate and a
    // parked body lying on the road. Bullet's own test is centimetres off on the big boxes,
    // so the thin things on top must still win, and each surface must answer as itself.
    PhysicsWorld world;
    const ColliderId road = addStaticBox(world, {0, -0.5f, 1450}, {6, 0.5f, 1500});
    // The verge's top is at -0.52 + 0.5 = -0.02 and it lies under the whole road, so a ray over
    // the road crosses both boxes and the answer depends on a 2 cm difference.
    const ColliderId verge = addStaticBox(world, {0, -0.52f, 1450}, {60, 0.5f, 1550});
    const ColliderId plate = addStaticBox(world, {2, 0.002f, 2000}, {0.5f, 0.002f, 0.5f});
    BodyDesc bd;
    bd.mass = 50;
    bd.kinematic = true;
    // Centred at 5 mm with a half height of 5 mm, the slab has its underside on the road and its
    // top at 0.01.
    bd.pose.position = {-2, 0.005f, 2500};
    const BodyId body = world.createBody(bd);
    ColliderDesc slab;
    slab.shape = BoxShape{{0.5f, 0.005f, 0.5f}};
    const ColliderId parked = world.createCollider(body, slab);
    struct Case {
        const char* name;
        glm::vec3 from;
        ColliderId expected;
        float y;
    } cases[] = {
        {"road", {0.3f, 1.0f, 1999.0f}, road, 0.0f},
        {"road near its far end", {-5.9f, 1.0f, 2940.0f}, road, 0.0f},
        {"verge beside the road", {6.1f, 1.0f, 2000.0f}, verge, -0.02f},
        {"verge far out", {-55.0f, 1.0f, 100.0f}, verge, -0.02f},
        {"plate on the road", {2.1f, 1.0f, 2000.1f}, plate, 0.004f},
        {"parked body on the road", {-2.2f, 1.0f, 2500.3f}, parked, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        ASSERT_TRUE(world.raycast(c.from, -kUp, 3.0f, hit));
        // The height alone would not show which box answered, so the collider is checked as well.
        EXPECT_EQ(hit.collider, c.expected);
        // The closest two surfaces are 4 mm apart, so a tolerance of 0.1 mm cannot mistake one for
        // the other.
        EXPECT_NEAR(hit.point.y, c.y, 1e-4f);
        EXPECT_NEAR(hit.distance, c.from.y - c.y, 1e-4f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    }
}

TEST(Queries, RaycastAndSphereCastHonourLayersTriggersAndIgnoredBody) {
    PhysicsWorld world;
    // Along +z the faces lie at 1.8 for the trigger, 4 for the near box and 9 for the far one.
    // Each filter in the table removes or adds one candidate, which changes the nearest hit.
    const ColliderId near = addStaticBox(world, {0, 0, 5}, {1, 1, 1}, false, 3);
    const ColliderId far = addStaticBox(world, {0, 0, 10}, {1, 1, 1}, false, 0);
    const ColliderId trig = addStaticBox(world, {0, 0, 2}, {1, 1, 0.2f}, true, 0);
    ColliderId own;
    const BodyId self = addBox(world, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1.0f, true, false, &own);

    struct Case {
        const char* name;
        // The fields are the layer mask, whether triggers count, and the body to ignore; an empty
        // id ignores none.
        QueryFilter filter;
        ColliderId expected;
        float distance;
    } cases[] = {
        {"everything but triggers", {kAllLayers, false, {}}, own, 0.0f},
        {"own body ignored", {kAllLayers, false, self}, near, 4.0f},
        {"layer 3 masked out", {~layerBit(3), false, self}, far, 9.0f},
        {"triggers on request", {kAllLayers, true, self}, trig, 1.8f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // Start inside the own box: Bullet does not report the box it starts in.
        const glm::vec3 origin = c.expected == own ? glm::vec3(0, 0, -3) : glm::vec3(0, 0, 0);
        ASSERT_TRUE(world.raycast(origin, kForward, 50.0f, hit, c.filter)) << c.name;
        EXPECT_EQ(hit.collider, c.expected) << c.name;
        // The own box's row does not use its table distance: from z = -3 to the front face at z =
        // -0.5 is 2.5 m.
        const float expectDist = c.expected == own ? 2.5f : c.distance;
        EXPECT_NEAR(hit.distance, expectDist, 1e-3f) << c.name;
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.name;
        EXPECT_NEAR(hit.point.z, origin.z + expectDist, 1e-3f) << c.name;
    }
    RaycastHit hit;
    // Behind the origin there is only the own box, which the filter ignores, so nothing may
    // answer.
    EXPECT_FALSE(world.raycast({0, 0, 0}, -kForward, 50.0f, hit, {kAllLayers, false, self}));
    // Sphere of radius 0.5 stops half a metre short of the face.
    ASSERT_TRUE(
        world.sphereCast({0, 0, 0}, 0.5f, kForward, 50.0f, hit, {~layerBit(3), false, self}));
    // The trigger and the near box stand in the sphere's path too; the filter must hold for sweeps
    // as it does for rays.
    EXPECT_EQ(hit.collider, far);
    EXPECT_NEAR(hit.distance, 8.5f, 0.02f);
    // The distance is how far the sphere's centre travels, 9 - 0.5 = 8.5, while the point lies on
    // the face itself at z = 9.
    EXPECT_NEAR(hit.point.z, 9.0f, 0.02f);
}

// Bullet updates only moving bodies' bounding boxes in a step; every move by code must update the
// mover's box itself, or rays and contacts keep finding it where it was.
TEST(Queries, MovedCollidersAreHitByRaysAndContactsWhereTheyWent) {
    enum class Mover { StaticCollider, KinematicBody, TeleportedDynamicBody };
    for (Mover mover :
         {Mover::StaticCollider, Mover::KinematicBody, Mover::TeleportedDynamicBody}) {
        SCOPED_TRACE(static_cast<int>(mover));
        PhysicsWorld world;  // with gravity
        const glm::vec3 half{2.0f, 0.5f, 2.0f};
        // The places are far enough apart that the slab's old and new boxes do not overlap, so a
        // stale one cannot pass for the right one.
        const glm::vec3 from{0, 0, 0}, to{30, 5, -20};
        ColliderId slab;
        BodyId slabBody;
        if (mover == Mover::StaticCollider) {
            slab = addStaticBox(world, from, half);
        } else {
            slabBody =
                addBox(world, from, half, 50.0f, mover == Mover::KinematicBody, false, &slab);
            // Without this the dynamic slab would fall away during the steps, and the ball with
            // it.
            world.setUseGravity(slabBody, false);
        }
        // One step at the old place before the move. No step follows it before the rays, so the
        // move itself has to bring the queries up to date.
        world.step(0.02f);
        if (mover == Mover::StaticCollider) {
            world.setColliderPose(slab, {to});
        } else {
            world.setPose(slabBody, {to});
        }
        RaycastHit hit;
        ASSERT_TRUE(world.raycast(to + glm::vec3(0.5f, 3, 0.5f), {0, -1, 0}, 5, hit));
        EXPECT_EQ(hit.collider, slab);
        EXPECT_NEAR(hit.point.y, to.y + half.y, 1e-4f);
        // This ray reaches from y = 3 down to -2 at the old place, where nothing may be left to
        // hit.
        EXPECT_FALSE(world.raycast(from + glm::vec3(0.5f, 3, 0.5f), {0, -1, 0}, 5, hit));
        // A ball dropped on the slab's new place lands on it and reports the contact.
        BodyDesc bd;
        // The ball's underside starts 0.75 m above the slab's top, a fall of about 0.4 s, or some
        // 20 of the 100 steps.
        bd.pose.position = to + glm::vec3(0, 1.5f, 0);
        const BodyId ball = world.createBody(bd);
        ColliderDesc cd;
        cd.shape = SphereShape{0.25f};
        world.createCollider(ball, cd);
        bool touched = false;
        for (int i = 0; i < 100; ++i) {
            // The ball's weight would push a dynamic slab down, and with its gravity off nothing
            // would bring it back. Clearing its velocity before each step keeps it in place as a
            // floor.
            if (mover == Mover::TeleportedDynamicBody) world.setVelocity(slabBody, {});
            world.step(0.02f);
            for (const CollisionEvent& e : world.collisionEvents()) {
                // The slab may be on either side of the event.
                touched = touched || e.colliderA == slab || e.colliderB == slab;
            }
        }
        EXPECT_TRUE(touched);
        // At rest the ball's centre is at 5 + 0.5 + 0.25 = 5.75 m.
        EXPECT_NEAR(world.pose(ball).position.y, to.y + half.y + 0.25f, 0.05f);
    }
}

// A ground plane answers rays itself, from its frame worked out when it is placed: moved by
// code, it must be hit where it went, raised and tilted.
TEST(Queries, AMovedPlaneIsHitWhereItWent) {
    PhysicsWorld world;
    ColliderDesc cd;
    // Placed without a pose, the plane passes through the origin and faces up, as the first ray
    // shows.
    cd.shape = PlaneShape{};
    const ColliderId plane = world.createCollider({}, cd);
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({3, 10, 4}, {0, -1, 0}, 20, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);
    const glm::quat tilt = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    // A positive turn about z lifts the +x side. The plane still passes through (0, 5, 0), so a
    // ray at x = 0 tests the raise alone and the one at x = 2 tests the tilt too.
    world.setColliderPose(plane, {{0, 5, 0}, tilt});
    ASSERT_TRUE(world.raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, plane);
    EXPECT_NEAR(hit.point.y, 5.0f, 1e-4f);
    // Both vectors have unit length, so a dot product of 1 means the same direction.
    EXPECT_NEAR(glm::dot(hit.normal, tilt * glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
    // Two metres along the tilted slope: the plane's height there.
    ASSERT_TRUE(world.raycast({2, 10, 0}, {0, -1, 0}, 20, hit));
    // 5 + 2 * 0.577 = 6.155 m; a plane that was raised but not turned would answer 5.
    EXPECT_NEAR(hit.point.y, 5.0f + 2.0f * std::tan(glm::radians(30.0f)), 1e-3f);
}

// --- rigid body controls --------------------------------------------------------------------

TEST(RigidBody, TorqueModes) {
    PhysicsWorld world(noGravity());
    const BodyId light = addBox(world, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
    // Same size but a hundred times the mass, so any influence of mass or inertia shows as a
    // difference between the two. The 10 m gap keeps them from touching.
    const BodyId heavy = addBox(world, {10, 0, 0}, {0.5f, 0.5f, 0.5f}, 100.0f);
    const glm::vec3 t{0.0f, 2.0f, 0.0f};
    // Velocity change and acceleration ignore mass and inertia.
    for (BodyId b : {light, heavy}) world.addTorque(b, t, ForceMode::VelocityChange);
    // No step has run yet: a velocity change acts at once, whereas the acceleration and force
    // modes below need a step to show.
    EXPECT_NEAR(world.angularVelocity(light).y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.angularVelocity(heavy).y, 2.0f, 1e-5f);
    for (BodyId b : {light, heavy}) {
        world.setAngularVelocity(b, {});
        world.addTorque(b, t, ForceMode::Acceleration);
    }
    world.step(0.02f);
    EXPECT_NEAR(world.angularVelocity(light).y, 2.0f * 0.02f, 1e-4f);
    EXPECT_NEAR(world.angularVelocity(heavy).y, 2.0f * 0.02f, 1e-4f);
    // A torque in force mode goes through the inertia: box of 1 m, I = m (1² + 1²) / 12.
    for (BodyId b : {light, heavy}) {
        // The spin is cleared so that only the new torque counts. The torque of the step before
        // must be gone as well; left in place it would add 0.04 to the light box, more than its
        // tolerance allows.
        world.setAngularVelocity(b, {});
        world.addTorque(b, t, ForceMode::Force);
    }
    world.step(0.02f);
    // The light box has I = 1/6, so 2 * 6 * 0.02 = 0.24 rad/s; the heavy one gets a hundredth of
    // that, 0.0024.
    EXPECT_NEAR(world.angularVelocity(light).y, 2.0f / (1.0f / 6.0f) * 0.02f, 0.01f);
    EXPECT_NEAR(world.angularVelocity(heavy).y, 2.0f / (100.0f / 6.0f) * 0.02f, 1e-4f);
    // Relative torque is turned by the body's rotation: local x of a body yawed 90 is world -z.
    world.setAngularVelocity(light, {});
    // This angleAxis takes degrees, unlike the glm one used for the tilted plane, which is given
    // radians.
    world.setPose(light, {{0, 0, 0}, angleAxis(90.0f, kUp)});
    world.addRelativeTorque(light, {1.0f, 0.0f, 0.0f}, ForceMode::VelocityChange);
    const glm::vec3 w = world.angularVelocity(light);
    EXPECT_NEAR(w.z, -1.0f, 1e-5f);
    EXPECT_NEAR(w.x, 0.0f, 1e-5f);
}

TEST(RigidBody, CentreOfMassMovesWithoutMovingTheObject) {
    PhysicsWorld world(noGravity());
    const BodyId b = addBox(world, {1, 2, 3}, {1, 0.5f, 2}, 10.0f);
    EXPECT_NEAR(glm::length(world.centerOfMass(b)), 0.0f, 1e-6f);
    world.setCenterOfMass(b, {0.0f, -0.4f, 0.5f});
    EXPECT_NEAR(glm::length(world.pose(b).position - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    // The offset is given in the body's own frame. The body is not turned, so it simply adds up:
    // (1, 2, 3) + (0, -0.4, 0.5) = (1, 1.6, 3.5).
    EXPECT_NEAR(glm::length(world.worldCenterOfMass(b) - glm::vec3(1.0f, 1.6f, 3.5f)), 0.0f, 1e-5f);
    // A push through the new centre does not turn the body; one through the old centre does.
    world.addForceAtPosition(b, {100, 0, 0}, world.worldCenterOfMass(b), ForceMode::Impulse);
    EXPECT_NEAR(glm::length(world.angularVelocity(b)), 0.0f, 1e-5f);
    // An impulse of 100 on 10 kg gives 10 m/s at once, without a step.
    EXPECT_NEAR(world.velocity(b).x, 10.0f, 1e-4f);
    // The pose's position now lies (0, 0.4, -0.5) from the centre of mass, so the same push has a
    // lever arm and adds a turning impulse of (0, -50, -40).
    world.addForceAtPosition(b, {100, 0, 0}, world.pose(b).position, ForceMode::Impulse);
    EXPECT_GT(glm::length(world.angularVelocity(b)), 0.1f);
    // Set every step to the same value: nothing drifts.
    world.setVelocity(b, {});
    world.setAngularVelocity(b, {});
    const Pose before = world.pose(b);
    for (int i = 0; i < 50; ++i) {
        // Each call must keep the object's pose while the centre is set again; even a tiny shift
        // per call would add up over 50 rounds.
        world.setCenterOfMass(b, {0.0f, -0.4f, 0.5f});
        world.step(0.02f);
    }
    EXPECT_NEAR(glm::length(world.pose(b).position - before.position), 0.0f, 1e-4f);
}

TEST(RigidBody, DragMaxAngularVelocityAndKinematicSwitch) {
    PhysicsWorld world(noGravity());
    const BodyId b = addBox(world, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 5.0f);
    world.setDrag(b, 0.5f);
    world.setVelocity(b, {10, 0, 0});
    for (int i = 0; i < 50; ++i) world.step(0.02f);
    // Drag divides the speed by 1 + 0.5 * 0.02 = 1.01 in each step, which leaves about 6.080 m/s
    // after 50. Smooth exponential decay would give 6.065, outside the tolerance, so this pins the
    // formula down.
    EXPECT_NEAR(world.velocity(b).x, 10.0f * std::pow(1.0f / (1.0f + 0.5f * 0.02f), 50.0f), 1e-3f);

    world.setMaxAngularVelocity(b, 2.1f);
    world.addTorque(b, {0, 50, 0}, ForceMode::VelocityChange);
    // The limit is checked after a step; the torque asked for 50 rad/s, far above 2.1.
    world.step(0.02f);
    EXPECT_NEAR(glm::length(world.angularVelocity(b)), 2.1f, 1e-4f);

    PhysicsWorld falling;
    const BodyId k = addBox(falling, {0, 10, 0}, {0.5f, 0.5f, 0.5f}, 5.0f, true);
    for (int i = 0; i < 25; ++i) falling.step(0.02f);
    EXPECT_EQ(falling.pose(k).position.y, 10.0f) << "kinematic bodies ignore gravity";
    falling.setKinematic(k, false);
    for (int i = 0; i < 50; ++i) falling.step(0.02f);
    // One second of falling gives 9.81 m/s. Had the 25 kinematic steps stored up any gravity, the
    // speed would be about half as much again.
    EXPECT_NEAR(falling.velocity(k).y, -9.81f, 0.02f);
    falling.setKinematic(k, true);
    const float y = falling.pose(k).position.y;
    falling.step(0.02f);
    // The body was falling at 9.81 m/s when it was switched; if that speed still carried it, this
    // step would move it by almost 0.2 m.
    EXPECT_EQ(falling.pose(k).position.y, y);
    // Moving a kinematic body gives it the velocity of that motion.
    Pose p = falling.pose(k);
    p.position.x += 0.1f;
    falling.setPose(k, p);
    falling.step(0.02f);
    // 0.1 m in a step of 0.02 s is 5 m/s.
    EXPECT_NEAR(falling.velocity(k).x, 5.0f, 1e-3f);
}

// --- terrain --------------------------------------------------------------------------------

TEST(Terrain, HeightfieldStandsWhereItsDataSaysAndWeightsIndexZXTexture) {
    PhysicsWorld world;
    HeightfieldShape hf;
    TerrainData& t = hf.terrain;
    // This is the corner with the lowest x and z, not the middle: the terrain covers x from -50 to
    // 50 and z from 100 to 300, with heights from 2 to 22.
    t.position = {-50.0f, 2.0f, 100.0f};
    t.size = {100.0f, 20.0f, 200.0f};
    // Samples sit on the cell corners, so 11 of them make 10 cells of 10 m along x, and 21 make 20
    // cells of 10 m along z.
    t.resolutionX = 11;
    t.resolutionZ = 21;
    // Height grows along x only: 0 at min x, size.y at max x.
    for (int z = 0; z < t.resolutionZ; ++z) {
        // Heights are stored as fractions of size.y, row by row with x running fastest.
        for (int x = 0; x < t.resolutionX; ++x) t.heights.push_back(static_cast<float>(x) / 10.0f);
    }
    t.alphamapWidth = 4;
    t.alphamapHeight = 2;
    t.textureCount = 3;
    t.alphamaps.assign(4 * 2 * 3, 0.0f);
    t.alphamaps[(1 * 4 + 2) * 3 + 1] = 1.0f;  // z cell 1, x cell 2, texture 1
    // The weights are read by z, then x, then texture. The cell set above is entry (1 * 4 + 2) * 3
    // + 1 = 19 of 24.
    EXPECT_EQ(t.alphamap(1, 2, 1), 1.0f);
    EXPECT_EQ(t.alphamap(0, 2, 1), 0.0f);
    // Here x comes first, the other way round from alphamap. The answer is scaled by size.y but
    // leaves out position.y: 20, not 22.
    EXPECT_EQ(t.height(10, 0), 20.0f);
    ColliderDesc cd;
    cd.shape = hf;
    const ColliderId c = world.createCollider({}, cd);
    ASSERT_TRUE(c.valid());
    // The x values are -45, 0 and 45. The outer two fall in the middle of a cell, so their heights
    // of 3 and 21 must be interpolated between samples, while the middle one lands on a sample at
    // 12.
    for (float fx : {0.05f, 0.5f, 0.95f}) {
        const glm::vec3 origin{-50.0f + 100.0f * fx, 100.0f, 150.0f};
        RaycastHit hit;
        ASSERT_TRUE(world.raycast(origin, -kUp, 200.0f, hit));
        EXPECT_EQ(hit.collider, c);
        EXPECT_NEAR(hit.point.y, 2.0f + 20.0f * fx, 0.01f) << "fx " << fx;
        EXPECT_GT(hit.normal.y, 0.0f);
        EXPECT_LT(hit.normal.x, 0.0f) << "uphill towards +x tilts the normal to -x";
    }
    RaycastHit miss;
    // This ray passes 10 m outside the low x edge. A terrain centred on its position would reach
    // from x = -100 to 0 and be hit here.
    EXPECT_FALSE(world.raycast({-60.0f, 100.0f, 150.0f}, -kUp, 200.0f, miss));
}

}  // namespace
}  // namespace ts::phys
