// Ray queries on small static meshes (the flat road and verge pieces the wheels stand on) are
// answered by the world itself instead of Bullet's rayTest; the answer must be Bullet's to the
// bit, or the drive changes. The reference here is a plain Bullet collision world holding the
// same meshes, asked the same rays.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "core/vecmath.h"
#include "platform/physics/physics_world.h"

namespace ts::phys {
namespace {

// The test track's ground: road, verges and the verge pieces past the road's ends.
struct Quad {
    glm::vec3 position;
    float halfX, halfZ;
};
const Quad kTrack[] = {
    {{0, 0, 1450}, 6, 1500},   {{-33, -0.02f, 1450}, 27, 1550}, {{33, -0.02f, 1450}, 27, 1550},
    {{0, -0.02f, -75}, 6, 25}, {{0, -0.02f, 2975}, 6, 25},
};

TriangleMeshShape quadMesh(float hx, float hz) {
    return {{{-hx, 0, -hz}, {hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}}, {0, 2, 1, 1, 2, 3}};
}

// The same meshes in a bare Bullet world, answered as castRay answers Bullet's closest hit.
class BulletReference {
  public:
    void add(const TriangleMeshShape& mesh, const Pose& pose) {
        auto& m = meshes_.emplace_back(std::make_unique<Mesh>());
        for (const glm::vec3& v : mesh.vertices)
            m->vertices.insert(m->vertices.end(), {v.x, v.y, v.z});
        for (uint32_t i : mesh.indices) m->indices.push_back(static_cast<int>(i));
        m->array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(m->indices.size() / 3), m->indices.data(), 3 * sizeof(int),
            static_cast<int>(mesh.vertices.size()), m->vertices.data(), 3 * sizeof(float));
        m->shape = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true);
        m->object.setCollisionShape(m->shape.get());
        const glm::quat& q = pose.rotation;
        m->object.setWorldTransform(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                        btVector3(pose.position.x, pose.position.y, pose.position.z)));
        world_.addCollisionObject(&m->object);
    }
    void addPlane(const PlaneShape& plane, const Pose& pose) {
        auto& m = meshes_.emplace_back(std::make_unique<Mesh>());
        const glm::vec3 n = glm::normalize(plane.normal);
        m->shape = std::make_unique<btStaticPlaneShape>(btVector3(n.x, n.y, n.z), plane.offset);
        m->object.setCollisionShape(m->shape.get());
        const glm::quat& q = pose.rotation;
        m->object.setWorldTransform(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                        btVector3(pose.position.x, pose.position.y, pose.position.z)));
        world_.addCollisionObject(&m->object);
    }
    void move(size_t i, const Pose& pose) {
        const glm::quat& q = pose.rotation;
        meshes_[i]->object.setWorldTransform(
            btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                        btVector3(pose.position.x, pose.position.y, pose.position.z)));
        world_.updateSingleAabb(&meshes_[i]->object);
    }
    // Index of the mesh hit, or -1.
    int cast(const glm::vec3& origin, const glm::vec3& dir, float length, glm::vec3& point,
             glm::vec3& normal, float& distance) {
        const btVector3 from(origin.x, origin.y, origin.z);
        // raycast() takes any direction and divides it by its length.
        const glm::vec3 end = origin + dir / glm::length(dir) * length;
        const btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world_.rayTest(from, to, cb);
        if (!cb.hasHit()) return -1;
        const btVector3 p = from.lerp(to, cb.m_closestHitFraction);
        point = {p.x(), p.y(), p.z()};
        const btVector3& n = cb.m_hitNormalWorld;
        normal = glm::normalize(glm::vec3(n.x(), n.y(), n.z()));
        distance = cb.m_closestHitFraction * length;
        for (size_t i = 0; i < meshes_.size(); ++i) {
            if (&meshes_[i]->object == cb.m_collisionObject) return static_cast<int>(i);
        }
        return -2;
    }

  private:
    struct Mesh {
        std::vector<float> vertices;
        std::vector<int> indices;
        std::unique_ptr<btTriangleIndexVertexArray> array;
        std::unique_ptr<btConcaveShape> shape;
        btCollisionObject object;
    };
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
    std::vector<std::unique_ptr<Mesh>> meshes_;
};

struct Ground {
    PhysicsWorld world;
    BulletReference bullet;
    std::vector<ColliderId> colliders;
    void add(const TriangleMeshShape& mesh, const Pose& pose) {
        ColliderDesc cd;
        cd.shape = mesh;
        cd.pose = pose;
        colliders.push_back(world.createCollider({}, cd));
        bullet.add(mesh, pose);
    }
    void add(const PlaneShape& plane, const Pose& pose) {
        ColliderDesc cd;
        cd.shape = plane;
        cd.pose = pose;
        colliders.push_back(world.createCollider({}, cd));
        bullet.addPlane(plane, pose);
    }
};

