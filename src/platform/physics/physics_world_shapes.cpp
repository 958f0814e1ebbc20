// PhysicsWorld's colliders and shapes: Bullet shapes from our shape descriptions, collider slots
// (solid children of a body's compound, static objects, triggers), and the ray and sphere
// queries, where boxes are answered exactly.
//
// Index
//   1. Query filter and Bullet result callbacks
//   2. The exact box ray test
//   3. Building shapes (Impl helpers)
//   4. Creating, placing and destroying colliders
//   5. Collider properties
//   6. Ray and sphere queries
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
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

// --- 3. building shapes -------------------------------------------------------------------------

float shapeVolume(const btCollisionShape& s) {
    btVector3 mn, mx;
    s.getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 e = mx - mn;
    return std::max(e.x() * e.y() * e.z(), 1e-9f);
}

}  // namespace

bool PhysicsWorld::Impl::buildShape(const Shape& shape, ShapeStore& out, bool& heightfield) {
    heightfield = false;
    if (const auto* box = std::get_if<BoxShape>(&shape)) {
        out.shape = std::make_unique<btBoxShape>(toBt(glm::max(box->halfExtents, 1e-4f)));
    } else if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
        out.shape = std::make_unique<btSphereShape>(std::max(sphere->radius, 1e-4f));
    } else if (const auto* cap = std::get_if<CapsuleShape>(&shape)) {
        const float r = std::max(cap->radius, 1e-4f);
        const float h = std::max(cap->height - 2.0f * r, 0.0f);
        if (cap->axis == 0) {
            out.shape = std::make_unique<btCapsuleShapeX>(r, h);
        } else if (cap->axis == 2) {
            out.shape = std::make_unique<btCapsuleShapeZ>(r, h);
        } else {
            out.shape = std::make_unique<btCapsuleShape>(r, h);
        }
    } else if (const auto* hull = std::get_if<ConvexHullShape>(&shape)) {
        if (hull->points.empty()) return false;
        for (const auto& p : hull->points) out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
        out.shape = std::make_unique<btConvexHullShape>(
            out.vertices.data(), static_cast<int>(hull->points.size()), 3 * sizeof(float));
    } else if (const auto* mesh = std::get_if<TriangleMeshShape>(&shape)) {
        if (mesh->indices.size() < 3 || mesh->vertices.empty()) return false;
        for (const auto& p : mesh->vertices)
            out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
        const size_t triCount = mesh->indices.size() / 3;
        for (size_t i = 0; i < triCount * 3; ++i) {
            if (mesh->indices[i] >= mesh->vertices.size()) return false;
            out.indices.push_back(static_cast<int>(mesh->indices[i]));
        }
        out.mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(triCount), out.indices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(mesh->vertices.size()), out.vertices.data(),
            3 * static_cast<int>(sizeof(float)));
        out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
        out.concave = true;
    } else if (const auto* plane = std::get_if<PlaneShape>(&shape)) {
        out.shape = std::make_unique<btStaticPlaneShape>(toBt(glm::normalize(plane->normal)),
                                                         plane->offset);
        out.concave = true;
    } else if (const auto* hf = std::get_if<HeightfieldShape>(&shape)) {
        const TerrainData& t = hf->terrain;
        if (t.resolutionX < 2 || t.resolutionZ < 2 ||
            t.heights.size() < static_cast<size_t>(t.resolutionX) * t.resolutionZ) {
            return false;
        }
        out.heights.resize(static_cast<size_t>(t.resolutionX) * t.resolutionZ);
        float lo = 1e30f, hi = -1e30f;
        for (size_t i = 0; i < out.heights.size(); ++i) {
            out.heights[i] = t.heights[i] * t.size.y;
            lo = std::min(lo, out.heights[i]);
            hi = std::max(hi, out.heights[i]);
        }
        auto shapePtr = std::make_unique<btHeightfieldTerrainShape>(
            t.resolutionX, t.resolutionZ, out.heights.data(), lo, hi, 1, false);
        shapePtr->setLocalScaling(btVector3(t.size.x / static_cast<float>(t.resolutionX - 1), 1.0f,
                                            t.size.z / static_cast<float>(t.resolutionZ - 1)));
        out.shape = std::move(shapePtr);
        out.heightfieldCentre =
            t.position + glm::vec3(t.size.x * 0.5f, (lo + hi) * 0.5f, t.size.z * 0.5f);
        out.concave = true;
        heightfield = true;
    } else {
        return false;
    }
    out.volume = out.concave ? 0.0f : shapeVolume(*out.shape);
    return true;
}

// --- 4. creating, placing and destroying colliders ----------------------------------------------

