// PhysicsWorld's colliders and shapes: Bullet shapes from our shape descriptions, and the collider
// slots (solid children of a body's compound, static objects, triggers): making, placing and
// destroying them, and their properties. The ray and sphere queries are in
// physics_world_queries.cpp.
//
// Index
//   1. Building shapes (Impl helpers)
//   2. Creating, placing and destroying colliders
//   3. Collider properties
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

namespace {

// --- 1. building shapes -------------------------------------------------------------------------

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

// --- 2. creating, placing and destroying colliders ----------------------------------------------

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
    c.info.overlapOnly = c.trigger && !c.shape.concave;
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
    if (b) {
        b->triggers.push_back(index);
        b->triggersCurrent = false;  // its box is not yet one a placement computes
    } else {
        m.settleInBroadphase(*c.object);
    }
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
        m.placeRayBounds(c);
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

void PhysicsWorld::Impl::placeTriggers(BodySlot& b) {
    const btTransform& at = b.rb->getWorldTransform();
    if (b.triggersCurrent && at == b.triggersAt) {
        for (uint32_t ti : b.triggers) reofferBox(*colliders[ti]->object);
        return;
    }
    for (uint32_t ti : b.triggers) placeTrigger(*colliders[ti]);
    b.triggersAt = at;
    b.triggersCurrent = true;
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

void PhysicsWorld::Impl::reofferBox(btCollisionObject& object) {
    auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
    if (!proxy) return;
    btDbvtBroadphase& bp = broadphase;
    // What setAabb does with the box an entry among the moving ones already has, inside its
    // tree leaf's widened box: it counts the update (the tree's upkeep is paced by the count),
    // leaves the tree as it is and moves the entry to this step's list, which keeps it among the
    // moving entries. Done here without setAabb's arithmetic; anything else goes through it.
    ATTRIBUTE_ALIGNED16(btDbvtVolume)
    box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    if (proxy->stage != btDbvtBroadphase::STAGECOUNT && proxy->leaf->volume.Contain(box)) {
        ++bp.m_updates_call;
        stageRemove(proxy, bp.m_stageRoots[proxy->stage]);
        proxy->stage = bp.m_stageCurrent;
        stageAppend(proxy, bp.m_stageRoots[bp.m_stageCurrent]);
        return;
    }
    // Copies: setAabb stores what it is handed into the proxy.
    const btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    bp.setAabb(proxy, lo, hi, &dispatcher);
}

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
    const btTransform& frame = c.object->getWorldTransform();
    st.rayToLocal = frame.inverse();
    if (st.rayTriangles.empty()) return;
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
}

void PhysicsWorld::setColliderPose(ColliderId id, const Pose& pose) {
    Impl& m = *impl_;
    ColliderSlot* c = m.collider(id);
    if (!c || c->heightfield) return;
    c->pose = pose;
    if (c->object) {
        m.placeTrigger(*c);
        m.placeRayBounds(*c);
        if (c->body != kNone) m.bodies[c->body]->triggersCurrent = false;
    } else if (c->body != kNone) {
        BodySlot& b = *m.bodies[c->body];
        Pose local = pose;
        local.position -= b.com;
        b.compound->updateChildTransform(c->child, toBt(local), true);
        ++b.shapesChanged;
        b.boxCurrent = false;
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

// --- 3. collider properties ---------------------------------------------------------------------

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

ColliderId PhysicsWorld::Impl::touchedCollider(const ObjectInfo& info, int child) const {
    if (info.kind != ObjKind::Body) return colliderId(info.collider);
    const BodySlot& b = *bodies[info.body];
    if (b.solids.empty()) return {};
    const size_t i = (child >= 0 && static_cast<size_t>(child) < b.solids.size())
                         ? static_cast<size_t>(child)
                         : 0;
    return colliderId(b.solids[i]);
}

}  // namespace ts::phys
