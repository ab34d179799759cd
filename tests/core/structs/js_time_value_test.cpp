/*
 * Checks the date arithmetic of the time-value helpers against two references. std::chrono's
 * calendar covers every day from 1600 to 2400. CivilFromDays, a 64-bit days-to-date conversion,
 * covers sampled days out to the 8.64e15 ms limit. ExpectDay compares year, month and date at
 * three times of each day and, on 1 January, the start time and length of the year. Further tests
 * cover clipping, non-finite input and carrying in MakeDay and MakeTime.
 */
#include "runner/core/structs/js_time_value.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kDay = JS_MS_PER_DAY;

struct Civil {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// The proleptic Gregorian date of a day number in 64 bits, for years past
// the range of std::chrono::year.
Civil CivilFromDays(int64_t z) {
  // Shifting by 719468 moves day 0 to 1 March of year 0, so each computed year ends with February
  // and its leap day. An era is 400 years of 146097 days, and the adjusted division floors
  // negative days. Example: z = 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence day
  // 1, month 1 and year 369 + 1600 + 1 = 1970.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  // Months count from March: mp 0 to 9 are March to December, while 10 and 11 are January and
  // February of the next calendar year, hence the +1 to the year at return.
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

void ExpectDay(int64_t days, const Civil& c) {
  // Midnight, the last millisecond of the day and a time between.
  for (double ms : {0.0, kDay - 1, 45296789.0}) {
    const double t = double(days) * kDay + ms;
    ASSERT_EQ(JS_YearFromTime(t), double(c.year)) << days;
    // JS_MonthFromTime is zero-based while Civil months run 1 to 12.
    ASSERT_EQ(JS_MonthFromTime(t), double(c.month - 1)) << days;
    ASSERT_EQ(JS_DateFromTime(t), double(c.day)) << days;
  }
  // Only on 1 January is days the first day of a year, so only then are the year's start and
  // length checked.
  if (c.month == 1 && c.day == 1) {
    ASSERT_EQ(JS_TimeFromYear(double(c.year)), double(days) * kDay) << c.year;
    ASSERT_EQ(JS_DaysInYear(double(c.year)), IsLeap(c.year) ? 366 : 365) << c.year;
  }
}

TEST(TimeValueTest, EveryDayOfFourCenturiesMatchesTheCivilCalendar) {
  using namespace std::chrono;
  // 800 years span two full 400-year cycles, including 1700, 1800 and 1900, which are not leap
  // years, and 2000, which is.
  const int64_t first = sys_days{year{1600} / January / 1}.time_since_epoch().count();
  const int64_t last = sys_days{year{2400} / December / 31}.time_since_epoch().count();
  for (int64_t d = first; d <= last; ++d) {
    const year_month_day ymd{sys_days{days{d}}};
    ExpectDay(d, {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))});
  }
}

TEST(TimeValueTest, SampledDaysOutToTheTimeLimit) {
  // 8.64e15 ms is 100,000,000 days: about 273,790 years either way.
  const int64_t limit = 100000000;
  // Steps of 9973 days sample the whole range. The list then adds both limits and 36524250 days,
  // which is 100,000 years of 365.2425 days.
  for (int64_t d = -limit; d <= limit; d += 9973) ExpectDay(d, CivilFromDays(d));
  for (int64_t d : {-limit, limit, int64_t(-36524250), int64_t(36524250)}) {
    ExpectDay(d, CivilFromDays(d));
  }
}

TEST(TimeValueTest, EdgeCases) {
  EXPECT_EQ(JS_TimeFromYear(1970), 0);
  EXPECT_EQ(JS_TimeFromYear(1971), 365 * kDay);
  // Seven leap days, 1972 to 1996, lie between 1970 and 2000.
  EXPECT_EQ(JS_TimeFromYear(2000), (30 * 365 + 7) * kDay);
  EXPECT_EQ(JS_TimeFromYear(1969), -365 * kDay);
  // A fractional year is cut down to 1971.
  EXPECT_EQ(JS_TimeFromYear(1971.9), 365 * kDay);
  EXPECT_EQ(JS_YearFromTime(0), 1970);
  EXPECT_EQ(JS_YearFromTime(JS_TimeFromYear(1971) - 1), 1970);
  EXPECT_EQ(JS_YearFromTime(JS_TimeFromYear(1971)), 1971);
  EXPECT_EQ(JS_YearFromTime(-1), 1969);
  EXPECT_EQ(JS_DaysInYear(1900), 365);
  EXPECT_EQ(JS_DaysInYear(2000), 366);
  EXPECT_EQ(JS_DaysInYear(2004), 366);
  EXPECT_EQ(JS_DateFromTime(JS_MakeDate(JS_MakeDay(2000, 2, 1), 0)), 1);
  EXPECT_EQ(JS_DateFromTime(JS_MakeDate(JS_MakeDay(2001, 1, 28), 0)), 28);
  EXPECT_EQ(JS_TimeClip(8.64e15), 8.64e15);
  EXPECT_TRUE(std::isnan(JS_TimeClip(8.64e15 + 1)));
  // Here -1.5 clips to -2.
  EXPECT_EQ(JS_TimeClip(-1.5), -2);
  EXPECT_TRUE(std::isnan(JS_TimeClip(HUGE_VAL)));
  // Times that are not finite end at once.
  EXPECT_TRUE(std::isnan(JS_YearFromTime(NAN)));
  EXPECT_TRUE(std::isnan(JS_YearFromTime(HUGE_VAL)));
  EXPECT_TRUE(std::isnan(JS_YearFromTime(-HUGE_VAL)));
  // A finite but huge time still gives a finite year.
  EXPECT_TRUE(std::isfinite(JS_YearFromTime(1e300)));
}

TEST(TimeValueTest, MakeDayCarriesMonthsIntoYears) {
  EXPECT_EQ(JS_MakeDay(2021, 12, 1), JS_MakeDay(2022, 0, 1));
  EXPECT_EQ(JS_MakeDay(2021, -1, 1), JS_MakeDay(2020, 11, 1));
  // 2020 is a leap year, so day 30 of February is 1 March.
  EXPECT_EQ(JS_MakeDay(2020, 1, 30), JS_MakeDay(2020, 2, 1));
  // Fractions are dropped per field: 1.9 hours counts as 1 and 4.5 ms as 4.
  EXPECT_EQ(JS_MakeTime(1.9, 2, 3, 4.5), 3600000 + 120000 + 3000 + 4);
  EXPECT_TRUE(std::isnan(JS_MakeDay(NAN, 0, 1)));
  EXPECT_TRUE(std::isnan(JS_MakeTime(0, HUGE_VAL, 0, 0)));
  EXPECT_TRUE(std::isnan(JS_MakeDate(1, NAN)));
}

}  // namespace