// Every ray answered by both: hit or miss, and point, normal, distance and collider equal to
// the bit. Returns the number of hits so a caller can see the rays reached the ground.
int expectSameAnswers(Ground& g, const std::vector<glm::vec3>& origins, const glm::vec3& dir,
                      float length) {
    int hits = 0;
    for (const glm::vec3& o : origins) {
        SCOPED_TRACE(testing::Message()
                     << "ray from (" << o.x << ", " << o.y << ", " << o.z << ") along (" << dir.x
                     << ", " << dir.y << ", " << dir.z << ")");
        RaycastHit ours;
        const bool hit = g.world.raycast(o, dir, length, ours);
        glm::vec3 point, normal;
        float distance = 0;
        const int mesh = g.bullet.cast(o, dir, length, point, normal, distance);
        EXPECT_EQ(hit, mesh >= 0);
        if (!hit || mesh < 0) continue;
        ++hits;
        EXPECT_EQ(ours.point, point);
        EXPECT_EQ(ours.normal, normal);
        EXPECT_EQ(ours.distance, distance);
        EXPECT_EQ(ours.collider, g.colliders[static_cast<size_t>(mesh)]);
    }
    return hits;
}

// Wheel-like rays over the track: a grid across its whole width and along its length, with the
// seams between pieces, the road's ends and each quad's diagonal seam sampled densely (that is
// where Bullet's edge tolerance and its tree walk decide, and the world hands the ray back).
std::vector<glm::vec3> trackOrigins(float height) {
    std::vector<glm::vec3> out;
    for (float z = -110.0f; z <= 3010.0f; z += 37.3f) {
        for (float x = -62.0f; x <= 62.0f; x += 0.77f) out.push_back({x, height, z});
    }
    for (float edge : {-60.0f, -6.0f, 6.0f, 60.0f}) {
        for (float z : {-100.0f, -75.0f, -50.0f, 0.0f, 1450.0f, 2950.0f, 3000.0f}) {
            for (float d = -0.02f; d <= 0.02f; d += 0.0013f) out.push_back({edge + d, height, z});
        }
    }
    for (float zEnd : {-100.0f, -50.0f, 2950.0f, 3000.0f}) {
        for (float d = -0.7f; d <= 0.7f; d += 0.011f) out.push_back({0.8f, height, zEnd + d});
    }
    // The road's diagonal runs from (-6, -50) to (6, 2950).
    for (float t = 0.0f; t <= 1.0f; t += 0.0371f) {
        const float x = -6.0f + 12.0f * t, z = -50.0f + 3000.0f * t;
        for (float d = -0.004f; d <= 0.004f; d += 0.0005f) out.push_back({x + d, height, z});
    }
    return out;
}

TEST(GroundRays, TestTrackAnswersMatchBulletToTheBit) {
    Ground g;
    for (const Quad& q : kTrack) g.add(quadMesh(q.halfX, q.halfZ), Pose{q.position});
    const glm::vec3 down{0, -1, 0};
    // Wheel rays from above, reaching past the verges' level or stopping short of the road.
    EXPECT_GT(expectSameAnswers(g, trackOrigins(0.45f), down, 0.6f), 10000);
    EXPECT_EQ(expectSameAnswers(g, trackOrigins(0.45f), down, 0.44f), 0);
    // From below: the back faces are hit too, normal flipped.
    EXPECT_GT(expectSameAnswers(g, trackOrigins(-0.3f), {0, 1, 0}, 0.6f), 10000);
    // Slanted rays (a car rolled or pitched) cross seams between pieces.
    for (const glm::vec3& d :
         {glm::vec3(0.3f, -1, 0), glm::vec3(-0.2f, -1, 0.6f), glm::vec3(1, -0.05f, 0)}) {
        EXPECT_GT(expectSameAnswers(g, trackOrigins(0.45f), glm::normalize(d), 12.0f), 1000);
    }
}

TEST(GroundRays, TiltedAndTurnedPiecesMatchBulletAndFollowAMove) {
    Ground g;
    // A banked, turned ramp and a sloped strip of several triangles beside it.
    g.add(quadMesh(4, 10),
          {{2, 0.5f, 5}, glm::normalize(angleAxis(15.0f, {0, 0, 1}) * angleAxis(30.0f, kUp))});
    g.add({{{-3, 0, -5}, {3, 0.2f, -5}, {-3, 0.4f, 0}, {3, 0.6f, 0}, {-3, 1.1f, 5}, {3, 1.3f, 5}},
           {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}},
          Pose{{-9, 0, 5}});
    std::vector<glm::vec3> origins;
    for (float z = -8.0f; z <= 18.0f; z += 0.173f) {
        for (float x = -14.0f; x <= 10.0f; x += 0.191f) origins.push_back({x, 4.0f, z});
    }
    EXPECT_GT(expectSameAnswers(g, origins, {0, -1, 0}, 8.0f), 3000);
    EXPECT_GT(expectSameAnswers(g, origins, glm::normalize(glm::vec3(0.4f, -1, -0.3f)), 9.0f),
              3000);
    // Moved pieces are found where they went, not where they were.
    const Pose moved{{30, -1.0f, 40}, angleAxis(-50.0f, kUp)};
    g.world.setColliderPose(g.colliders[0], moved);
    g.bullet.move(0, moved);
    for (glm::vec3& o : origins) o += glm::vec3(26, 0, 38);
    EXPECT_GT(expectSameAnswers(g, origins, {0, -1, 0}, 8.0f), 1000);
    RaycastHit hit;
    EXPECT_FALSE(g.world.raycast({2, 4, 5}, {0, -1, 0}, 8.0f, hit));
}

