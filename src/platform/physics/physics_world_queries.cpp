// PhysicsWorld's ray and sphere queries: the closest hit along a ray, with boxes answered
// exactly, the flat road pieces and planes tested here with Bullet's own triangle ray test
// (keeping them out of Bullet's broadphase walk), and sphere sweeps.
//
// Index
//   1. Query filter and Bullet result callbacks
//   2. The exact box ray test
//   3. Small meshes and planes tested here, and the scan for anything else near a ray
//   4. castRay, raycast and sphereCast
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

namespace {
// --- 1. query filter and result callbacks -------------------------------------------------------

bool passesFilter(const ObjectInfo* info, const QueryFilter& filter) {
    if (!info) return false;
    if (info->kind == ObjKind::Body && info->empty) return false;
    if (info->kind == ObjKind::Trigger && !filter.hitTriggers) return false;
    if (filter.ignoreBody.valid() && info->body == filter.ignoreBody.index) return false;
    return (filter.layerMask & layerBit(info->layer)) != 0;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const QueryFilter* filter;
    int child = -1;
    // Also test the small static meshes and big boxes castRay usually answers itself.
    bool smallMeshes = false;
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter* f)
        : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectInfo* info = infoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (info && (info->ownRays || info->exactRays) && !smallMeshes) return false;
        return passesFilter(info, *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const QueryFilter* filter;
    int child = -1;
    SweepCallback(const btVector3& from, const btVector3& to, const QueryFilter* f)
        : ClosestConvexResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return passesFilter(infoOf(static_cast<btCollisionObject*>(proxy->m_clientObject)),
                            *filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

// Bullet's own triangle ray test (the one its mesh walk runs), fed our stored triangles: the
// same arithmetic on the same numbers gives the same hits bit for bit. reportHit is asked for
// hits up to and including the closest so far, so a tie shows (Bullet's object order would
// decide it).
// The next float up from a fraction in [0, 1].
btScalar nextUp(btScalar f) {
    return std::bit_cast<btScalar>(std::bit_cast<uint32_t>(f) + 1u);
}

struct TriangleRay : btTriangleRaycastCallback {
    btVector3 normal{0, 0, 0};  // shape frame, unit
    btScalar fraction = 1;
    bool hit = false;
    bool tie = false;
    TriangleRay(const btVector3& from, const btVector3& to, btScalar closest)
        : btTriangleRaycastCallback(from, to, 0) {
        fraction = closest;
        m_hitFraction = nextUp(closest);
    }
    btScalar reportHit(const btVector3& n, btScalar f, int, int) override {
        tie = tie || f == fraction;
        hit = true;
        normal = n;
        fraction = f;
        return nextUp(f);
    }
};

// Bullet's ray test of a plane (its generic concave path: two triangles spanning the ray's box,
// each through its triangle ray test) with the bookkeeping of Bullet's own bridge callback: a
// triangle counts when strictly closer than the plane's best so far, so the first of two equal
// hits stays. Hits up to and including `closest` (the best of the objects before the plane) are
// taken, so a tie with them shows.
struct PlaneRay : btTriangleRaycastCallback {
    btVector3 normal{0, 0, 0};  // shape frame
    btScalar fraction = 1;
    bool hit = false;
    PlaneRay(const btVector3& from, const btVector3& to, btScalar closest)
        : btTriangleRaycastCallback(from, to, 0) {
        m_hitFraction = nextUp(closest);
    }
    btScalar reportHit(const btVector3& n, btScalar f, int, int) override {
        hit = true;
        normal = n;
        fraction = f;
        return f;
    }
};

// True when `p` (on the triangle's plane) is inside the triangle by more than Bullet's edge
// tolerance: there Bullet's mesh walk certainly reaches the triangle. Nearer an edge, the walk's
// bounding boxes may skip a triangle whose tolerant test would hit.
bool clearlyInside(const btVector3* t, const btVector3& p) {
    const btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
    const double tolerance = 2e-4 * static_cast<double>(n.length2());
    for (int i = 0; i < 3; ++i) {
        const btVector3 a = t[i] - p, b = t[(i + 1) % 3] - p;
        const double e = double(a.y()) * b.z() - double(a.z()) * b.y();
        const double f = double(a.z()) * b.x() - double(a.x()) * b.z();
        const double g = double(a.x()) * b.y() - double(a.y()) * b.x();
        if (e * n.x() + f * n.y() + g * n.z() < tolerance) return false;
    }
    return true;
}

// --- 2. the exact box ray test ------------------------------------------------------------------

// Bullet finds ray hits on convex shapes by an iterative convex cast whose error grows with
// the shape's size: on a 3 km road box it is about a centimetre, enough to rock a car on its
// springs. A hit on a box is therefore recomputed exactly (slab test in the box's frame).
// Returns false when the exact test disagrees (a grazing ray); Bullet's answer stands then.
bool exactBoxHit(const btCollisionObject& object, int child, const btVector3& from,
                 const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btCollisionShape* shape = object.getCollisionShape();
    btTransform frame = object.getWorldTransform();
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (child < 0 || child >= compound->getNumChildShapes()) return false;
        frame = frame * compound->getChildTransform(child);
        shape = compound->getChildShape(child);
    }
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    const btTransform toLocal = frame.inverse();
    const btVector3 a = toLocal * from;
    const btVector3 d = toLocal * to - a;
    btScalar enter = 0, leave = 1;
    int enterAxis = -1;
    btScalar enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i];
        btScalar t1 = (half[i] - a[i]) / d[i];
        btScalar sign = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = i;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (enterAxis < 0) return false;  // starts inside the box: keep Bullet's answer
    btVector3 n(0, 0, 0);
    n[enterAxis] = enterSign;
    fraction = enter;
    normal = frame.getBasis() * n;
    return true;
}

}  // namespace

