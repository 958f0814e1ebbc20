#pragma once
// Physics components for scene objects: RigidBody, the colliders, PhysicsWheel, and the
// PhysicsSystem that steps them (one PhysicsWorld step per engine physics step).
//
// Per physics step (PhysicsSystem::fixedStep, after every behaviour's onPhysicsStep):
//   1. components enabled or disabled since the last step are attached or detached;
//   2. object → physics: kinematic bodies follow their objects (their velocity comes from the
//      motion), a dynamic body whose object was moved by code is teleported, moved static
//      colliders follow; wheels take their mounts from their objects and their commands;
//   3. the world steps;
//   4. physics → object: dynamic bodies write their pose to their objects;
//   5. collision begin, then trigger enter/leave, dispatched through the engine.
//
// Attachment. A collider belongs to the nearest active RigidBody on its object or an ancestor
// (the compound is rebuilt when that changes); without one it is static. A child collider's
// placement relative to its body is taken when it attaches. Sizes are multiplied by the
// object's world scale at that moment.
//
// Events. Collision begin goes to the rigid body's object of each side (a static collider's
// own object); trigger enter/leave to the trigger's object (and its rigid body's object) and to
// the other collider's rigid body object (and the collider's own object if different). One pair
// per body, however many colliders it has.
//
// The wheel's conventions (frames, slips, target position) are in physics/wheel.h.
//
// This header gathers the component headers, one per component:
//   collider.h        Collider and its shapes (box, sphere, capsule, mesh, terrain), Collision
//   rigid_body.h      RigidBody
//   physics_wheel.h   PhysicsWheel and its WheelHit
//   physics_system.h  PhysicsSystem, RaycastHit, registerPhysicsTypes
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