ColliderId PhysicsWorld::createCollider(BodyId bodyId, const ColliderDesc& desc) {
    Impl& m = *impl_;
    BodySlot* b = nullptr;
    if (bodyId.valid()) {
        b = m.body(bodyId);
        if (!b) return {};
    }
    ShapeStore store;
    bool heightfield = false;
    if (!m.buildShape(desc.shape, store, heightfield)) return {};

    uint32_t index;
    if (!m.freeColliders.empty()) {
        index = m.freeColliders.back();
        m.freeColliders.pop_back();
    } else {
        index = static_cast<uint32_t>(m.colliders.size());
        m.colliders.push_back(std::make_unique<ColliderSlot>());
    }
    ColliderSlot& c = *m.colliders[index];
    const uint32_t gen = c.generation + 1;
    c = ColliderSlot{};
    c.generation = gen;
    c.alive = true;
    c.body = b ? bodyId.index : kNone;
    c.pose = desc.pose;
    c.trigger = desc.isTrigger;
    c.heightfield = heightfield;
    c.layer = desc.layer & 31;
    c.material = m.material(desc.material);
    if (!c.material) c.material = &m.materials.front();
    c.user = desc.user;
    c.shape = std::move(store);

    if (b && !c.trigger) {
        b->solids.push_back(index);
        m.rebuildCompound(*b);
        return {index, gen};
    }
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.shape.get());
    c.info = {c.trigger ? ObjKind::Trigger : ObjKind::Static, c.body, index, c.layer, false, false};
    c.object->setUserPointer(&c.info);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    c.object->setFriction(c.material->friction);
    c.object->setRestitution(c.material->bounciness);
    if (heightfield) {
        c.object->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), toBt(c.shape.heightfieldCentre)));
    } else {
        Pose world = c.pose;
        if (b) world = compose(Impl::objectPose(*b), c.pose);
        c.object->setWorldTransform(toBt(world));
    }
    m.world.addCollisionObject(c.object.get());
    // Bullet recomputes every active object's bounding box each step. Static colliders and
    // triggers only move when we place them (setColliderPose, followBodies), which update
    // their boxes there, so they rest: Bullet still pairs and ray-tests resting objects, and
    // never wakes a static one. Bodies never rest, so every pair keeps an active side.
    c.object->setActivationState(ISLAND_SLEEPING);
    if (b)
        b->triggers.push_back(index);
    else
        m.settleInBroadphase(*c.object);
    if (!b && !c.trigger && c.shape.shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half =
            static_cast<const btBoxShape*>(c.shape.shape.get())->getHalfExtentsWithMargin();
        constexpr btScalar kBigBox = 20;  // metres, half extent
        if (half.maxAxis() >= 0 && half[half.maxAxis()] >= kBigBox) {
            if (std::find(m.bigStaticBoxes.begin(), m.bigStaticBoxes.end(), index) ==
                m.bigStaticBoxes.end())
                m.bigStaticBoxes.push_back(index);
            // Answered exactly by castRay's own pass, so Bullet's convex ray test (its costliest
            // part on the level roads) is not asked about it.
            c.info.exactRays = true;
        }
    }
    if (!b && !c.trigger && c.shape.shape->getShapeType() == STATIC_PLANE_PROXYTYPE) {
        c.info.ownRays = true;
        m.staticPlanes.push_back(index);
    }
    constexpr size_t kSmallMeshTriangles = 8;
    constexpr size_t kMaxSmallMeshes = 64;  // past this, Bullet's broadphase prunes better
    if (!b && !c.trigger && c.shape.mesh && c.shape.indices.size() / 3 <= kSmallMeshTriangles &&
        m.smallStaticMeshes.size() < kMaxSmallMeshes) {
        // As Bullet's mesh walk reads them (vertex × the mesh scaling of 1).
        ShapeStore& st = c.shape;
        for (int i : st.indices) {
            st.rayTriangles.emplace_back(st.vertices[3 * i] * btScalar(1),
                                         st.vertices[3 * i + 1] * btScalar(1),
                                         st.vertices[3 * i + 2] * btScalar(1));
        }
        m.placeRayBounds(c);
        c.info.ownRays = true;
        m.smallStaticMeshes.push_back(index);
    }
    return {index, gen};
}

void PhysicsWorld::destroyCollider(ColliderId id) {
    Impl& m = *impl_;
    ColliderSlot* c = m.collider(id);
    if (!c) return;
    BodySlot* b = c->body != kNone ? m.bodies[c->body].get() : nullptr;
    if (c->info.ownRays) {
        std::erase(m.smallStaticMeshes, id.index);
        std::erase(m.staticPlanes, id.index);
    }
    if (c->object) {
        m.world.removeCollisionObject(c->object.get());
        c->object.reset();
        if (b) std::erase(b->triggers, id.index);
    } else if (b) {
        std::erase(b->solids, id.index);
        c->alive = false;
        m.rebuildCompound(*b);
    }
    c->alive = false;
    c->shape = ShapeStore{};
    m.freeColliders.push_back(id.index);
}

bool PhysicsWorld::exists(ColliderId id) const {
    return impl_->collider(id) != nullptr;
}

void PhysicsWorld::Impl::placeTrigger(ColliderSlot& c) {
    Pose world = c.pose;
    if (c.body != kNone) world = compose(objectPose(*bodies[c.body]), c.pose);
    c.object->setWorldTransform(toBt(world));
    this->world.updateSingleAabb(c.object.get());
    // A body's triggers are placed every step and stay among the moving objects; a static
    // collider moved by code settles again at once.
    if (c.body == kNone) settleInBroadphase(*c.object);
}

