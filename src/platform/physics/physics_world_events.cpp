// PhysicsWorld's events: collision begin and trigger enter/leave of the latest step, found by
// diffing this step's touching manifolds and overlapping triggers against the last step's.
//
// Index
//   1. Pair keys and pre-step velocities
//   2. Trigger overlaps without contact manifolds
//   3. Collecting this step's pairs and diffing them with the last step's
//   4. One collision-begin event, its contacts seen from both sides
//   5. The event views
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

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

// --- 2. trigger overlaps -----------------------------------------------------------------------

// A trigger needs to know whether a body is in it, not where they touch: Bullet's contact
// manifold of a box trigger and a box collider (the box-box clipping, its contact points kept
// from step to step) cost thousands of instructions a pair a step, and a level's waiting props
// sit in each other's reach volumes for the whole run. Convex triggers and bodies of convex
// colliders are tested here instead, in the step's narrow phase (on the transforms Bullet's
// would see), by the rule the manifolds gave: a pair is in while the two shapes overlap,
// touching included. Props waiting side by side ask the same question every step: the answer
// is kept per pair and worked out again only once either side has moved or changed shape.

namespace {

// Whether two boxes (half extents with Bullet's margin, in the frames ta and tb) overlap or
// touch: no axis separates them among the three face normals of each and the nine products of
// their edges (the separating-axis test, with the boundary of Bullet's box-box test).
bool boxesOverlap(const btVector3& ha, const btVector3& hb, const btTransform& ta,
                  const btTransform& tb) {
    const btMatrix3x3 r = ta.getBasis().transposeTimes(tb.getBasis());      // a's axis i · b's j
    const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * ta.getBasis();  // in a's frame
    btScalar ar[3][3];
    // The small addition keeps nearly parallel edges (a product axis near zero) from deciding.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = std::abs(r[i][j]) + btScalar(1e-6);
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
        if (std::abs(t[i]) > ha[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
        const btScalar tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(tj) > ra + hb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
            const btScalar rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
            const btScalar tij = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(tij) > ra + rb) return false;
        }
    }
    return true;
}

// Whether two convex shapes overlap or touch.
bool convexOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                   const btTransform& tb) {
    if (a.getShapeType() == BOX_SHAPE_PROXYTYPE && b.getShapeType() == BOX_SHAPE_PROXYTYPE)
        return boxesOverlap(static_cast<const btBoxShape&>(a).getHalfExtentsWithMargin(),
                            static_cast<const btBoxShape&>(b).getHalfExtentsWithMargin(), ta, tb);
    // GJK on the shapes without their margins (a sphere is all margin), the margins then taken
    // off the distance; overlapping cores are a penetration.
    btGjkEpaSolver2::sResults result;
    if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, tb.getOrigin() - ta.getOrigin(), result))
        return true;  // the cores overlap (or GJK could not tell: count it, as a contact would)
    return result.distance - a.getMargin() - b.getMargin() <= 0;
}

void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    const auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const ObjectInfo* a = infoOf(o0);
    const ObjectInfo* b = infoOf(o1);
    if (a && b && a->overlapOnly && b->overlapOnly &&
        (a->kind == ObjKind::Trigger || b->kind == ObjKind::Trigger)) {
        if (dispatcher.needsCollision(o0, o1))
            static_cast<PhysicsWorld::Impl::Dispatcher&>(dispatcher).impl.testTriggerPair(*o0, *o1);
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsWorld::Impl::Dispatcher::Dispatcher(btCollisionConfiguration* c, Impl& owner)
    : btCollisionDispatcher(c), impl(owner) {
    setNearCallback(nearCallback);
}

bool PhysicsWorld::Impl::Dispatcher::needsCollision(const btCollisionObject* a,
                                                    const btCollisionObject* b) {
    const auto awake = [this](const btCollisionObject* o) {
        if (o->isActive()) return true;
        const ObjectInfo* info = infoOf(o);
        return info && info->kind == ObjKind::Body && impl.bodies[info->body]->resting;
    };
    if (!awake(a) && !awake(b)) return false;
    return a->checkCollideWith(b) && b->checkCollideWith(a);
}

void PhysicsWorld::Impl::testTriggerPair(const btCollisionObject& o0, const btCollisionObject& o1) {
    const ObjectInfo& a = *infoOf(&o0);
    const ObjectInfo& b = *infoOf(&o1);
    const bool aTrig = a.kind == ObjKind::Trigger;
    const ObjectInfo& trig = aTrig ? a : b;
    const ObjectInfo& other = aTrig ? b : a;
    if (other.kind != ObjKind::Body) return;
    const btCollisionObject& trigObject = aTrig ? o0 : o1;
    const btCollisionObject& bodyObject = aTrig ? o1 : o0;
    const auto& shape = *static_cast<const btConvexShape*>(trigObject.getCollisionShape());
    const auto& compound = *static_cast<const btCompoundShape*>(bodyObject.getCollisionShape());
    ColliderSlot& slot = *colliders[trig.collider];
    const BodySlot& body = *bodies[other.body];
    const uint32_t generation = body.generation;

    // The answer worked out on these very transforms and shapes, if there is one.
    TriggerAnswer* answer = nullptr;
    for (TriggerAnswer& candidate : slot.answers) {
        if (candidate.body == other.body && candidate.generation == generation) {
            answer = &candidate;
            break;
        }
    }
    if (!answer || answer->shapes != body.shapesChanged ||
        !(answer->triggerAt == trigObject.getWorldTransform()) ||
        !(answer->bodyAt == bodyObject.getWorldTransform())) {
        if (!answer) {
            answer = &slot.answers[slot.nextAnswer];
            slot.nextAnswer = static_cast<uint8_t>((slot.nextAnswer + 1) % slot.answers.size());
        }
        *answer = {trigObject.getWorldTransform(),
                   bodyObject.getWorldTransform(),
                   other.body,
                   generation,
                   body.shapesChanged,
                   -1};
        // The first of the body's colliders that is in: the one the events name.
        for (int c = 0; c < compound.getNumChildShapes(); ++c) {
            const btTransform childFrame =
                bodyObject.getWorldTransform() * compound.getChildTransform(c);
            if (convexOverlap(shape, trigObject.getWorldTransform(),
                              *static_cast<const btConvexShape*>(compound.getChildShape(c)),
                              childFrame)) {
                answer->child = c;
                break;
            }
        }
    }
    if (answer->child < 0) return;
    TriggerPair tp;
    tp.key = {trig.collider, colliders[trig.collider]->generation, other.body, generation};
    tp.trigger = colliderId(trig.collider);
    tp.other = touchedCollider(other, answer->child);
    triggerOverlaps.push_back(tp);
}

// --- 3. collecting and diffing pairs ------------------------------------------------------------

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
    overlapping.insert(overlapping.end(), triggerOverlaps.begin(), triggerOverlaps.end());
    triggerOverlaps.clear();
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

// --- 4. one collision-begin event ---------------------------------------------------------------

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

// --- 5. the event views -------------------------------------------------------------------------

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
