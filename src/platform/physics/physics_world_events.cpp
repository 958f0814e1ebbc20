// PhysicsWorld's events: collision begin and trigger enter/leave of the latest step, found by
// diffing this step's touching manifolds against the last step's.
//
// Index
//   1. Pair keys and pre-step velocities
//   2. Collecting this step's pairs and diffing them with the last step's
//   3. One collision-begin event, its contacts seen from both sides
//   4. The event views
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_impl.h"

namespace ts::phys {

namespace {

// Manifold points closer than this count as touching (Bullet keeps points up to its 2 cm
// breaking threshold).
constexpr float kTouchDistance = 0.01f;

}  // namespace

// --- 1. pair keys and pre-step velocities -------------------------------------------------------

PairKey PhysicsWorld::Impl::objectKey(const ObjectInfo& info) const {
    if (info.kind == ObjKind::Body) return {info.body, bodies[info.body]->generation, 0, 0};
    return {info.collider | 0x80000000u, colliders[info.collider]->generation, 0, 0};
}

glm::vec3 PhysicsWorld::Impl::preVelocity(const ObjectInfo& info) const {
    if (info.kind != ObjKind::Body) return glm::vec3(0.0f);
    const BodySlot& b = *bodies[info.body];
    return b.kinematic ? toGlm(b.rb->getLinearVelocity()) : b.preVelocity;
}

// --- 2. collecting and diffing pairs ------------------------------------------------------------

void PhysicsWorld::Impl::collectEvents() {
    std::swap(touching, touchingPrev);
    std::swap(overlapping, overlappingPrev);
    touching.clear();
    overlapping.clear();
    collisionEvents.clear();
    triggerEvents.clear();
    contactPoints.clear();

    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int firstTouch = -1;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            if (m->getContactPoint(p).getDistance() < kTouchDistance) {
                firstTouch = p;
                break;
            }
        }
        if (firstTouch < 0) continue;
        const ObjectInfo* a = infoOf(m->getBody0());
        const ObjectInfo* b = infoOf(m->getBody1());
        if (!a || !b) continue;
        const btManifoldPoint& pt = m->getContactPoint(firstTouch);
        if (a->kind == ObjKind::Trigger || b->kind == ObjKind::Trigger) {
            const bool aTrig = a->kind == ObjKind::Trigger;
            const ObjectInfo& trig = aTrig ? *a : *b;
            const ObjectInfo& other = aTrig ? *b : *a;
            if (other.kind != ObjKind::Body) continue;
            TriggerPair tp;
            tp.key = {trig.collider, colliders[trig.collider]->generation, other.body,
                      bodies[other.body]->generation};
            tp.trigger = colliderId(trig.collider);
            tp.other = touchedCollider(other, aTrig ? pt.m_index1 : pt.m_index0);
            overlapping.push_back(tp);
            continue;
        }
        TouchPair tp;
        tp.manifold = m;
        // Side a must be a body.
        tp.swap = a->kind != ObjKind::Body;
        const ObjectInfo& sa = tp.swap ? *b : *a;
        const ObjectInfo& sb = tp.swap ? *a : *b;
        const PairKey ka = objectKey(sa), kb = objectKey(sb);
        tp.key = {ka.a, ka.ga, kb.a, kb.ga};
        touching.push_back(tp);
    }
    std::sort(touching.begin(), touching.end(),
              [](const TouchPair& x, const TouchPair& y) { return x.key < y.key; });
    std::sort(overlapping.begin(), overlapping.end());
    // Two manifolds can join the same pair (compound children): keep the first.
    touching.erase(
        std::unique(touching.begin(), touching.end(),
                    [](const TouchPair& x, const TouchPair& y) { return x.key == y.key; }),
        touching.end());
    overlapping.erase(
        std::unique(overlapping.begin(), overlapping.end(),
                    [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
        overlapping.end());

    // New touching pairs -> collision begin.
    size_t j = 0;
    for (const TouchPair& tp : touching) {
        while (j < touchingPrev.size() && touchingPrev[j].key < tp.key) ++j;
        if (j < touchingPrev.size() && touchingPrev[j].key == tp.key) continue;
        addCollisionEvent(tp);
    }
    // Trigger enter: in overlapping, not in prev; leave: in prev, not in overlapping.
    j = 0;
    for (const TriggerPair& tp : overlapping) {
        while (j < overlappingPrev.size() && overlappingPrev[j].key < tp.key) ++j;
        if (j < overlappingPrev.size() && overlappingPrev[j].key == tp.key) continue;
        triggerEvents.push_back({tp.trigger, tp.other, true});
    }
    j = 0;
    for (const TriggerPair& tp : overlappingPrev) {
        while (j < overlapping.size() && overlapping[j].key < tp.key) ++j;
        if (j < overlapping.size() && overlapping[j].key == tp.key) continue;
        // Pairs that vanished because one side was destroyed report nothing.
        if (!collider(tp.trigger) || !collider(tp.other)) continue;
        triggerEvents.push_back({tp.trigger, tp.other, false});
    }
}

// --- 3. one collision-begin event ---------------------------------------------------------------

void PhysicsWorld::Impl::addCollisionEvent(const TouchPair& tp) {
    const btPersistentManifold* m = tp.manifold;
    const ObjectInfo& ia = *infoOf(tp.swap ? m->getBody1() : m->getBody0());
    const ObjectInfo& ib = *infoOf(tp.swap ? m->getBody0() : m->getBody1());
    CollisionEvent e;
    e.bodyA = bodyId(ia.body);
    e.bodyB = ib.kind == ObjKind::Body ? bodyId(ib.body) : BodyId{};
    e.relativeVelocity = preVelocity(ib) - preVelocity(ia);
    e.contactsA = static_cast<uint32_t>(contactPoints.size());
    for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        if (pt.getDistance() >= kTouchDistance) continue;
        ContactPoint c;
        c.point = toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body1 towards body0.
        const glm::vec3 n = toGlm(pt.m_normalWorldOnB);
        c.normal = tp.swap ? -n : n;
        c.thisCollider = touchedCollider(ia, tp.swap ? pt.m_index1 : pt.m_index0);
        c.otherCollider = touchedCollider(ib, tp.swap ? pt.m_index0 : pt.m_index1);
        contactPoints.push_back(c);
    }
    e.contactCount = static_cast<uint32_t>(contactPoints.size()) - e.contactsA;
    e.contactsB = static_cast<uint32_t>(contactPoints.size());
    for (uint32_t k = 0; k < e.contactCount; ++k) {
        ContactPoint c = contactPoints[e.contactsA + k];
        c.normal = -c.normal;
        std::swap(c.thisCollider, c.otherCollider);
        contactPoints.push_back(c);
    }
    if (e.contactCount > 0) {
        e.colliderA = contactPoints[e.contactsA].thisCollider;
        e.colliderB = contactPoints[e.contactsA].otherCollider;
    }
    collisionEvents.push_back(e);
}

// --- 4. the event views -------------------------------------------------------------------------

std::span<const CollisionEvent> PhysicsWorld::collisionEvents() const {
    return impl_->collisionEvents;
}
std::span<const TriggerEvent> PhysicsWorld::triggerEvents() const {
    return impl_->triggerEvents;
}
std::span<const ContactPoint> PhysicsWorld::contactPoints() const {
    return impl_->contactPoints;
}

}  // namespace ts::phys
