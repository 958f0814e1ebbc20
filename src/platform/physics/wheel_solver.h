#pragma once
// Private to the physics layer: the solve of all physics wheels of one body for one step.
//
// The wheels act on the body through impulses applied to its velocity before Bullet integrates
// it. Suspension is an explicit spring and a damper limited so it cannot reverse the closing
// speed in one step; beyond full compression a unilateral bump-stop constraint holds. Tyre forces
// and brakes are solved together by projected Gauss-Seidel over the body's wheels: each wheel's
// longitudinal and lateral impulse solves P = dt × curve(slip after P) × load (an implicit,
// one-dimensional root that can only reduce the slip, never flip it), with the brake either
// holding the wheel locked or adding its full torque against the spin. The body's predicted
// velocity includes this step's gravity and added forces, so friction holds a parked car against
// them in the same step (no creep).
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include <glm/mat3x3.hpp>

#include "platform/physics/physics_types.h"
#include "platform/physics/wheel.h"

namespace ts::phys {

// One tyre direction's impulse problem. An impulse p (N·s, against the slip) leaves the slip
//   slip(p) = max(u0 − a p, 0) / max(|α0 + α1 p|, |β0 + β1 p|, WheelSolver::kMinSlipSpeed)
// (u0: the slip speed before it, a: how fast p closes it; the two α, β lines are the speeds the
// slip is measured against, each zero when unused), and the tyre answers with
// dtLoad × curve(slip(p)).
struct TyreImpulse {
    float u0 = 0.0f;
    float a = 0.0f;
    float alpha0 = 0.0f, alpha1 = 0.0f;
    float beta0 = 0.0f, beta1 = 0.0f;
    float slipAt(float p) const;  // inline, below WheelSolver
};

// The smallest p in [0, min(pStick, pPeak)] with p = dtLoad × curve(slip(p)), or the bound itself
// when the tyre could give more. The slip is linear over linear between the kinks of the
// denominator's max and the curve's two corners, so on each such piece the equation is a quadratic:
// the pieces are walked from 0 and the one where the tyre's answer falls below p is solved in
// closed form. With `stick` an impulse that stops the slip within the curve's peak is taken whole
// (static friction).
float solveTyreImpulse(const TyreImpulse& t, float pStick, float pPeak, float dtLoad,
                       const FrictionCurve& curve, bool stick);

struct WheelBody {
    glm::vec3 com{0.0f};              // world centre of mass
    glm::vec3 velocity{0.0f};         // current, m/s
    glm::vec3 angularVelocity{0.0f};  // current, rad/s
    float invMass = 0.0f;             // 0 for kinematic bodies: the wheels then push nothing
    glm::mat3 invInertia{0.0f};       // world
    glm::vec3 externalDv{0.0f};       // what gravity and added forces will add this step
    glm::vec3 externalDw{0.0f};
};

struct WheelContactInput {
    Wheel* wheel = nullptr;
    Pose mount;                      // world
    glm::vec3 up{0.0f, 1.0f, 0.0f};  // mount.rotation × kUp, as the caller cast the ray along −up
    bool grounded = false;
    RaycastHit hit;
    const PhysicsMaterial* material = nullptr;
    uintptr_t colliderUser = 0;
    glm::vec3 groundVelocity{0.0f};  // of the ground at the hit point
    void* groundBody = nullptr;      // dynamic ground body to receive the reaction
};

struct GroundReaction {
    void* body = nullptr;
    glm::vec3 impulse{0.0f};
    glm::vec3 point{0.0f};
};

class WheelSolver {
  public:
    // Slip denominators never drop below this (m/s): the low-speed treatment. Small, so that a
    // parked car's stick is nearly rigid.
    static constexpr float kMinSlipSpeed = 0.01f;
    // Below this creep speed (m/s) along and across the tyre, friction sticks outright up to
    // the curve's peak (static friction).
    static constexpr float kStaticSpeed = 0.1f;
    // Sweeps of the wheels at most; the solve stops earlier once a sweep changes no contact's
    // velocity by more than kTolerance (m/s).
    static constexpr int kIterations = 8;
    static constexpr float kTolerance = 1e-3f;

    WheelSolver();
    void begin(const WheelBody& body, float dt);
    void addWheel(const WheelContactInput& in);
    void solve();

    glm::vec3 deltaVelocity() const { return v_ - v0_; }
    glm::vec3 deltaAngularVelocity() const { return w_ - w0_; }
    std::span<const GroundReaction> groundReactions() const { return reactions_; }

  private:
    struct Row {
        explicit Row(const WheelContactInput& contact) : in(contact) {}
        WheelContactInput in;
        glm::vec3 up{0.0f}, n{0.0f}, f{0.0f}, s{0.0f};
        glm::vec3 rp{0.0f};  // tyre force point − com
        glm::vec3 rm{0.0f};  // mount − com
        glm::vec3 rc{0.0f};  // contact − com
        float radius = 0.0f, inertia = 1.0f;
        float invInertia = 1.0f;    // 1 / inertia
        float spinRate = 0.0f;      // r² / inertia as the tyre solve takes it: (r r) (1 / inertia)
        float spinChange = 0.0f;    // r² / inertia as impulseChange takes it: (r r) / inertia
        float omega1 = 0.0f;        // spin after motor and damping
        float brakeImpulse = 0.0f;  // max brake angular impulse this step, N·m·s
        float load = 0.0f;          // suspension force, N
        float kf = 0.0f, ks = 0.0f, kUp = 0.0f;
        float peakF = 0.0f, peakS = 0.0f;          // the two friction curves' peaks
        float pf = 0.0f, ps = 0.0f, pBump = 0.0f;  // accumulated impulses, N·s
        float bumpBias = 0.0f;                     // closing speed the bump stop aims for (≤ 0)
        bool bump = false;
        bool friction = false;
        float omegaEnd = 0.0f;
    };

    // Small and called in every sweep: forced inline (same arithmetic, no call).
    [[gnu::always_inline]] inline void applyImpulse(const glm::vec3& j, const glm::vec3& r);
    [[gnu::always_inline]] inline float effectiveInverseMass(const glm::vec3& dir,
                                                             const glm::vec3& r) const;
    [[gnu::always_inline]] inline glm::vec3 velocityAt(const Row& row, const glm::vec3& r) const;
    // Both return the largest contact-velocity change they made (m/s).
    float solveFriction(Row& row);
    [[gnu::always_inline]] inline float impulseChange(const Row& row, float dpf, float dps) const;
    void finish(Row& row);

    float dt_ = 0.02f;
    WheelBody body_;
    glm::vec3 v0_{0.0f}, w0_{0.0f}, v_{0.0f}, w_{0.0f};
    std::vector<Row> rows_;
    std::vector<GroundReaction> reactions_;
};

// Inline: the tyre solve takes a slip several times per wheel and sweep.
inline float TyreImpulse::slipAt(float p) const {
    const float u = std::max(u0 - a * p, 0.0f);
    const float d = std::max(std::max(std::fabs(alpha0 + alpha1 * p), std::fabs(beta0 + beta1 * p)),
                             WheelSolver::kMinSlipSpeed);
    return u / d;
}

}  // namespace ts::phys
