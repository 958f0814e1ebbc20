// The tyre impulse solve skips work that cannot change its answer (crossings and corners the
// signs put behind the start, the repeated kinks of a held wheel). The reference here is the
// plain walk it replaced: every crossing divided out and inserted, every corner tried. Both must
// give the same float to the bit on a table of tyre states and on a seeded sweep of many more.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/math.h"
#include "platform/physics/wheel_solver.h"

namespace ts::phys {
namespace {

// Keeps the list in ascending order by shifting larger entries up one place: 2 put into {1, 3}
// gives {1, 2, 3}. Equal values are both kept, and a value that finds the list full is dropped.
template <std::size_t N>
void plainInsert(float (&list)[N], int& count, float v) {
    if (count >= static_cast<int>(N)) return;
    int i = count++;
    for (; i > 0 && list[i - 1] > v; --i) list[i] = list[i - 1];
    list[i] = v;
}

// Finds the p at which the line c0 + c1 p reaches level and keeps it only if strictly between lo
// and hi. With c0 = -0.2, c1 = 0.5 and level 0 that is p = 0.4.
template <std::size_t N>
void plainCrossing(float (&list)[N], int& count, float c0, float c1, float level, float lo,
                   float hi) {
    // A flat line never crosses the level at a single point, and the division below needs a
    // non-zero slope.
    if (c1 == 0.0f) return;
    const float p = (level - c0) / c1;
    if (p > lo && p < hi) plainInsert(list, count, p);
}

// Looks for the impulse p that equals the friction the curve gives at the slip left after p,
// walking up from zero. The range is cut wherever the slip formula or the curve changes its form,
// so each piece has a closed solution, and the first piece over which g changes sign holds the
// answer.
float plainSolve(const TyreImpulse& t, float pStick, float pPeak, float dtLoad,
                 const FrictionCurve& curve, bool stick) {
    // pStick is the impulse that stops the sliding altogether; if the peak friction can supply it,
    // the curve is not needed.
    if (stick && pStick <= pPeak) return pStick;
    // pStick may be infinite, for a wheel whose speed the impulse cannot change; the peak then
    // sets the limit.
    const float pMax = std::min(pStick, pPeak);
    if (pMax <= 0.0f || dtLoad <= 0.0f) return 0.0f;
    // Negative while the friction available at this slip is more than the impulse already applied,
    // so the root is where the two balance.
    auto g = [&](float p) { return p - dtLoad * curve.evaluate(t.slipAt(p)); };
    float lo = 0.0f, gLo = g(0.0f);
    // No friction at the starting slip means nothing to apply. Past this line gLo is negative, and
    // the walk keeps it so.
    if (gLo >= 0.0f) return 0.0f;
    const float gMax = g(pMax);
    // Friction still matches or exceeds the impulse at the upper limit, so the limit itself is the
    // answer.
    if (gMax <= 0.0f) return pMax;
    constexpr float kMin = WheelSolver::kMinSlipSpeed;
    // Room for the eight crossings tried below plus pMax.
    float kinks[10];
    int nk = 0;
    // With both slopes zero the divisor of the slip is constant and there are no kinks to look
    // for, as in the lateral problem.
    if (t.alpha1 != 0.0f || t.beta1 != 0.0f) {
        plainCrossing(kinks, nk, t.alpha0, t.alpha1, 0.0f, 0.0f, pMax);
        plainCrossing(kinks, nk, t.beta0, t.beta1, 0.0f, 0.0f, pMax);
        // The difference and the sum of the two lines are zero where their magnitudes are equal,
        // which is where the larger one changes.
        plainCrossing(kinks, nk, t.alpha0 - t.beta0, t.alpha1 - t.beta1, 0.0f, 0.0f, pMax);
        plainCrossing(kinks, nk, t.alpha0 + t.beta0, t.alpha1 + t.beta1, 0.0f, 0.0f, pMax);
        for (float level : {kMin, -kMin}) {
            plainCrossing(kinks, nk, t.alpha0, t.alpha1, level, 0.0f, pMax);
            plainCrossing(kinks, nk, t.beta0, t.beta1, level, 0.0f, pMax);
        }
    }
    // Appended without sorting: the crossings kept are strictly below pMax, so the list stays in
    // order.
    kinks[nk++] = pMax;
    const float stiff = std::max(curve.stiffness, 0.0f);
    const float es = curve.extremumSlip, ev = curve.extremumValue;
    const float as = curve.asymptoteSlip, av = curve.asymptoteValue;
    for (int k = 0; k < nk; ++k) {
        const float kinkHi = kinks[k];
        // Two crossings at the same p would leave an empty interval between them.
        if (kinkHi <= lo) continue;
        // The middle decides which form applies, because at the ends two forms meet and rounding
        // could pick either.
        const float mid = 0.5f * (lo + kinkHi);
        // d0 + d1 p is the divisor of the slip on this interval: the larger of the two speeds in
        // magnitude, or the constant floor when neither exceeds it.
        float d0 = kMin, d1 = 0.0f;
        const float am = t.alpha0 + t.alpha1 * mid, bm = t.beta0 + t.beta1 * mid;
        if (std::fabs(am) >= std::fabs(bm) && std::fabs(am) > kMin) {
            // Flipping both coefficients of a negative line gives its absolute value, still as a
            // straight line in p.
            d0 = am < 0.0f ? -t.alpha0 : t.alpha0;
            d1 = am < 0.0f ? -t.alpha1 : t.alpha1;
        } else if (std::fabs(bm) > kMin) {
            d0 = bm < 0.0f ? -t.beta0 : t.beta0;
            d1 = bm < 0.0f ? -t.beta1 : t.beta1;
        }
        // Exactly enough for the two curve corners and the interval's own end.
        float ends[3];
        int ne = 0;
        for (float corner : {es, as}) {
            // Solves (u0 - a p) / (d0 + d1 p) = corner for p. With u0 = 10, a = 0.1, d0 = 5, d1 =
            // 0 and a corner at 0.4 the result is (10 - 2) / 0.1 = 80.
            const float den = t.a + corner * d1;
            if (den == 0.0f) continue;
            const float p = (t.u0 - corner * d0) / den;
            if (p > lo && p < kinkHi) plainInsert(ends, ne, p);
        }
        ends[ne++] = kinkHi;
        for (int e = 0; e < ne; ++e) {
            const float hi = ends[e];
            const float gHi = hi == pMax ? gMax : g(hi);
            // No sign change up to here, so the root lies further on, and this end becomes the
            // start of the next stretch.
            if (gHi < 0.0f) {
                lo = hi;
                gLo = gHi;
                continue;
            }
            const float s = t.slipAt(0.5f * (lo + hi));
            double c0 = 0.0, c1 = 0.0;
            // Writes the curve on this stretch as c0 + c1 s. A curve whose extremum is at zero
            // slip has no rising part to divide by, so it starts at the constant ev.
            if (s <= es) {
                if (es > 0.0f)
                    c1 = ev / es;
                else
                    c0 = ev;
            } else if (s < as) {
                // The line between the two corners. For kForward c1 = (0.5 - 1) / (0.8 - 0.4) =
                // -1.25 and c0 = 1.5, which gives 0.75 at a slip of 0.6.
                c1 = (av - ev) / (as - es);
                c0 = ev - c1 * es;
            } else {
                c0 = av;
            }
            c0 *= stiff;
            c1 *= stiff;
            const double L = dtLoad;
            const double A = d1;
            // Putting the curve's line and the slip's fraction into g(p) = 0 and multiplying by
            // the divisor d0 + d1 p leaves A p² + B p + C = 0.
            const double B = d0 - L * c0 * d1 + L * c1 * t.a;
            const double C = -L * (c0 * d0 + c1 * t.u0);
            double root = -1.0;
            // The squared term is too small to matter over this stretch, and dividing by A would
            // blow up, so the equation is solved as a straight line.
            if (std::fabs(A) * hi <= 1e-9 * std::fabs(B)) {
                if (B != 0.0) root = -C / B;
            } else {
                const double disc = B * B - 4.0 * A * C;
                if (disc >= 0.0) {
                    // Giving the square root the sign of B makes the two terms add up instead of
                    // cancelling, which keeps both roots accurate; the second follows from C / qd.
                    const double qd = -0.5 * (B + std::copysign(std::sqrt(disc), B));
                    const double r1 = qd / A;
                    const double r2 = qd != 0.0 ? C / qd : r1;
                    const double slack = 1e-4 * (hi - lo);
                    auto inside = [&](double r) { return r >= lo - slack && r <= hi + slack; };
                    // Takes the smaller root if both fall in the stretch. If neither does, r2 goes
                    // on to be rejected by the range checks below.
                    root = inside(r1) && (!inside(r2) || r1 <= r2) ? r1 : r2;
                }
            }
            if (root >= lo && root <= hi) return static_cast<float>(root);
            // A root just outside the stretch through rounding is pulled back to its nearer end.
            if (root >= lo - 1e-4 * (hi - lo) && root <= hi + 1e-4 * (hi - lo))
                return clamp(static_cast<float>(root), lo, hi);
            // Takes the zero of the straight line between the two ends. gLo is negative and gHi is
            // not, so the divisor is positive: -3 at 0 and 1 at 4 give 3.
            return lo - gLo * (hi - lo) / (gHi - gLo);
        }
    }
    return pMax;
}

struct Case {
    TyreImpulse t;
    float pStick, pPeak, dtLoad;
    FrictionCurve curve;
    bool stick;
};

// The three problems the wheel solver poses, built as solveFriction builds them: a braked wheel
// held still, a free (driven or braked-but-turning) wheel, the lateral solve.
Case held(float vf, float kf, float dtLoad, const FrictionCurve& c, bool stick) {
    // The impulse pushes the ground speed towards zero: 20 m/s with kf = 0.001 becomes 20 - 0.001
    // p. The wheel's own line stays at zero.
    const float sigma = vf > 0.0f ? -1.0f : 1.0f;
    const float u0 = std::fabs(vf);
    return {TyreImpulse{u0, kf, vf, kf * sigma, 0, 0},
            kf > 0 ? u0 / kf : INFINITY,
            dtLoad * c.peak(),
            dtLoad,
            c,
            stick};
}
Case freeWheel(float vf, float wr, float kf, float spinRate, float dtLoad, const FrictionCurve& c,
               bool stick) {
    const float u = wr - vf;
    const float sigma = u < 0.0f ? -1.0f : 1.0f;
    const float a = spinRate + kf;
    const TyreImpulse t{std::fabs(u), a, vf, kf * sigma, wr, -sigma * spinRate};
    return {t, t.u0 / t.a, dtLoad * c.peak(), dtLoad, c, stick};
}
// The divisor is the forward speed, held at the floor or above, and does not change with the
// sideways impulse; hence the zero slopes.
Case lateral(float vs, float vfEnd, float ks, float dtLoad, const FrictionCurve& c, bool stick) {
    const float u0 = std::fabs(vs);
    return {TyreImpulse{u0, ks, std::max(std::fabs(vfEnd), WheelSolver::kMinSlipSpeed), 0, 0, 0},
            ks > 0 ? u0 / ks : INFINITY,
            dtLoad * c.peak(),
            dtLoad,
            c,
            stick};
}

void expectSameBits(const Case& c, const char* what) {
    const float fast = solveTyreImpulse(c.t, c.pStick, c.pPeak, c.dtLoad, c.curve, c.stick);
    const float plain = plainSolve(c.t, c.pStick, c.pPeak, c.dtLoad, c.curve, c.stick);
    // Comparing the bit patterns tells 0 from -0, which float equality would not.
    ASSERT_EQ(std::bit_cast<uint32_t>(fast), std::bit_cast<uint32_t>(plain))
        << what << ": " << fast << " vs " << plain << " (u0 " << c.t.u0 << ", a " << c.t.a
        << ", alpha " << c.t.alpha0 << " " << c.t.alpha1 << ", beta " << c.t.beta0 << " "
        << c.t.beta1 << ", pStick " << c.pStick << ", pPeak " << c.pPeak << ", dtLoad " << c.dtLoad
        << ")";
}

const FrictionCurve kForward{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
const FrictionCurve kSideways{0.2f, 1.0f, 0.5f, 0.75f, 1.2f};
// Its extremum is at zero slip, which leads to the branch without a rising part.
const FrictionCurve kFlatStart{0.0f, 0.9f, 0.6f, 0.4f, 1.0f};
// The value still climbs after the extremum, so the peak is on the tail.
const FrictionCurve kRising{0.3f, 0.6f, 1.0f, 1.1f, 0.8f};
const FrictionCurve kNegativeTail{0.3f, 1.0f, 0.6f, -0.4f, 1.0f};  // clamps: false position

TEST(TyreImpulseBits, SameAnswerAsThePlainWalkOnTheSolverProblems) {
    struct Named {
        const char* what;
        Case c;
    };
    const Named cases[] = {
        {"held, sliding fast", held(20.0f, 1e-3f, 70.0f, kForward, false)},
        {"held, sliding backwards", held(-6.0f, 2e-3f, 40.0f, kForward, false)},
        {"held, creeping under the floor", held(0.004f, 1e-3f, 70.0f, kForward, false)},
        {"held, creeping, sticks", held(0.05f, 0.01f, 70.0f, kForward, true)},
        {"held, just past the floor", held(0.0105f, 0.01f, 3.0f, kForward, false)},
        {"held, standing", held(0.0f, 1e-3f, 70.0f, kForward, false)},
        {"held, negative zero", held(-0.0f, 1e-3f, 70.0f, kForward, false)},
        {"held, no grip", held(5.0f, 1e-3f, 0.0f, kForward, false)},
        {"free, spinning up at speed", freeWheel(30.0f, 33.0f, 1e-3f, 0.1f, 70.0f, kForward, 0)},
        {"free, wheelspin from rest", freeWheel(0.0f, 2.0f, 1e-3f, 0.1f, 70.0f, kForward, false)},
        {"free, braking turning wheel", freeWheel(25.0f, 20.0f, 1e-3f, 0.1f, 70.0f, kForward, 0)},
        {"free, reversing", freeWheel(-4.0f, -6.0f, 2e-3f, 0.12f, 50.0f, kForward, false)},
        {"free, spinning against the motion",
         freeWheel(3.0f, -2.0f, 0.05f, 0.3f, 3.0f, kForward, false)},
        {"free, rolling freely", freeWheel(15.0f, 15.0f, 1e-3f, 0.1f, 70.0f, kForward, false)},
        {"free, both lines cross zero", freeWheel(-0.2f, 0.8f, 0.2f, 0.1f, 3.0f, kForward, 0)},
        {"free, low load on the tail", freeWheel(10.0f, 15.0f, 1e-3f, 0.1f, 1.0f, kForward, 0)},
        {"free, flat-start curve", freeWheel(5.0f, 3.0f, 0.01f, 0.05f, 50.0f, kFlatStart, 0)},
        {"free, rising curve", freeWheel(12.0f, 16.0f, 1e-3f, 0.1f, 60.0f, kRising, false)},
        {"free, negative tail", freeWheel(10.0f, 20.0f, 1e-3f, 0.1f, 5.0f, kNegativeTail, 0)},
        {"free, creeping, sticks", freeWheel(0.02f, 0.05f, 1e-3f, 0.1f, 70.0f, kForward, true)},
        {"lateral, sliding at speed", lateral(4.0f, 30.0f, 1e-3f, 70.0f, kSideways, false)},
        {"lateral, walking pace", lateral(0.5f, 1.2f, 2e-3f, 70.0f, kSideways, false)},
        {"lateral, standing", lateral(0.3f, 0.0f, 2e-3f, 70.0f, kSideways, false)},
        {"lateral, sticks", lateral(0.05f, 0.05f, 2e-3f, 70.0f, kSideways, true)},
        {"lateral, negative tail", lateral(3.0f, 4.0f, 2e-3f, 2.0f, kNegativeTail, false)},
    };
    // A failed ASSERT leaves only the helper, so the loop goes on and every differing case is
    // reported by name.
    for (const Named& n : cases) expectSameBits(n.c, n.what);
}

// Seeded sweep: speeds from creep to racing, signs both ways, loads from nothing to heavy, every
// curve above, exact zeros and values at the slip floor mixed in.
TEST(TyreImpulseBits, SameAnswerAsThePlainWalkOnASeededSweep) {
    // The fixed seed makes a failure repeat from run to run. The standard leaves the
    // distributions' algorithms to the library, so another library may draw other cases.
    std::mt19937 rng(20261224u);
    const FrictionCurve* curves[] = {&kForward, &kSideways, &kFlatStart, &kRising, &kNegativeTail};
    // One draw in ten is exactly zero, one exactly at the slip floor with either sign, one
    // creeping and one slow; the other six span the full range up to 60.
    auto speed = [&]() {
        std::uniform_int_distribution<int> pick(0, 9);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        switch (pick(rng)) {
            case 0:
                return 0.0f;
            case 1:
                return WheelSolver::kMinSlipSpeed * (unit(rng) < 0 ? -1.0f : 1.0f);
            case 2:
                return 0.2f * unit(rng);
            case 3:
                return 3.0f * unit(rng);
            default:
                return 60.0f * unit(rng);
        }
    };
    std::uniform_real_distribution<float> logk(-4.0f, 0.0f), loadPick(0.0f, 100.0f);
    // curvePick's upper bound has to match the last index of curves.
    std::uniform_int_distribution<int> kind(0, 2), curvePick(0, 4), coin(0, 1);
    for (int i = 0; i < 200000; ++i) {
        const FrictionCurve& c = *curves[curvePick(rng)];
        const float kf = std::pow(10.0f, logk(rng));
        // Half the loads are scaled down to between 0 and 2, so that light loads, where the slip
        // stays far out on the curve, are not rare.
        const float dtLoad = coin(rng) ? loadPick(rng) : 0.02f * loadPick(rng);
        // True for about one case in four, since that path can return before any of the walk is
        // done.
        const bool stick = coin(rng) && coin(rng);
        Case k;
        switch (kind(rng)) {
            case 0:
                k = held(speed(), kf, dtLoad, c, stick);
                break;
            case 1:
                k = freeWheel(speed(), speed(), kf, std::pow(10.0f, logk(rng)), dtLoad, c, stick);
                break;
            default:
                k = lateral(speed(), speed(), kf, dtLoad, c, stick);
                break;
        }
        expectSameBits(k, "sweep");
        // Stops at the first mismatch instead of reporting up to 200,000 of them.
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace ts::phys