// Static planes are answered by the world itself too (Bullet's plane ray test without its
// broadphase walk): level, sloped, offset and turned planes, alone and under the track's
// pieces, asked wheel rays, slanted rays and rays from below. A plane at the road's height ties
// the road's hits, which Bullet's object order decides (the plane is made first so that order
// differs from the world's own passes): the world must hand those rays back to Bullet.
TEST(GroundRays, PlanesMatchBulletToTheBit) {
    struct Case {
        const char* name;
        PlaneShape plane;
        Pose pose;
        bool withTrack;  // the track's pieces above the plane as well
    };
    // Slopes gentle enough to stay within the rays' reach over the whole sampled track.
    const Case cases[] = {
        {"level", {{0, 1, 0}, 0}, {}, false},
        {"level under the track", {{0, 1, 0}, -0.05f}, {}, true},
        {"level at the road's height", {{0, 1, 0}, 0}, {}, true},
        {"offset and sloped", {{0.004f, 1, -0.0001f}, -0.3f}, {}, false},
        {"sloped under the track", {{0.002f, 1, 0.0001f}, -0.4f}, {}, true},
        {"turned and moved",
         {{0, 1, 0}, 0.2f},
         {{5, -0.4f, 20}, glm::normalize(angleAxis(0.01f, {1, 0, 0}) * angleAxis(40.0f, kUp))},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground g;
        g.add(c.plane, c.pose);
        if (c.withTrack)
            for (const Quad& q : kTrack) g.add(quadMesh(q.halfX, q.halfZ), Pose{q.position});
        const std::vector<glm::vec3> above = trackOrigins(0.45f);
        EXPECT_GT(expectSameAnswers(g, above, {0, -1, 0}, 3.0f), 10000);
        EXPECT_GT(expectSameAnswers(g, above, glm::normalize(glm::vec3(0.3f, -1, 0.2f)), 3.0f),
                  10000);
        EXPECT_GT(expectSameAnswers(g, trackOrigins(-6.0f), {0, 1, 0}, 8.0f), 10000);
        // Rays that stop short and rays that run nearly along the plane.
        EXPECT_EQ(expectSameAnswers(g, trackOrigins(6.0f), {0, -1, 0}, 0.5f), 0);
        expectSameAnswers(g, above, glm::normalize(glm::vec3(1, -0.01f, 0)), 40.0f);
    }
    // A destroyed plane is gone from the world's own pass, and its slot's next shape is not it.
    PhysicsWorld world;
    ColliderDesc plane;
    plane.shape = PlaneShape{};
    const ColliderId id = world.createCollider({}, plane);
    RaycastHit hit;
    EXPECT_TRUE(world.raycast({0, 1, 0}, {0, -1, 0}, 2, hit));
    EXPECT_EQ(hit.collider, id);
    world.destroyCollider(id);
    EXPECT_FALSE(world.raycast({0, 1, 0}, {0, -1, 0}, 2, hit));
    ColliderDesc ball;
    ball.shape = SphereShape{0.5f};
    ball.pose.position = {50, 0, 0};
    world.createCollider({}, ball);
    EXPECT_FALSE(world.raycast({0, 1, 0}, {0, -1, 0}, 2, hit));
}

TEST(GroundRays, ClosestOfSmallMeshAndOtherShapesWinsAndDestroyedMeshesAreGone) {
    PhysicsWorld world;
    ColliderDesc road;
    road.shape = quadMesh(6, 100);
    const ColliderId ground = world.createCollider({}, road);
    ColliderDesc block;
    block.shape = BoxShape{{1, 0.5f, 1}};
    block.pose.position = {0, 0.5f, 10};
    const ColliderId box = world.createCollider({}, block);
    RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 3, 10}, {0, -1, 0}, 5, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
    ASSERT_TRUE(world.raycast({0, 3, 20}, {0, -1, 0}, 5, hit));
    EXPECT_EQ(hit.collider, ground);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-6f);
    // The layer mask and a body's own rays still apply to the meshes answered here.
    QueryFilter other;
    other.layerMask = layerBit(3);
    EXPECT_FALSE(world.raycast({0, 3, 20}, {0, -1, 0}, 5, hit, other));
    world.destroyCollider(ground);
    EXPECT_FALSE(world.raycast({0, 3, 20}, {0, -1, 0}, 5, hit));
    // A slot reused by another shape is not tested as the old mesh.
    ColliderDesc ball;
    ball.shape = SphereShape{0.5f};
    ball.pose.position = {50, 0, 0};
    world.createCollider({}, ball);
    EXPECT_FALSE(world.raycast({0, 3, 20}, {0, -1, 0}, 5, hit));
}

}  // namespace
}  // namespace ts::phys
