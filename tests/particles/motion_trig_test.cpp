// The motion's polynomial cosine and sine against the library's over the
// whole range it takes, and the test that decides when a float from it can
// stand for the library's.
#include "runner/particles/motion_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Angles spread evenly over the range and densely near the quadrant
// boundaries, where the reduction changes quadrant.
TEST(MotionTrigTest, SinCosStaysWithinItsBoundOfTheLibrary) {
  uint64_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return double(seed >> 11) * 0x1p-53;
  };
  double worst = 0.0;
  const auto check = [&](double angle) {
    double c = 0.0;
    double s = 0.0;
    ASSERT_TRUE(MotionTrig_SinCos(angle, &c, &s)) << angle;
    worst = std::fmax(worst, std::fabs(c - std::cos(angle)));
    worst = std::fmax(worst, std::fabs(s - std::sin(angle)));
  };
  for (int32_t k = 0; k < 300000; ++k) {
    check((next() - 0.5) * 2.0 * kMotionTrigRange);
    check((next() - 0.5) * 40.0);
  }
  for (int32_t q = -4000; q <= 4000; ++q) {
    const double edge = q * (3.14159265358979323846 / 4.0);
    for (double offset : {-1e-9, -1e-15, 0.0, 1e-15, 1e-9}) check(edge + offset);
  }
  for (double angle : {0.0, -0.0, kMotionTrigRange, -kMotionTrigRange}) check(angle);
  // The polynomial is as close as the library itself: the bound's margin
  // is wide.
  EXPECT_LT(worst, kMotionTrigError / 64.0);
}

TEST(MotionTrigTest, SinCosLeavesOutOfRangeAndNonNumbersToTheLibrary) {
  double c = 7.0;
  double s = 7.0;
  for (double angle : {std::nextafter(kMotionTrigRange, 1e300), -1e6, 1e300,
                       std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(MotionTrig_SinCos(angle, &c, &s)) << angle;
  }
  EXPECT_EQ(c, 7.0);
  EXPECT_EQ(s, 7.0);
}

// The update's cosine and sine pairs may be taken in one library call or
// two, as the compiler likes: both give the same bits.
TEST(MotionTrigTest, TheLibrarysSinCosEqualsItsSinAndCos) {
  for (int32_t k = -200000; k <= 200000; ++k) {
    const double angle = k * 0.0174532925199432957 * 0.37;
    double s = 0.0;
    double c = 0.0;
    ::sincos(angle, &s, &c);
    ASSERT_EQ(s, std::sin(angle)) << angle;
    ASSERT_EQ(c, std::cos(angle)) << angle;
  }
}

TEST(MotionTrigTest, OneFloatOnlyWhenTheWholeSpreadRoundsAlike) {
  const struct {
    double value, error;
    bool one;
  } rows[] = {
      {100.25, 1e-12, true},
      {1.0, 0.0, true},
      // Halfway between the floats 1 and 1 + 2^-23: either may be meant.
      {1.0 + 0x1p-24, 1e-12, false},
      {1.0 + 0x1p-24 + 1e-9, 1e-12, true},
      {-3.5, 1e-3, false},
      {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
      {std::numeric_limits<double>::infinity(), 0.0, false},
      {1e39, 0.0, false},
  };
  for (const auto& row : rows) {
    float out = -1.0f;
    EXPECT_EQ(MotionTrig_OneFloat(row.value, row.error, &out), row.one) << row.value;
    if (row.one) {
      EXPECT_EQ(out, float(row.value)) << row.value;
    }
  }
}

}  // namespace
