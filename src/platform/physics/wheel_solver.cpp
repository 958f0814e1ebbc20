#include "platform/physics/wheel_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math.h"
#include "core/vecmath.h"

namespace ts::phys {

namespace {

float signOf(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

// Smallest p in [0, pMax] with p = dtLoad × curve(slipAt(p)); g(p) = p − dtLoad × curve(...)
// starts ≤ 0 and ends ≥ 0 by construction of pMax. Illinois false position: a handful of curve
// evaluations, robust on the curve's kinks.
// With `stick` (the contact creeps slower than WheelSolver::kStaticSpeed) an impulse that stops
// the slip completely within the curve's peak is taken whole: static friction, so a parked car
// does not creep at the tiny slip the curve would need to hold it.
template <class SlipAt>
float solveImpulse(float pStick, float pPeak, float dtLoad, const FrictionCurve& curve, bool stick,
                   SlipAt slipAt) {
    if (stick && pStick <= pPeak) return pStick;
    const float pMax = std::min(pStick, pPeak);
    if (pMax <= 0.0f || dtLoad <= 0.0f) return 0.0f;
    auto g = [&](float p) { return p - dtLoad * curve.evaluate(slipAt(p)); };
    float a = 0.0f, fa = g(0.0f);
    if (fa >= 0.0f) return 0.0f;
    float b = pMax, fb = g(pMax);
    if (fb <= 0.0f) return pMax;
    const float tol = 1e-6f * pMax;
    int side = 0;
    float c = b;
    for (int i = 0; i < 40; ++i) {
        c = (a * fb - b * fa) / (fb - fa);
        const float fc = g(c);
        if (std::fabs(fc) <= tol || (b - a) <= tol) break;
        if (fc > 0.0f) {
            b = c;
            fb = fc;
            if (side == -1) fa *= 0.5f;
            side = -1;
        } else {
            a = c;
            fa = fc;
            if (side == 1) fb *= 0.5f;
            side = 1;
        }
    }
    return c;
}

}  // namespace

WheelSolver::WheelSolver() {
    rows_.reserve(16);
    reactions_.reserve(16);
}

void WheelSolver::begin(const WheelBody& body, float dt) {
    dt_ = dt;
    body_ = body;
    rows_.clear();
    reactions_.clear();
    v0_ = body.velocity + body.externalDv;
    w0_ = body.angularVelocity + body.externalDw;
    v_ = v0_;
    w_ = w0_;
}

void WheelSolver::applyImpulse(const glm::vec3& j, const glm::vec3& r) {
    v_ += j * body_.invMass;
    w_ += body_.invInertia * glm::cross(r, j);
}

float WheelSolver::effectiveInverseMass(const glm::vec3& dir, const glm::vec3& r) const {
    const glm::vec3 rxd = glm::cross(r, dir);
    return body_.invMass + glm::dot(rxd, body_.invInertia * rxd);
}

glm::vec3 WheelSolver::velocityAt(const Row& row, const glm::vec3& r) const {
    return v_ + glm::cross(w_, r) - row.in.groundVelocity;
}

void WheelSolver::addWheel(const WheelContactInput& in) {
    Row row;
    row.in = in;
    Wheel& w = *in.wheel;
    const WheelSettings& s = w.settings;
    row.radius = std::max(s.radius * w.scale, 1e-3f);
    row.inertia = 0.5f * std::max(s.mass, 0.1f) * row.radius * row.radius;
    const float travel = std::max(s.suspensionDistance * w.scale, 0.0f);
    row.up = in.mount.rotation * kUp;

    // Spin: motor torque explicitly, damping implicitly (never overshoots zero).
    row.omega1 = (w.omega_ + dt_ * w.motorTorque / row.inertia) /
                 (1.0f + dt_ * std::max(s.dampingRate, 0.0f) / row.inertia);
    row.brakeImpulse = std::max(w.brakeTorque, 0.0f) * dt_;

    if (!in.grounded) {
        w.centreOffset_ = travel;
        rows_.push_back(row);
        return;
    }

    const float x = travel + row.radius - in.hit.distance;  // compression, may pass full travel
    const float xc = clamp(x, 0.0f, travel);
    w.centreOffset_ = travel - xc;
    row.rm = in.mount.position - body_.com;
    row.rc = in.hit.point - body_.com;
    row.rp = row.rc + row.up * s.forceAppPointDistance;

    // Suspension from the current (pre-step) motion. The spring is compressed along the mount's
    // axis but the ground pushes along its normal: a pitched or rolled body gets no sideways push
    // from its own springs.
    row.n = in.hit.normal;
    row.kUp = effectiveInverseMass(row.n, row.rm);
    const glm::vec3 vMount =
        body_.velocity + glm::cross(body_.angularVelocity, row.rm) - in.groundVelocity;
    const float closing = -glm::dot(vMount, row.n);  // > 0 while compressing
    const float springForce =
        s.suspensionSpring.spring * (xc - clamp01(s.suspensionSpring.targetPosition) * travel);
    float damperForce = s.suspensionSpring.damper * closing;
    if (row.kUp > 0.0f) {
        const float limit = std::fabs(closing) / (row.kUp * dt_);
        damperForce = clamp(damperForce, -limit, limit);
    }
    row.load = std::max(springForce + damperForce, 0.0f);
    applyImpulse(row.n * (row.load * dt_), row.rc);
    if (x > travel) {
        row.bump = true;
        row.bumpBias = -0.2f * (x - travel) / dt_;
    }

    // Contact frame.
    const glm::vec3 n = in.hit.normal;
    const glm::vec3 rolling = in.mount.rotation * (angleAxis(w.steerAngle, kUp) * kForward);
    glm::vec3 f = rolling - n * glm::dot(rolling, n);
    const float fl = glm::length(f);
    if (fl > 1e-4f) {
        row.f = f / fl;
        row.s = glm::cross(n, row.f);
        row.kf = effectiveInverseMass(row.f, row.rp);
        row.ks = effectiveInverseMass(row.s, row.rp);
        row.friction = true;
    }
    rows_.push_back(row);
}

float WheelSolver::solveFriction(Row& row) {
    const Wheel& w = *row.in.wheel;
    const float dtLoad = dt_ * (row.load + row.pBump / dt_);
    if (dtLoad <= 0.0f) {
        // Unloaded: the tyre lets go.
        const glm::vec3 j = row.f * (-row.pf) + row.s * (-row.ps);
        applyImpulse(j, row.rp);
        const float change = impulseChange(row, -row.pf, -row.ps);
        row.pf = row.ps = 0.0f;
        return change;
    }
    const FrictionCurve& fc = w.settings.forwardFriction;
    const FrictionCurve& sc = w.settings.sidewaysFriction;
    const float r = row.radius;
    const float invI = 1.0f / row.inertia;
    const glm::vec3 vrel = velocityAt(row, row.rp);
    const float vfFree = glm::dot(vrel, row.f) - row.kf * row.pf;
    const float vsFree = glm::dot(vrel, row.s) - row.ks * row.ps;
    const float inf = std::numeric_limits<float>::infinity();

    const bool slow = std::fabs(vfFree) < kStaticSpeed && std::fabs(row.omega1 * r) < kStaticSpeed;
    // Longitudinal, first as if the wheel were held still.
    float pf = 0.0f;
    {
        const float sigma = signOf(-vfFree);
        const float u0 = std::fabs(vfFree);
        const float pStick = row.kf > 0.0f ? u0 / row.kf : inf;
        const float p = solveImpulse(pStick, dtLoad * fc.peak(), dtLoad, fc, slow, [&](float q) {
            const float vf = vfFree + row.kf * sigma * q;
            const float u = std::max(u0 - row.kf * q, 0.0f);
            return u / std::max(std::fabs(vf), kMinSlipSpeed);
        });
        pf = sigma * p;
    }
    const float spinIfHeld = row.omega1 - pf * r * invI;
    if (std::fabs(spinIfHeld) * row.inertia > row.brakeImpulse) {
        // The brake cannot hold it: full brake torque against the way it would turn.
        const float omega2 = row.omega1 - signOf(spinIfHeld) * row.brakeImpulse * invI;
        const float a = r * r * invI + row.kf;
        const float u0Signed = omega2 * r - vfFree;
        const float sigma = signOf(u0Signed);
        const float u0 = std::fabs(u0Signed);
        const float p = solveImpulse(u0 / a, dtLoad * fc.peak(), dtLoad, fc, slow, [&](float q) {
            const float vf = vfFree + row.kf * sigma * q;
            const float wr = (omega2 - sigma * q * r * invI) * r;
            const float u = std::max(u0 - a * q, 0.0f);
            return u / std::max(std::max(std::fabs(vf), std::fabs(wr)), kMinSlipSpeed);
        });
        pf = sigma * p;
    }

    // Lateral.
    const float vfEnd = vfFree + row.kf * pf;
    float ps = 0.0f;
    {
        const float sigma = signOf(-vsFree);
        const float u0 = std::fabs(vsFree);
        const float pStick = row.ks > 0.0f ? u0 / row.ks : inf;
        const float den = std::max(std::fabs(vfEnd), kMinSlipSpeed);
        const bool slowSide = std::fabs(vfEnd) < kStaticSpeed && u0 < kStaticSpeed;
        const float p =
            solveImpulse(pStick, dtLoad * sc.peak(), dtLoad, sc, slowSide,
                         [&](float q) { return std::max(u0 - row.ks * q, 0.0f) / den; });
        ps = sigma * p;
    }

    // Friction ellipse with the two curves' peaks as axes; a direction without grip drops out
    // instead of dividing by zero.
    const float maxF = dtLoad * fc.peak();
    const float maxS = dtLoad * sc.peak();
    float e = 0.0f;
    if (maxF > 0.0f) e += (pf / maxF) * (pf / maxF);
    if (maxS > 0.0f) e += (ps / maxS) * (ps / maxS);
    if (e > 1.0f) {
        const float k = 1.0f / std::sqrt(e);
        pf *= k;
        ps *= k;
    }

    applyImpulse(row.f * (pf - row.pf) + row.s * (ps - row.ps), row.rp);
    const float change = impulseChange(row, pf - row.pf, ps - row.ps);
    row.pf = pf;
    row.ps = ps;
    return change;
}

// The contact velocity a change of the tyre impulses makes: along f it moves the body and
// the wheel's spin, across only the body.
float WheelSolver::impulseChange(const Row& row, float dpf, float dps) const {
    const float spin = row.radius * row.radius / row.inertia;
    return std::max(std::fabs(dpf) * (row.kf + spin), std::fabs(dps) * row.ks);
}

void WheelSolver::solve() {
    for (int it = 0; it < kIterations; ++it) {
        // Largest change of any contact's velocity this sweep caused (m/s): once the sweep
        // moves nothing by more than kTolerance, further sweeps would only repeat it.
        float change = 0.0f;
        for (Row& row : rows_) {
            if (!row.in.grounded) continue;
            if (row.bump && row.kUp > 0.0f) {
                const float closing = -glm::dot(velocityAt(row, row.rm), row.n);
                const float lambda = (closing + row.bumpBias) / row.kUp;
                const float p = std::max(row.pBump + lambda, 0.0f);
                applyImpulse(row.n * (p - row.pBump), row.rm);
                change = std::max(change, std::fabs(p - row.pBump) * row.kUp);
                row.pBump = p;
            }
            if (row.friction) change = std::max(change, solveFriction(row));
        }
        if (change <= kTolerance) break;
    }
    for (Row& row : rows_) finish(row);
}

void WheelSolver::finish(Row& row) {
    Wheel& w = *row.in.wheel;
    const float invI = 1.0f / row.inertia;
    // The brake moves the spin towards zero and never past it.
    row.omegaEnd = approach(row.omega1 - row.pf * row.radius * invI, 0.0f, row.brakeImpulse * invI);
    w.omega_ = row.omegaEnd;
    w.spinDegrees_ = std::fmod(w.spinDegrees_ + radToDeg(row.omegaEnd * dt_), 360.0f);
    w.grounded_ = row.in.grounded;
    if (!row.in.grounded) {
        w.hit_ = WheelHit{};
        return;
    }
    WheelHit& h = w.hit_;
    h = WheelHit{};
    h.point = row.in.hit.point;
    h.normal = row.in.hit.normal;
    h.forwardDir = row.f;
    h.sidewaysDir = row.s;
    h.force = row.load + row.pBump / dt_;
    h.collider = row.in.hit.collider;
    h.material = row.in.material;
    h.colliderUser = row.in.colliderUser;
    if (row.friction) {
        const glm::vec3 vrel = velocityAt(row, row.rp);
        const float vf = glm::dot(vrel, row.f);
        const float vs = glm::dot(vrel, row.s);
        const float wr = row.omegaEnd * row.radius;
        h.forwardSlip = (wr - vf) / std::max(std::max(std::fabs(vf), std::fabs(wr)), kMinSlipSpeed);
        h.sidewaysSlip = vs / std::max(std::fabs(vf), kMinSlipSpeed);
    }
    if (row.in.groundBody) {
        const glm::vec3 j = row.n * (row.load * dt_ + row.pBump) + row.f * row.pf + row.s * row.ps;
        reactions_.push_back({row.in.groundBody, -j, row.in.hit.point});
    }
}

}  // namespace ts::phys