namespace {

// Bullet's broadphase stage lists, linked as btDbvtBroadphase.cpp links them.
void stageRemove(btDbvtProxy* item, btDbvtProxy*& list) {
    if (item->links[0])
        item->links[0]->links[1] = item->links[1];
    else
        list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
}
void stageAppend(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}

}  // namespace

void PhysicsWorld::Impl::settleInBroadphase(btCollisionObject& object) {
    // What Bullet's collide() does to an entry left alone for two steps: from the tree of
    // moving objects into the tree of still ones. Done here, while colliders are made or
    // moved, because the new tree node is a heap allocation a step must not make.
    auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
    btDbvtBroadphase& bp = broadphase;
    if (!proxy || proxy->stage == btDbvtBroadphase::STAGECOUNT) return;
    stageRemove(proxy, bp.m_stageRoots[proxy->stage]);
    stageAppend(proxy, bp.m_stageRoots[btDbvtBroadphase::STAGECOUNT]);
    bp.m_sets[0].remove(proxy->leaf);
    ATTRIBUTE_ALIGNED16(btDbvtVolume)
    box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    proxy->leaf = bp.m_sets[1].insert(box, proxy);
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    bp.m_fixedleft = bp.m_sets[1].m_leaves;
    bp.m_needcleanup = true;
}

void PhysicsWorld::Impl::placeRayBounds(ColliderSlot& c) {
    ShapeStore& st = c.shape;
    if (st.rayTriangles.empty()) return;
    const btTransform& frame = c.object->getWorldTransform();
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const btVector3& v : st.rayTriangles) {
        lo.setMin(frame * v);
        hi.setMax(frame * v);
    }
    // Bullet's edge tolerance accepts a hit up to 1e-4 of a triangle's height outside it;
    // twice the mesh's diagonal bounds every height, with a centimetre for rounding.
    const btScalar widen = btScalar(2e-4) * (hi - lo).length() + btScalar(0.01);
    st.rayMin = lo - btVector3(widen, widen, widen);
    st.rayMax = hi + btVector3(widen, widen, widen);
    st.rayToLocal = frame.inverse();
}

void PhysicsWorld::setColliderPose(ColliderId id, const Pose& pose) {
    Impl& m = *impl_;
    ColliderSlot* c = m.collider(id);
    if (!c || c->heightfield) return;
    c->pose = pose;
    if (c->object) {
        m.placeTrigger(*c);
        m.placeRayBounds(*c);
    } else if (c->body != kNone) {
        BodySlot& b = *m.bodies[c->body];
        Pose local = pose;
        local.position -= b.com;
        b.compound->updateChildTransform(c->child, toBt(local), true);
        if (!b.comSet) m.moveCom(b, m.autoCom(b));
    }
}

Pose PhysicsWorld::colliderWorldPose(ColliderId id) const {
    const Impl& m = *impl_;
    const ColliderSlot* c = m.collider(id);
    if (!c) return {};
    if (c->object) return toPose(c->object->getWorldTransform());
    return compose(Impl::objectPose(*m.bodies[c->body]), c->pose);
}

// --- 5. collider properties ---------------------------------------------------------------------

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
    const ColliderSlot* c = impl_->collider(id);
    return c && c->body != kNone ? impl_->bodyId(c->body) : BodyId{};
}
bool PhysicsWorld::isTrigger(ColliderId id) const {
    return impl_->read(id, &ColliderSlot::trigger, false);
}
int PhysicsWorld::colliderLayer(ColliderId id) const {
    return impl_->read(id, &ColliderSlot::layer, 0);
}
void PhysicsWorld::setColliderLayer(ColliderId id, int layer) {
    ColliderSlot* c = impl_->collider(id);
    if (!c) return;
    c->layer = layer & 31;
    c->info.layer = c->layer;
}
const PhysicsMaterial* PhysicsWorld::colliderMaterial(ColliderId id) const {
    return impl_->read(id, &ColliderSlot::material, nullptr);
}
void PhysicsWorld::setColliderMaterial(ColliderId id, std::string_view name) {
    ColliderSlot* c = impl_->collider(id);
    if (!c) return;
    c->material = impl_->material(name);
    if (!c->material) c->material = &impl_->materials.front();
    if (c->object) {
        c->object->setFriction(c->material->friction);
        c->object->setRestitution(c->material->bounciness);
    }
}
uintptr_t PhysicsWorld::colliderUser(ColliderId id) const {
    return impl_->read(id, &ColliderSlot::user, 0);
}

// --- 6. ray and sphere queries ------------------------------------------------------------------

ColliderId PhysicsWorld::Impl::touchedCollider(const ObjectInfo& info, int child) const {
    if (info.kind != ObjKind::Body) return colliderId(info.collider);
    const BodySlot& b = *bodies[info.body];
    if (b.solids.empty()) return {};
    const size_t i = (child >= 0 && static_cast<size_t>(child) < b.solids.size())
                         ? static_cast<size_t>(child)
                         : 0;
    return colliderId(b.solids[i]);
}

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
        const btTransform toLocal = frame.inverse();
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
