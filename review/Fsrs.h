// The memory model of the spaced review: FSRS-6 with its published default weights, as pure
// functions of a memory state (stability in days, difficulty 1–10) and a rating.
#pragma once

#include <array>

namespace Fsrs {

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct State {
    double stability = 0;
    double difficulty = 0;
};

// w0 … w20, the defaults FSRS-6 was published with.
inline constexpr std::array<double, 21> kWeights = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
inline constexpr double kRetention = 0.9;
inline constexpr double kMinStability = 0.001;
inline constexpr int kMaxInterval = 36500;

// R(t, S) = (1 + F·t/S)^−w20, with F = 0.9^(−1/w20) − 1, so that R(S, S) = 0.9.
double retrievability(double elapsedDays, double stability);

// S0(G) = w(G−1); D0(G) = w4 − e^(w5·(G−1)) + 1, clamped to 1–10 when asked.
double initialStability(Rating g);
double initialDifficulty(Rating g, bool clamp = true);

// ΔD = −w6·(G−3); D′ = D + ΔD·(10 − D)/9; then the mean reversion
// D″ = w7·D0(Easy) + (1 − w7)·D′ (D0 unclamped), clamped to 1–10.
double nextDifficulty(double d, Rating g);

// After a recall (Hard, Good, Easy) at retrievability R:
// S′ = S·(1 + e^w8·(11 − D)·S^−w9·(e^(w10·(1−R)) − 1)·(w15 if Hard)·(w16 if Easy)).
double recallStability(double d, double s, double r, Rating g);
// After a lapse: min(w11·D^−w12·((S+1)^w13 − 1)·e^(w14·(1−R)), S / e^(w17·w18)).
double forgetStability(double d, double s, double r);
// A second review on the same day: S′ = S·e^(w17·(G − 3 + w18))·S^−w19, never below S for
// Good and Easy.
double shortTermStability(double s, Rating g);

// The state after the first rating of a new item.
State first(Rating g);
// The state after a rating `elapsedDays` whole days after the last one (0: the same day).
State next(const State& s, int elapsedDays, Rating g);

// Days until R falls to the retention: I = S/F·(r^(−1/w20) − 1), rounded, 1 … kMaxInterval.
int intervalDays(double stability, double retention = kRetention);

}  // namespace Fsrs
