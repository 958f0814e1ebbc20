#include "platform/physics/wheel_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/math.h"
#include "core/vecmath.h"

namespace ts::phys {

namespace {

float signOf(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

// Ascending insert into a short list.
template <std::size_t N>
void insertSorted(float (&list)[N], int& count, float v) {
    if (count >= static_cast<int>(N)) return;
    int i = count++;
    for (; i > 0 && list[i - 1] > v; --i) list[i] = list[i - 1];
    list[i] = v;
}

// Where c0 + c1 p crosses `level` strictly inside (0, hi), added to the list.
template <std::size_t N>
void addCrossing(float (&list)[N], int& count, float c0, float c1, float level, float hi) {
    if (c1 == 0.0f) return;
    const float p = (level - c0) / c1;
    if (p > 0.0f && p < hi) insertSorted(list, count, p);
}

// The same for four lines at once (c0[i] + c1[i] p against level[i]). With SSE each lane's
// subtraction, division and comparisons are the scalar operations, rounded the same, and one
// test tells the usual case: no line crosses inside the range.
template <std::size_t N>
[[gnu::always_inline]] inline void addCrossings(float (&list)[N], int& count, const float (&c0)[4],
                                                const float (&c1)[4], const float (&level)[4],
                                                float hi) {
#if defined(__SSE2__)
    const __m128 slope = _mm_loadu_ps(c1);
    const __m128 p = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(level), _mm_loadu_ps(c0)), slope);
    const __m128 zero = _mm_setzero_ps();
    const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpneq_ps(slope, zero), _mm_cmpgt_ps(p, zero)),
                                     _mm_cmplt_ps(p, _mm_set1_ps(hi)));
    const int mask = _mm_movemask_ps(inside);
    if (mask == 0) return;
    float q[4];
    _mm_storeu_ps(q, p);
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i)) insertSorted(list, count, q[i]);
#else
    for (int i = 0; i < 4; ++i) addCrossing(list, count, c0[i], c1[i], level[i], hi);
#endif
}

}  // namespace

float solveTyreImpulse(const TyreImpulse& t, float pStick, float pPeak, float dtLoad,
                       const FrictionCurve& curve, bool stick) {
    if (stick && pStick <= pPeak) return pStick;
    const float pMax = std::min(pStick, pPeak);
    if (pMax <= 0.0f || dtLoad <= 0.0f) return 0.0f;
    auto g = [&](float p) { return p - dtLoad * curve.evaluate(t.slipAt(p)); };
    float lo = 0.0f, gLo = g(0.0f);
    if (gLo >= 0.0f) return 0.0f;
    const float gMax = g(pMax);
    if (gMax <= 0.0f) return pMax;

    // Kinks of the denominator: where a line changes sign, where the two lines meet, where either
    // reaches the low-speed floor.
    constexpr float kMin = WheelSolver::kMinSlipSpeed;
    float kinks[10];
    int nk = 0;
    // Two flat lines (the lateral solve) have no kinks: every crossing below has a zero slope.
    // The sorted list does not depend on the order the kinks are found in.
    if (t.alpha1 != 0.0f || t.beta1 != 0.0f) {
        const float a0 = t.alpha0, a1 = t.alpha1, b0 = t.beta0, b1 = t.beta1;
        const float zeroC0[4] = {a0, b0, a0 - b0, a0 + b0};
        const float zeroC1[4] = {a1, b1, a1 - b1, a1 + b1};
        const float zeroLevel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        addCrossings(kinks, nk, zeroC0, zeroC1, zeroLevel, pMax);
        const float floorC0[4] = {a0, b0, a0, b0};
        const float floorC1[4] = {a1, b1, a1, b1};
        const float floorLevel[4] = {kMin, kMin, -kMin, -kMin};
        addCrossings(kinks, nk, floorC0, floorC1, floorLevel, pMax);
    }
    kinks[nk++] = pMax;

    const float stiff = std::max(curve.stiffness, 0.0f);
    const float es = curve.extremumSlip, ev = curve.extremumValue;
    const float as = curve.asymptoteSlip, av = curve.asymptoteValue;
    for (int k = 0; k < nk; ++k) {
        const float kinkHi = kinks[k];
        if (kinkHi <= lo) continue;
        // The denominator on this piece: the largest of the two lines and the floor, d0 + d1 p.
        const float mid = 0.5f * (lo + kinkHi);
        float d0 = kMin, d1 = 0.0f;
        const float am = t.alpha0 + t.alpha1 * mid, bm = t.beta0 + t.beta1 * mid;
        if (std::fabs(am) >= std::fabs(bm) && std::fabs(am) > kMin) {
            d0 = am < 0.0f ? -t.alpha0 : t.alpha0;
            d1 = am < 0.0f ? -t.alpha1 : t.alpha1;
        } else if (std::fabs(bm) > kMin) {
            d0 = bm < 0.0f ? -t.beta0 : t.beta0;
            d1 = bm < 0.0f ? -t.beta1 : t.beta1;
        }
        // The curve's corners inside the piece: u0 − a p = slip × (d0 + d1 p).
        float ends[3];
        int ne = 0;
        for (float corner : {es, as}) {
            const float den = t.a + corner * d1;
            if (den == 0.0f) continue;
            const float p = (t.u0 - corner * d0) / den;
            if (p > lo && p < kinkHi) insertSorted(ends, ne, p);
        }
        ends[ne++] = kinkHi;
        for (int e = 0; e < ne; ++e) {
            const float hi = ends[e];
            const float gHi = hi == pMax ? gMax : g(hi);
            if (gHi < 0.0f) {
                lo = hi;
                gLo = gHi;
                continue;
            }
            // The root is in (lo, hi]: the curve there is c0 + c1 × slip, so
            //   p (d0 + d1 p) = dtLoad (c0 (d0 + d1 p) + c1 (u0 − a p)).
            const float s = t.slipAt(0.5f * (lo + hi));
            double c0 = 0.0, c1 = 0.0;
            if (s <= es) {
                if (es > 0.0f)
                    c1 = ev / es;
                else
                    c0 = ev;
            } else if (s < as) {
                c1 = (av - ev) / (as - es);
                c0 = ev - c1 * es;
            } else {
                c0 = av;
            }
            c0 *= stiff;
            c1 *= stiff;
            const double L = dtLoad;
            const double A = d1;
            const double B = d0 - L * c0 * d1 + L * c1 * t.a;
            const double C = -L * (c0 * d0 + c1 * t.u0);
            double root = -1.0;
            if (std::fabs(A) * hi <= 1e-9 * std::fabs(B)) {
                if (B != 0.0) root = -C / B;
            } else {
                const double disc = B * B - 4.0 * A * C;
                if (disc >= 0.0) {
                    // The two roots without cancellation; the one inside the piece is the answer.
                    const double qd = -0.5 * (B + std::copysign(std::sqrt(disc), B));
                    const double r1 = qd / A;
                    const double r2 = qd != 0.0 ? C / qd : r1;
                    const double slack = 1e-4 * (hi - lo);
                    auto inside = [&](double r) { return r >= lo - slack && r <= hi + slack; };
                    root = inside(r1) && (!inside(r2) || r1 <= r2) ? r1 : r2;
                }
            }
            if (root >= lo && root <= hi) return static_cast<float>(root);
            if (root >= lo - 1e-4 * (hi - lo) && root <= hi + 1e-4 * (hi - lo))
                return clamp(static_cast<float>(root), lo, hi);
            // A negative authored curve value clamps the curve and bends the piece: fall back
            // to false position between the ends.
            return lo - gLo * (hi - lo) / (gHi - gLo);
        }
    }
    return pMax;
}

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

