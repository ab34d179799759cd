// Cosine, sine and atan2 for the particle motion by short polynomials,
// cheaper than the library's, and the test that lets a float worked out
// from them stand for the library's: every value within the error bound
// must round to the same float. The motion stores only floats, so where
// the test passes they are the library's to the bit; where it fails (a
// value within the bound of a float's rounding edge, or an angle out of
// range) the caller asks the library.
#pragma once

#include <cmath>
#include <cstdint>

// Bound on |polynomial - library| for either value over the range below:
// the polynomial is within 2^-52 of the true value and the library within
// an ulp (2^-52); the bound leaves a wide margin over both.
constexpr double kMotionTrigError = 0x1p-44;
// Larger angles (radians) go to the library: the reduction below keeps its
// accuracy only while k * pi/2 is exact in the first part of pi/2.
constexpr double kMotionTrigRange = 65536.0;

// The reduction and polynomials of MotionTrig_SinCos: k, the number of
// quarter turns taken off, and the cosine and sine of what remains. Pure
// arithmetic without a branch, so a loop of it over a block works on
// pairs of angles at once; any angle gives some values, which mean
// something only for an angle in range.
[[gnu::always_inline]] inline void MotionTrig_SinCosReduced(double angle, double* k_out,
                                                            double* cos_r, double* sin_r) {
  constexpr double kTwoOverPi = 0.63661977236758134308;
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: rounds to a whole number
  // pi/2 in two parts: the first has 33 bits, so k times it is exact.
  constexpr double kHalfPi1 = 1.57079632673412561417e+00;
  constexpr double kHalfPi2 = 6.07710050650619224932e-11;
  const double k = (angle * kTwoOverPi + kRound) - kRound;
  const double r = (angle - k * kHalfPi1) - k * kHalfPi2;  // |r| <= pi/4 + tiny
  // Taylor series to r^17 and r^16 (the remainders lie below 1e-17 for
  // |r| <= pi/4), summed in pairs so that the steps do not wait on each
  // other.
  const double z = r * r;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const double sp =
      (-1.0 / 6.0 + z * (1.0 / 120.0)) + z2 * (-1.0 / 5040.0 + z * (1.0 / 362880.0)) +
      z4 * ((-1.0 / 39916800.0 + z * (1.0 / 6227020800.0)) +
            z2 * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)));
  const double cp =
      (-0.5 + z * (1.0 / 24.0)) + z2 * (-1.0 / 720.0 + z * (1.0 / 40320.0)) +
      z4 * ((-1.0 / 3628800.0 + z * (1.0 / 479001600.0)) +
            z2 * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0)));
  *k_out = k;
  *sin_r = r + r * z * sp;
  *cos_r = 1.0 + z * cp;
}

// The cosine and sine of an angle in range from its reduction: the
// quadrant swaps and negates them; by table, since a branch on it would
// be mispredicted half the time.
[[gnu::always_inline]] inline void MotionTrig_SinCosQuadrant(double k, double cos_r,
                                                             double sin_r, double* c,
                                                             double* s) {
  static constexpr double kCosSign[4] = {1.0, -1.0, -1.0, 1.0};
  static constexpr double kSinSign[4] = {1.0, 1.0, -1.0, -1.0};
  const double pair[2] = {cos_r, sin_r};
  const int32_t quadrant = int32_t(int64_t(k) & 3);
  *c = pair[quadrant & 1] * kCosSign[quadrant];
  *s = pair[(quadrant & 1) ^ 1] * kSinSign[quadrant];
}

// Cosine and sine of `angle` within kMotionTrigError; false (nothing
// written) for an angle out of range or not a number.
inline bool MotionTrig_SinCos(double angle, double* c, double* s) {
  if (!(std::fabs(angle) <= kMotionTrigRange)) return false;
  double k = 0.0;
  double cos_r = 0.0;
  double sin_r = 0.0;
  MotionTrig_SinCosReduced(angle, &k, &cos_r, &sin_r);
  MotionTrig_SinCosQuadrant(k, cos_r, sin_r, c, s);
  return true;
}

// MotionTrig_SinCos over a block of angles, the same values to the bit:
// the polynomials in a loop of their own that the compiler runs on pairs
// of angles, the quadrants after. ok[i] tells whether c[i] and s[i] were
// written.
template <int32_t kCount>
[[gnu::always_inline]] inline void MotionTrig_SinCosBlock(const double (&angle)[kCount],
                                                          double (&c)[kCount],
                                                          double (&s)[kCount],
                                                          bool (&ok)[kCount]) {
  double k[kCount];
  double cos_r[kCount];
  double sin_r[kCount];
  for (int32_t i = 0; i < kCount; ++i) {
    MotionTrig_SinCosReduced(angle[i], &k[i], &cos_r[i], &sin_r[i]);
  }
  for (int32_t i = 0; i < kCount; ++i) {
    ok[i] = std::fabs(angle[i]) <= kMotionTrigRange;
    if (ok[i]) MotionTrig_SinCosQuadrant(k[i], cos_r[i], sin_r[i], &c[i], &s[i]);
  }
}

