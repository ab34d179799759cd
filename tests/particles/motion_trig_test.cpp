// The motion's polynomial cosine, sine and atan2 against the library's
// over the whole range they take, and the test that decides when a float from it can
// stand for the library's.
#include "runner/particles/motion_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Repeatable doubles in [0, 1) from a linear congruential sequence.
struct Uniform {
  uint64_t seed;
  double operator()() {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return double(seed >> 11) * 0x1p-53;
  }
};

// Angles spread evenly over the range and densely near the quadrant
// boundaries, where the reduction changes quadrant.
TEST(MotionTrigTest, SinCosStaysWithinItsBoundOfTheLibrary) {
  Uniform next{12345ull};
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

// The block form gives each lane what the single form gives it, to the
// bit, and writes nothing for a lane out of range, whatever its
// neighbours hold.
TEST(MotionTrigTest, SinCosBlockEqualsSinCosLaneByLane) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Uniform next{4242ull};
  const double odd[] = {0.0, -0.0, kMotionTrigRange, -kMotionTrigRange,
                        std::nextafter(kMotionTrigRange, 1e300), nan, inf, -1e6,
                        3.14159265358979323846 / 4.0, -3.14159265358979323846 / 2.0};
  for (int32_t round = 0; round < 20000; ++round) {
    double angle[8];
    for (double& a : angle) {
      const double pick = next();
      a = pick < 0.1 ? odd[int32_t(next() * 10.0)]
          : pick < 0.5 ? (next() - 0.5) * 40.0
                       : (next() - 0.5) * 2.0 * kMotionTrigRange;
    }
    double c[8];
    double s[8];
    bool ok[8];
    for (int32_t i = 0; i < 8; ++i) c[i] = s[i] = 7.0;
    MotionTrig_SinCosBlock(angle, c, s, ok);
    for (int32_t i = 0; i < 8; ++i) {
      double c1 = 7.0;
      double s1 = 7.0;
      ASSERT_EQ(ok[i], MotionTrig_SinCos(angle[i], &c1, &s1)) << angle[i];
      uint64_t bits[4];
      std::memcpy(&bits[0], &c[i], 8);
      std::memcpy(&bits[1], &c1, 8);
      std::memcpy(&bits[2], &s[i], 8);
      std::memcpy(&bits[3], &s1, 8);
      ASSERT_EQ(bits[0], bits[1]) << angle[i];
      ASSERT_EQ(bits[2], bits[3]) << angle[i];
    }
  }
}

// Vectors in every direction and of many lengths, densely near the axes,
// the diagonals and the eighths where the reduction changes its table entry.
TEST(MotionTrigTest, Atan2StaysWithinItsBoundOfTheLibrary) {
  Uniform next{777ull};
  double worst = 0.0;
  const auto check = [&](double y, double x) {
    double a = 0.0;
    ASSERT_TRUE(MotionTrig_Atan2(y, x, &a)) << y << " " << x;
    worst = std::fmax(worst, std::fabs(a - std::atan2(y, x)));
  };
  for (int32_t k = 0; k < 300000; ++k) {
    const double length = std::ldexp(1.0, int32_t(next() * 80.0) - 40);
    check((next() - 0.5) * length, (next() - 0.5) * length);
  }
  for (int32_t j = 0; j <= 8; ++j) {
    for (double offset : {-1e-9, -1e-16, 0.0, 1e-16, 1e-9}) {
      const double t = std::fmin(1.0, std::fmax(0.0, j / 8.0 + 1.0 / 16.0 + offset));
      for (double sx : {1.0, -1.0}) {
        for (double sy : {1.0, -1.0}) {
          check(sy * t * 3.0, sx * 3.0);
          check(sy * 3.0, sx * t * 3.0);
        }
      }
    }
  }
  for (double y : {0.0, -0.0, 2.0, -2.0}) {
    for (double x : {0.0, -0.0, 5.0, -5.0}) {
      if (y != 0.0 || x != 0.0) check(y, x);
    }
  }
  EXPECT_LT(worst, kMotionAtanError / 64.0);
  // The signs of zeros go as the library's: +-pi behind, +-0 ahead.
  double a = 0.0;
  ASSERT_TRUE(MotionTrig_Atan2(-0.0, -1.0, &a));
  EXPECT_EQ(a, std::atan2(-0.0, -1.0));
  ASSERT_TRUE(MotionTrig_Atan2(-0.0, 1.0, &a));
  EXPECT_TRUE(std::signbit(a));
}

TEST(MotionTrigTest, Atan2BlockEqualsAtan2LaneByLane) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Uniform next{99ull};
  const double odd[] = {0.0, -0.0, 1.0, -1.0, 1e300, 2e300, nan, inf, -inf, 0x1p-1000};
  for (int32_t round = 0; round < 20000; ++round) {
    double y[8];
    double x[8];
    for (int32_t i = 0; i < 8; ++i) {
      const double length = std::ldexp(1.0, int32_t(next() * 80.0) - 40);
      y[i] = next() < 0.1 ? odd[int32_t(next() * 10.0)] : (next() - 0.5) * length;
      x[i] = next() < 0.1 ? odd[int32_t(next() * 10.0)] : (next() - 0.5) * length;
    }
    double angle[8];
    bool ok[8];
    for (double& a : angle) a = 7.0;
    MotionTrig_Atan2Block(y, x, angle, ok);
    for (int32_t i = 0; i < 8; ++i) {
      double one = 7.0;
      ASSERT_EQ(ok[i], MotionTrig_Atan2(y[i], x[i], &one)) << y[i] << " " << x[i];
      uint64_t bits[2];
      std::memcpy(&bits[0], &angle[i], 8);
      std::memcpy(&bits[1], &one, 8);
      ASSERT_EQ(bits[0], bits[1]) << y[i] << " " << x[i];
    }
  }
}

TEST(MotionTrigTest, Atan2LeavesZeroAndNonNumbersToTheLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double y, x;
  } rows[] = {{0.0, 0.0}, {-0.0, -0.0}, {inf, 1.0}, {1.0, -inf}, {nan, 1.0}, {1.0, nan}};
  for (const auto& row : rows) {
    double a = 7.0;
    EXPECT_FALSE(MotionTrig_Atan2(row.y, row.x, &a)) << row.y << " " << row.x;
    EXPECT_EQ(a, 7.0);
  }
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