// --- 3. small meshes, planes, and the scan for other objects near a ray ------------------------

bool PhysicsWorld::Impl::smallMeshRay(const btVector3& from, const btVector3& to,
                                      const QueryFilter& f, btScalar& fraction, btVector3& normal,
                                      const ObjectInfo*& info) const {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    for (uint32_t index : smallStaticMeshes) {
        const ColliderSlot& c = *colliders[index];
        const ShapeStore& st = c.shape;
        if (lo.x() > st.rayMax.x() || lo.y() > st.rayMax.y() || lo.z() > st.rayMax.z() ||
            hi.x() < st.rayMin.x() || hi.y() < st.rayMin.y() || hi.z() < st.rayMin.z() ||
            !passesFilter(&c.info, f)) {
            continue;
        }
        // The ray in the shape's frame, computed as Bullet's rayTest computes it.
        const btTransform& frame = c.object->getWorldTransform();
        const btVector3 a = st.rayToLocal * from;
        const btVector3 b = st.rayToLocal * to;
        TriangleRay ray(a, b, fraction < 1 ? fraction : btScalar(1));
        btVector3 tri[3];
        for (size_t i = 0; i + 2 < st.rayTriangles.size(); i += 3) {
            tri[0] = st.rayTriangles[i];
            tri[1] = st.rayTriangles[i + 1];
            tri[2] = st.rayTriangles[i + 2];
            const btScalar before = ray.fraction;
            ray.processTriangle(tri, 0, static_cast<int>(i / 3));
            if (ray.fraction != before || ray.tie) {
                if (ray.tie || !clearlyInside(tri, a.lerp(b, ray.fraction))) return false;
            }
        }
        if (ray.hit) {
            fraction = ray.fraction;
            normal = frame.getBasis() * ray.normal;
            info = &c.info;
        }
    }
    return true;
}

bool PhysicsWorld::Impl::planeRay(const btVector3& from, const btVector3& to, const QueryFilter& f,
                                  btScalar& fraction, btVector3& normal,
                                  const ObjectInfo*& info) const {
    for (uint32_t index : staticPlanes) {
        const ColliderSlot& c = *colliders[index];
        if (!passesFilter(&c.info, f)) continue;
        // The ray in the plane's frame and its box there, as Bullet's rayTest computes them.
        const btTransform& frame = c.object->getWorldTransform();
        const btTransform& toLocal = c.shape.rayToLocal;
        const btVector3 a = toLocal * from;
        const btVector3 b = toLocal * to;
        btVector3 lo = a, hi = a;
        lo.setMin(b);
        hi.setMax(b);
        const btScalar closest = fraction < 1 ? fraction : btScalar(1);
        PlaneRay ray(a, b, closest);
        static_cast<const btConcaveShape*>(c.shape.shape.get())->processAllTriangles(&ray, lo, hi);
        if (!ray.hit) continue;
        if (ray.fraction == closest) return false;  // Bullet's object order would decide
        fraction = ray.fraction;
        normal = frame.getBasis() * ray.normal;
        info = &c.info;
    }
    return true;
}