// Bound on |MotionTrig_Atan2 - the library's atan2|: each is within a few
// 2^-53 of the true angle.
constexpr double kMotionAtanError = 0x1p-44;

// Whether MotionTrig_Atan2 takes the vector (x, y): not both 0, both
// finite numbers.
[[gnu::always_inline]] inline bool MotionTrig_Atan2Takes(double y, double x) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const bool steep = ay > ax;
  const double big = steep ? ay : ax;
  const double small = steep ? ax : ay;
  return big > 0.0 && big <= 1e300 && small <= big;
}

// The smaller over the larger of |x| and |y|.
[[gnu::always_inline]] inline double MotionTrig_Atan2Ratio(double y, double x) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const bool steep = ay > ax;
  return (steep ? ax : ay) / (steep ? ay : ax);
}

// atan(t) - atan(j / 8) for the ratio t and its nearest eighth j: the
// quotient's Taylor series. Pure arithmetic without a branch, as
// MotionTrig_SinCosReduced.
[[gnu::always_inline]] inline double MotionTrig_Atan2Tail(double t, int32_t j) {
  const double c = j * 0.125;
  const double u = (t - c) / (1.0 + t * c);
  const double z = u * u;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const double tail = (-1.0 / 3.0 + z * (1.0 / 5.0)) + z2 * (-1.0 / 7.0 + z * (1.0 / 9.0)) +
                      z4 * (-1.0 / 11.0);
  return u + u * z * tail;
}

// The angle of (x, y) from its eighth j and tail.
[[gnu::always_inline]] inline double MotionTrig_Atan2Fold(double y, double x, int32_t j,
                                                          double tail) {
  // atan(j / 8), j = 0..8, to the nearest double.
  static constexpr double kAtanEighths[9] = {
      0.0,
      0.12435499454676144,
      0.24497866312686414,
      0.35877067027057222,
      0.46364760900080612,
      0.55859931534356244,
      0.64350110879328439,
      0.71882999962162451,
      0.78539816339744831,
  };
  const double a = kAtanEighths[j] + tail;
  // Folded back to the vector's octant by table, not by branches that
  // random directions would mispredict: pi/2 - a when steep, pi - that
  // behind, negated below the axis (-0 included).
  static constexpr double kStart[2] = {0.0, 1.57079632679489661923};
  static constexpr double kTurn[2] = {0.0, 3.14159265358979323846};
  static constexpr double kSign[2] = {1.0, -1.0};
  const bool steep = std::fabs(y) > std::fabs(x);
  const double octant = kStart[steep] + kSign[steep] * a;
  const double half = kTurn[x < 0.0] + kSign[x < 0.0] * octant;
  return kSign[std::signbit(y)] * half;
}

// atan2(y, x) within kMotionAtanError; false (nothing written) when both
// are 0 or either is no finite number. The smaller over the larger of |x|
// and |y| is t in [0, 1]; atan t = atan c + atan((t - c) / (1 + t c)) with
// c the nearest eighth leaves a quotient within 1/16, whose Taylor series
// to the 11th power is within 2^-55.
inline bool MotionTrig_Atan2(double y, double x, double* angle) {
  if (!MotionTrig_Atan2Takes(y, x)) return false;
  const double t = MotionTrig_Atan2Ratio(y, x);
  const int32_t j = int32_t(t * 8.0 + 0.5);
  *angle = MotionTrig_Atan2Fold(y, x, j, MotionTrig_Atan2Tail(t, j));
  return true;
}

// MotionTrig_Atan2 over a block of vectors, the same values to the bit:
// the ratios and the tails (each with its division) in loops of their own
// that the compiler runs on pairs. ok[i] tells whether angle[i] was
// written.
template <int32_t kCount>
[[gnu::always_inline]] inline void MotionTrig_Atan2Block(const double (&y)[kCount],
                                                         const double (&x)[kCount],
                                                         double (&angle)[kCount],
                                                         bool (&ok)[kCount]) {
  double t[kCount];
  for (int32_t i = 0; i < kCount; ++i) t[i] = MotionTrig_Atan2Ratio(y[i], x[i]);
  int32_t j[kCount];
  for (int32_t i = 0; i < kCount; ++i) {
    ok[i] = MotionTrig_Atan2Takes(y[i], x[i]);
    j[i] = ok[i] ? int32_t(t[i] * 8.0 + 0.5) : 0;
  }
  double tail[kCount];
  for (int32_t i = 0; i < kCount; ++i) tail[i] = MotionTrig_Atan2Tail(t[i], j[i]);
  for (int32_t i = 0; i < kCount; ++i) {
    if (ok[i]) angle[i] = MotionTrig_Atan2Fold(y[i], x[i], j[i], tail[i]);
  }
}

// float(v) for every v within `error` of `value`, when they all round to
// one float (error includes the rounding of value +- error); false when
// they do not, or for a value that is no finite number within float range.
inline bool MotionTrig_OneFloat(double value, double error, float* out) {
  if (!(std::fabs(value) < 1e38 && error < 1e37)) return false;
  const float low = float(value - error);
  if (low != float(value + error)) return false;
  *out = low;
  return true;
}