inline void WheelSolver::applyImpulse(const glm::vec3& j, const glm::vec3& r) {
    v_ += j * body_.invMass;
    w_ += body_.invInertia * glm::cross(r, j);
}

inline float WheelSolver::effectiveInverseMass(const glm::vec3& dir, const glm::vec3& r) const {
    const glm::vec3 rxd = glm::cross(r, dir);
    return body_.invMass + glm::dot(rxd, body_.invInertia * rxd);
}

inline glm::vec3 WheelSolver::velocityAt(const Row& row, const glm::vec3& r) const {
    return v_ + glm::cross(w_, r) - row.in.groundVelocity;
}

void WheelSolver::addWheel(const WheelContactInput& in) {
    Row& row = rows_.emplace_back(in);
    Wheel& w = *in.wheel;
    const WheelSettings& s = w.settings;
    row.radius = std::max(s.radius * w.scale, 1e-3f);
    row.inertia = 0.5f * std::max(s.mass, 0.1f) * row.radius * row.radius;
    row.invInertia = 1.0f / row.inertia;
    row.spinRate = row.radius * row.radius * row.invInertia;
    row.spinChange = row.radius * row.radius / row.inertia;
    const float travel = std::max(s.suspensionDistance * w.scale, 0.0f);
    row.up = in.up;

    // Spin: motor torque explicitly, damping implicitly (never overshoots zero).
    row.omega1 = (w.omega_ + dt_ * w.motorTorque / row.inertia) /
                 (1.0f + dt_ * std::max(s.dampingRate, 0.0f) / row.inertia);
    row.brakeImpulse = std::max(w.brakeTorque, 0.0f) * dt_;

    if (!in.grounded) {
        w.centreOffset_ = travel;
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
    const glm::vec3 rolling = in.mount.rotation * w.steeredForward();
    glm::vec3 f = rolling - n * glm::dot(rolling, n);
    const float fl = glm::length(f);
    if (fl > 1e-4f) {
        row.f = f / fl;
        row.s = glm::cross(n, row.f);
        row.kf = effectiveInverseMass(row.f, row.rp);
        row.ks = effectiveInverseMass(row.s, row.rp);
        row.peakF = s.forwardFriction.peak();
        row.peakS = s.sidewaysFriction.peak();
        row.friction = true;
        // Warm start: the last step's impulses, scaled to this step's load. A rolling car's
        // tyres change their impulses little from one step to the next, so the sweeps then start
        // near the answer and usually one is enough to show it.
        if (w.lastDtLoad_ > 0.0f) {
            const float scale = std::min(dt_ * row.load / w.lastDtLoad_, 2.0f);
            row.pf = w.lastPf_ * scale;
            row.ps = w.lastPs_ * scale;
        }
    }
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
    const float invI = row.invInertia;
    const glm::vec3 vrel = velocityAt(row, row.rp);
    const float vfFree = glm::dot(vrel, row.f) - row.kf * row.pf;
    const float vsFree = glm::dot(vrel, row.s) - row.ks * row.ps;
    const float inf = std::numeric_limits<float>::infinity();

    const bool slow = std::fabs(vfFree) < kStaticSpeed && std::fabs(row.omega1 * r) < kStaticSpeed;
    // Longitudinal, first as if the wheel were held still: the slip is then measured against the
    // sliding speed alone. An unbraked wheel cannot be held, so it goes straight to the free solve.
    float pf = 0.0f;
    bool held = false;
    if (row.brakeImpulse > 0.0f) {
        const float sigma = signOf(-vfFree);
        TyreImpulse t;
        t.u0 = std::fabs(vfFree);
        t.a = row.kf;
        t.alpha0 = vfFree;
        t.alpha1 = row.kf * sigma;
        const float pStick = row.kf > 0.0f ? t.u0 / row.kf : inf;
        pf = sigma * solveTyreImpulse(t, pStick, dtLoad * row.peakF, dtLoad, fc, slow);
        held = std::fabs(row.omega1 - pf * r * invI) * row.inertia <= row.brakeImpulse;
    }
    if (!held) {
        const float spinIfHeld = row.omega1 - pf * r * invI;
        // The brake cannot hold it: full brake torque against the way it would turn.
        const float omega2 = row.omega1 - signOf(spinIfHeld) * row.brakeImpulse * invI;
        const float u0Signed = omega2 * r - vfFree;
        const float sigma = signOf(u0Signed);
        TyreImpulse t;
        t.u0 = std::fabs(u0Signed);
        t.a = row.spinRate + row.kf;
        t.alpha0 = vfFree;
        t.alpha1 = row.kf * sigma;
        t.beta0 = omega2 * r;
        t.beta1 = -sigma * row.spinRate;  // sigma is ±1: the same product to the bit
        pf = sigma * solveTyreImpulse(t, t.u0 / t.a, dtLoad * row.peakF, dtLoad, fc, slow);
    }

    // Lateral.
    const float vfEnd = vfFree + row.kf * pf;
    float ps = 0.0f;
    {
        const float sigma = signOf(-vsFree);
        TyreImpulse t;
        t.u0 = std::fabs(vsFree);
        t.a = row.ks;
        t.alpha0 = std::max(std::fabs(vfEnd), kMinSlipSpeed);
        const float pStick = row.ks > 0.0f ? t.u0 / row.ks : inf;
        const bool slowSide = std::fabs(vfEnd) < kStaticSpeed && t.u0 < kStaticSpeed;
        ps = sigma * solveTyreImpulse(t, pStick, dtLoad * row.peakS, dtLoad, sc, slowSide);
    }

    // Friction ellipse with the two curves' peaks as axes; a direction without grip drops out
    // instead of dividing by zero.
    const float maxF = dtLoad * row.peakF;
    const float maxS = dtLoad * row.peakS;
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
inline float WheelSolver::impulseChange(const Row& row, float dpf, float dps) const {
    return std::max(std::fabs(dpf) * (row.kf + row.spinChange), std::fabs(dps) * row.ks);
}

void WheelSolver::solve() {
    for (Row& row : rows_)
        if (row.in.grounded && row.friction && (row.pf != 0.0f || row.ps != 0.0f))
            applyImpulse(row.f * row.pf + row.s * row.ps, row.rp);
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
    const float invI = row.invInertia;
    // The brake moves the spin towards zero and never past it.
    row.omegaEnd = approach(row.omega1 - row.pf * row.radius * invI, 0.0f, row.brakeImpulse * invI);
    w.omega_ = row.omegaEnd;
    // fmod is exact and leaves a value under a turn as it is: only a wrap needs the call.
    const float spin = w.spinDegrees_ + radToDeg(row.omegaEnd * dt_);
    w.spinDegrees_ = std::fabs(spin) < 360.0f ? spin : std::fmod(spin, 360.0f);
    w.grounded_ = row.in.grounded;
    const bool friction = row.in.grounded && row.friction;
    w.lastPf_ = friction ? row.pf : 0.0f;
    w.lastPs_ = friction ? row.ps : 0.0f;
    w.lastDtLoad_ = friction ? row.load * dt_ + row.pBump : 0.0f;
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