bool PhysicsWorld::Impl::othersOffBox(btVector3 lo, btVector3 hi, const QueryFilter& f) const {
    // Bullet's walk tests the ray against the broadphase tree's boxes, which for a moving body
    // are wider than (and may lead) its exact box, so test against those, with the ray's box a
    // centimetre wider for the rounding of Bullet's slab test.
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    lo -= pad;
    hi += pad;
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    constexpr int kScanObjects = 64;  // past this, Bullet's broadphase prunes better
    if (objects.size() > kScanObjects) return false;
    for (int i = 0; i < objects.size(); ++i) {
        const ObjectInfo* o = infoOf(objects[i]);
        if (!o || o->ownRays || o->exactRays) continue;
        // The box first: most objects lie off the ray, and it is the cheaper test.
        const auto* p = static_cast<const btDbvtProxy*>(objects[i]->getBroadphaseHandle());
        if (p && p->leaf &&
            !TestAabbAgainstAabb2(lo, hi, p->leaf->volume.Mins(), p->leaf->volume.Maxs()))
            continue;
        if (passesFilter(o, f)) return false;
    }
    return true;
}

// --- 4. castRay, raycast, sphereCast ------------------------------------------------------------

bool PhysicsWorld::Impl::castRay(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                                 RaycastHit& hit, const QueryFilter& f, bool othersOff) const {
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + dir * maxDistance);
    RayCallback others(from, to, &f);
    // Bullet's rayTest costs a broadphase walk even when no object it would test lies on the
    // ray (the ground answered by smallMeshRay, planeRay or the big-box pass, the car's own body
    // ignored, the rest beside the road): in a small world, look for one first.
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const bool candidate = !othersOff && !othersOffBox(lo, hi, f);
    if (candidate) world.rayTest(from, to, others);
    const ObjectInfo* info = nullptr;
    int child = -1;
    btScalar fraction = others.hasHit() ? others.m_closestHitFraction : btScalar(2);
    btVector3 normal(0, 1, 0);
    RayCallback all(from, to, &f);
    const RayCallback* bullet = &others;
    if (!smallMeshRay(from, to, f, fraction, normal, info) ||
        (!staticPlanes.empty() && !planeRay(from, to, f, fraction, normal, info))) {
        // Too close to call: Bullet answers with every object, as it does without the list.
        all.smallMeshes = true;
        world.rayTest(from, to, all);
        bullet = &all;
        info = nullptr;
    }
    // A small mesh or plane closer than anything else Bullet hit is the answer as Bullet would
    // give it; otherwise Bullet's closest hit stands, a box on it answered exactly.
    const RayCallback& cb = *bullet;
    if (!info && cb.hasHit()) {
        info = infoOf(cb.m_collisionObject);
        child = cb.child;
        fraction = cb.m_closestHitFraction;
        normal = cb.m_hitNormalWorld;
        btScalar exact = 0;
        btVector3 exactNormal;
        // A compound's child index may name a triangle of a mesh child rather than a
        // child, so there the exact answer must agree closely with Bullet's to be the same
        // hit; a lone box is always answered exactly.
        const bool compound = cb.m_collisionObject->getCollisionShape()->isCompound();
        if (exactBoxHit(*cb.m_collisionObject, cb.child, from, to, exact, exactNormal) &&
            (!compound || std::abs(exact - fraction) * maxDistance < 0.5f)) {
            fraction = exact;
            normal = exactNormal;
        }
    } else if (!info) {
        fraction = 2;
    }
    for (uint32_t index : bigStaticBoxes) {
        const ColliderSlot& c = *colliders[index];
        if (!c.alive || !c.object || c.trigger || !passesFilter(&c.info, f)) continue;
        btScalar exact = 0;
        btVector3 exactNormal;
        if (exactBoxHit(*c.object, -1, from, to, exact, exactNormal) && exact < fraction) {
            fraction = exact;
            normal = exactNormal;
            info = &c.info;
            child = -1;
        }
    }
    if (!info) return false;
    hit.point = toGlm(from.lerp(to, fraction));
    hit.normal = glm::normalize(toGlm(normal));
    hit.distance = fraction * maxDistance;
    hit.collider = touchedCollider(*info, child);
    hit.body = info->kind == ObjKind::Body ? bodyId(info->body) : BodyId{};
    return true;
}

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, const QueryFilter& filter) const {
    const float len = glm::length(direction);
    if (len <= 0.0f || maxDistance <= 0.0f) return false;
    return impl_->castRay(origin, direction / len, maxDistance, hit, filter);
}

bool PhysicsWorld::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              float maxDistance, RaycastHit& hit, const QueryFilter& filter) const {
    const float len = glm::length(direction);
    if (len <= 0.0f || maxDistance <= 0.0f || radius <= 0.0f) return false;
    const glm::vec3 dir = direction / len;
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), toBt(origin));
    const btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * maxDistance));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), &filter);
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return false;
    const ObjectInfo* info = infoOf(cb.m_hitCollisionObject);
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = impl_->touchedCollider(*info, cb.child);
    hit.body = info->kind == ObjKind::Body ? impl_->bodyId(info->body) : BodyId{};
    return true;
}

}  // namespace ts::phys
