// FSRS-6's formulas over the default weights (see Fsrs.h for each formula).
#include "review/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace Fsrs {

namespace {

// Computes how a memory state changes with a rating and how many days may pass before the next
// review. first() builds the state of a new item; next() chooses the same-day, recall or lapse
// formula for stability and updates difficulty in each case. intervalDays() then turns stability
// into days by inverting retrievability().
const std::array<double, 21>& w = kWeights;

double decay() {
    return -w[20];
}

double factor() {
    // About 0.98 with w20 = 0.1542.
    return std::pow(0.9, 1.0 / decay()) - 1.0;
}

int grade(Rating g) {
    return static_cast<int>(g);
}

double clampStability(double s) {
    return std::clamp(s, kMinStability, double(kMaxInterval));
}

}  // namespace

double retrievability(double elapsedDays, double stability) {
    // The floor keeps a zero stability, as in a default State, from dividing by zero.
    const double s = std::max(stability, kMinStability);
    return std::pow(1.0 + factor() * std::max(elapsedDays, 0.0) / s, decay());
}

double initialStability(Rating g) {
    return std::max(w[grade(g) - 1], kMinStability);
}

double initialDifficulty(Rating g, bool clamp) {
    const double d = w[4] - std::exp(w[5] * (grade(g) - 1)) + 1.0;
    return clamp ? std::clamp(d, 1.0, 10.0) : d;
}

double nextDifficulty(double d, Rating g) {
    const double delta = -w[6] * (grade(g) - 3);
    const double damped = d + delta * (10.0 - d) / 9.0;
    // D = 5 rated Again: the damped step gives about 8.35, and the slight pull towards Easy makes
    // it 8.34.
    const double reverted = w[7] * initialDifficulty(Rating::Easy, false) + (1.0 - w[7]) * damped;
    return std::clamp(reverted, 1.0, 10.0);
}

double recallStability(double d, double s, double r, Rating g) {
    const double hard = g == Rating::Hard ? w[15] : 1.0;
    const double easy = g == Rating::Easy ? w[16] : 1.0;
    // At r = 1 the bracket with w10 is zero and stability stays as it was; the lower r, the larger
    // the gain.
    return clampStability(s * (1.0 + std::exp(w[8]) * (11.0 - d) * std::pow(s, -w[9]) *
                                         (std::exp(w[10] * (1.0 - r)) - 1.0) * hard * easy));
}

double forgetStability(double d, double s, double r) {
    const double longTerm = w[11] * std::pow(d, -w[12]) * (std::pow(s + 1.0, w[13]) - 1.0) *
                            std::exp(w[14] * (1.0 - r));
    const double shortTerm = s / std::exp(w[17] * w[18]);
    // The second term caps the result at about s / 1.05, so a lapse does not raise stability above
    // the floor.
    return clampStability(std::min(longTerm, shortTerm));
}

double shortTermStability(double s, Rating g) {
    double increase = std::exp(w[17] * (grade(g) - 3 + w[18])) * std::pow(s, -w[19]);
    // For s = 10 and Good the formula gives about 0.90, which is lifted to 1.
    if (g == Rating::Good || g == Rating::Easy) increase = std::max(increase, 1.0);
    return clampStability(s * increase);
}

State first(Rating g) {
    return {initialStability(g), initialDifficulty(g)};
}

State next(const State& s, int elapsedDays, Rating g) {
    State out;
    if (elapsedDays < 1) {
        out.stability = shortTermStability(s.stability, g);
    } else {
        const double r = retrievability(elapsedDays, s.stability);
        out.stability = g == Rating::Again ? forgetStability(s.difficulty, s.stability, r)
                                           : recallStability(s.difficulty, s.stability, r, g);
    }
    out.difficulty = nextDifficulty(s.difficulty, g);
    return out;
}

int intervalDays(double stability, double retention) {
    const double s = std::max(stability, kMinStability);
    // At a retention of 0.9 the bracket equals factor(), so the interval is the stability itself:
    // 2.3065 gives 2 days, and 0.212 rounds to 0 and is raised to 1.
    const double days = s / factor() * (std::pow(retention, 1.0 / decay()) - 1.0);
    return std::clamp(int(std::lround(days)), 1, kMaxInterval);
}

}  // namespace Fsrs
