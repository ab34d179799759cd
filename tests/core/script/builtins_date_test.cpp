/*
 * Checks the script date builtins and the date_time helpers behind them. A date value counts days,
 * and each test builds values with date_create_datetime, then reads them back through the getters,
 * steps, spans, comparisons and text builtins. TZ is set with a scoped environment variable, and
 * date_set_timezone chooses whether values are split in UTC or in local time. Each test starts
 * from a fresh function table with only the date builtins registered. Teardown restores local time
 * and calls tzset, so no zone choice leaks into the next test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "runner/core/script/builtins_misc.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/date_time.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;
using test_support::String;

// A zone five hours east of UTC without daylight saving, in the POSIX
// form, so the test needs no zone database.
constexpr const char* kEastZone = "XYZ-5";

class DateBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing before registering gives each test one fresh set of date builtins.
    Code_Function_Free();
    Function_Date_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    // Restores the default that TimezoneSetting expects (timezone 0), then tzset rereads TZ after
    // the scoped variable is gone.
    DateUseLocalTime = true;
    tzset();
  }

  // Any nonzero argument selects UTC and zero selects local time, as TimezoneSetting shows.
  static void UseUtc() { CallReal("date_set_timezone", {Real(1)}); }
  static void UseLocal() { CallReal("date_set_timezone", {Real(0)}); }

  static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return CallReal("date_create_datetime",
                    {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)});
  }
  static double Get(const char* name, double value) { return CallReal(name, {Real(value)}); }
  // The row result is freed after its text is copied out, so string results do not leak across
  // cases.
  static std::string Text(const char* name, double value) {
    RValue result = CallRow(name, {Real(value)});
    std::string text = test_support::TextOf(result);
    RValue_Free(&result);
    return text;
  }
};

TEST_F(DateBuiltinsTest, ValuesCountDaysSinceTheEpochOfTheCalendarPlusHalfASecond) {
  test_support::ScopedEnv tz("TZ", "UTC0");
  UseUtc();
  double value = Create(1970, 1, 2);
  EXPECT_DOUBLE_EQ(value, (86400.0 + 0.5) / 86400.0 + 25569.0);
  EXPECT_EQ(Get("date_get_day", value), 2);
  EXPECT_EQ(Get("date_get_hour", value), 0);
  EXPECT_EQ(Get("date_get_weekday", value), 5);  // a Friday
  EXPECT_EQ(Date_ToUnixSeconds(value), 86400);
}

TEST_F(DateBuiltinsTest, FieldsOfAValue) {
  test_support::ScopedEnv tz("TZ", "UTC0");
  UseUtc();
  struct Case {
    const char* builtin;
    int y, mo, d, h, mi, s;
    double expected;
  };
  // Week numbers turn from 0 to 1 between 6 and 7 January 2021. Hour, minute and second of year
  // count from midnight on 1 January, so 2 January 00:01 gives 1440 + 1 = 1441. The year 2100 has
  // 365 days because it is a century not divisible by 400.
  const Case cases[] = {
      {"date_get_year", 2021, 3, 4, 5, 6, 7, 2021},
      {"date_get_month", 2021, 3, 4, 5, 6, 7, 3},
      {"date_get_minute", 2021, 3, 4, 5, 6, 7, 6},
      {"date_get_second", 2021, 3, 4, 5, 6, 7, 7},
      {"date_get_day_of_year", 2021, 1, 1, 0, 0, 0, 1},
      {"date_get_day_of_year", 2020, 12, 31, 0, 0, 0, 366},
      {"date_get_hour_of_year", 2021, 1, 1, 5, 30, 0, 5},
      {"date_get_minute_of_year", 2021, 1, 2, 0, 1, 0, 1441},
      {"date_get_second_of_year", 2021, 1, 1, 0, 1, 2, 62},
      {"date_get_week", 2021, 1, 6, 0, 0, 0, 0},
      {"date_get_week", 2021, 1, 7, 0, 0, 0, 1},
      {"date_get_week", 2020, 12, 31, 0, 0, 0, 52},
      {"date_days_in_month", 2020, 2, 10, 0, 0, 0, 29},
      {"date_days_in_month", 2100, 2, 10, 0, 0, 0, 28},
      {"date_days_in_year", 2000, 6, 1, 0, 0, 0, 366},
      {"date_days_in_year", 1900 + 200, 6, 1, 0, 0, 0, 365},
      {"date_leap_year", 2024, 6, 1, 0, 0, 0, 1},
      {"date_leap_year", 2023, 6, 1, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Get(k.builtin, Create(k.y, k.mo, k.d, k.h, k.mi, k.s)), k.expected)
        << k.builtin << " " << k.y << "-" << k.mo << "-" << k.d;
  }
}

TEST_F(DateBuiltinsTest, JoinNormalisesFieldsOutOfRange) {
  test_support::ScopedEnv tz("TZ", "UTC0");
  UseUtc();
  // Month 13 rolls into January of the next year, and day 0 becomes the last day of the month
  // before.
  EXPECT_EQ(Create(2020, 13, 1), Create(2021, 1, 1));
  EXPECT_EQ(Create(2021, 3, 0), Create(2021, 2, 28));
  // Years before 1900 become 1900, which the calendar cannot join.
  EXPECT_EQ(test_support::RaisedMessage([] { Create(1800, 1, 1); }),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(DateBuiltinsTest, ValidDatetimeTable) {
  struct Case {
    int y, mo, d, h, mi, s;
    double valid;
  };
  // Only dates from 1970 on are valid. Hour 24, minute 60, second 60, day 0, 31 April and 29
  // February 2019 are all rejected. No zone is set because validity does not depend on it.
  const Case cases[] = {
      {2020, 2, 29, 23, 59, 59, 1}, {2019, 2, 29, 0, 0, 0, 0}, {1969, 12, 31, 0, 0, 0, 0},
      {2020, 1, 1, -1, 0, 0, 0},    {2020, 1, 1, 24, 0, 0, 0}, {2020, 13, 1, 0, 0, 0, 0},
      {2020, 4, 31, 0, 0, 0, 0},    {2020, 4, 0, 0, 0, 0, 0},  {-5, 1, 1, 0, 0, 0, 0},
      {2020, 1, 1, 0, 60, 0, 0},    {2020, 1, 1, 0, 0, 60, 0}, {1970, 1, 1, 0, 0, 0, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CallReal("date_valid_datetime",
                       {Real(k.y), Real(k.mo), Real(k.d), Real(k.h), Real(k.mi), Real(k.s)}),
              k.valid)
        << k.y << "-" << k.mo << "-" << k.d << " " << k.h << ":" << k.mi << ":" << k.s;
  }
}

TEST_F(DateBuiltinsTest, StepsWorkInUtcWhateverTheZone) {
  test_support::ScopedEnv tz("TZ", kEastZone);
  UseUtc();
  // The expected values are made in UTC before the loop. The loop then checks that the same steps
  // give the same results after switching to local time.
  double january31 = Create(2021, 1, 31, 12);
  double february29 = Create(2020, 2, 29, 12);
  double expected_march3 = Create(2021, 3, 3, 12);
  double expected_march1 = Create(2021, 3, 1, 12);
  for (bool local : {false, true}) {
    if (local) UseLocal();
    // 31 January plus one month is 31 February, which overflows by three days into 3 March 2021.
    // Likewise 29 February 2020 plus one year becomes 1 March 2021.
    EXPECT_EQ(CallReal("date_inc_month", {Real(january31), Real(1)}), expected_march3);
    EXPECT_EQ(CallReal("date_inc_year", {Real(february29), Real(1)}), expected_march1);
  }
  UseUtc();
  struct Case {
    const char* builtin;
    int n;
    double days;
  };
  const Case cases[] = {
      {"date_inc_week", 2, 14},          {"date_inc_day", -3, -3},
      {"date_inc_hour", 36, 1.5},        {"date_inc_minute", 90, 90.0 / 1440},
      {"date_inc_second", 3600, 1.0 / 24},
  };
  for (const Case& k : cases) {
    double moved = CallReal(k.builtin, {Real(january31), Real(k.n)});
    // A tolerance is needed because minute and second steps give fractional days.
    EXPECT_NEAR(moved - january31, k.days, 1e-9) << k.builtin;
  }
  // A value the calendar cannot split gives -1; a join beyond the year 3000
  // gives the value of -1 seconds.
  EXPECT_EQ(CallReal("date_inc_day", {Real(-1e6), Real(1)}), -1);
  EXPECT_EQ(CallReal("date_inc_year", {Real(january31), Real(2000)}), Date_FromUnixSeconds(-1));
  // 2147483647 seconds, about 68 years, still joins to a date before the calendar ends.
  EXPECT_EQ(CallReal("date_inc_second", {Real(january31), Real(2147483647)}),
            Create(2089, 2, 18, 15, 14, 7));
}

TEST_F(DateBuiltinsTest, LocalZoneSplitsAndJoinsByTheZoneRules) {
  test_support::ScopedEnv tz("TZ", kEastZone);
  UseLocal();
  // In a zone five hours east, local midnight is five hours before UTC midnight, which is why the
  // clock seconds below are 5 * 3600 smaller.
  double midnight_local = Create(2020, 1, 1);
  EXPECT_EQ(Get("date_get_hour", midnight_local), 0);
  EXPECT_EQ(Date_ToUnixSeconds(midnight_local), 1577836800 - 5 * 3600);
  UseUtc();
  // Read in UTC, the same value is 19:00 on 31 December 2019.
  EXPECT_EQ(Get("date_get_hour", midnight_local), 19);
  EXPECT_EQ(Get("date_get_day", midnight_local), 31);
  EXPECT_EQ(Get("date_get_year", midnight_local), 2019);
}

TEST_F(DateBuiltinsTest, ValuesTheCalendarCannotSplitGiveTheFailureResults) {
  test_support::ScopedEnv tz("TZ", kEastZone);
  UseLocal();
  // Clock seconds below 0 do not split in local time.
  double before_1970 = 25568.5;
  EXPECT_EQ(Get("date_get_year", before_1970), -1);
  // Each getter has its own failure value: day of year 0, days in month 0, and 365 for days in
  // year. Callers cannot rely on a single sentinel.
  EXPECT_EQ(Get("date_get_day_of_year", before_1970), 0);
  EXPECT_EQ(Get("date_days_in_year", before_1970), 365);
  EXPECT_EQ(Get("date_days_in_month", before_1970), 0);
  EXPECT_EQ(Get("date_is_today", before_1970), 0);
  for (const char* name : {"date_datetime_string", "date_date_string", "date_time_string"}) {
    EXPECT_EQ(Text(name, before_1970), "invalid time") << name;
  }
  EXPECT_EQ(Get("date_get_year", std::nan("")), -1);
  // In UTC the calendar reaches back to noon of the last day of 1969.
  UseUtc();
  EXPECT_EQ(Get("date_get_year", before_1970), 1969);
  // 25568.4 falls before that noon, so the split fails even in UTC.
  EXPECT_EQ(Get("date_get_year", 25568.4), -1);
}

TEST_F(DateBuiltinsTest, CreateBefore1970InLocalTimeReportsAndGivesMinusOneSecond) {
  test_support::ScopedEnv tz("TZ", kEastZone);
  UseLocal();
  EXPECT_EQ(test_support::RaisedMessage([] { Create(1969, 12, 31); }),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  double value = 0;
  EXPECT_TRUE(test_support::ReportsError([&] { value = Create(1969, 12, 31); }));
  // The error is reported, yet a value is still returned: the value of clock second -1.
  EXPECT_EQ(value, Date_FromUnixSeconds(-1));
  // The calendar ends in January 3001: a year field within range whose time
  // does not split again fails as well.
  EXPECT_GT(Create(3001, 1, 19), Create(3001, 1, 18));
  for (int year : {3002, 3003}) {
    EXPECT_EQ(test_support::RaisedMessage([year] { Create(year, 1, 1); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  }
}

TEST_F(DateBuiltinsTest, SpansAndComparisons) {
  double a = 40000.25;
  double b = a + 365.25;
  // a and b are 365.25 days apart. The month and year spans come out positive whichever argument
  // comes first, and the day span is the same in both orders.
  EXPECT_NEAR(CallReal("date_month_span", {Real(a), Real(b)}), 12, 1e-12);
  EXPECT_NEAR(CallReal("date_year_span", {Real(b), Real(a)}), 1, 1e-12);
  EXPECT_EQ(CallReal("date_day_span", {Real(a), Real(b)}),
            CallReal("date_day_span", {Real(b), Real(a)}));
  // Spans are measured in whole days scaled to the unit: half a day is 12 hours, and 14 days is 2
  // weeks.
  EXPECT_EQ(CallReal("date_hour_span", {Real(1), Real(0.5)}), 12);
  EXPECT_EQ(CallReal("date_second_span", {Real(0), Real(1)}), 86400);
  EXPECT_NEAR(CallReal("date_week_span", {Real(0), Real(14)}), 2, 1e-12);
  struct Case {
    const char* builtin;
    double a, b, result;
  };
  // date_compare_date compares only the whole-day parts, and date_compare_time only the fractional
  // parts, keeping their sign. So 3.25 and 10.25 are equal in time, and -3.5 (time -0.5) is less
  // than 1.25. A NaN operand compares as less.
  const Case cases[] = {
      {"date_compare_datetime", 1.5, 1.5, 0},  {"date_compare_datetime", 2, 1, 1},
      {"date_compare_datetime", 1, 2, -1},     {"date_compare_datetime", std::nan(""), 1, -1},
      {"date_compare_date", 10.9, 10.1, 0},    {"date_compare_date", 11.1, 10.9, 1},
      {"date_compare_time", 3.25, 10.25, 0},   {"date_compare_time", 3.5, 10.25, 1},
      {"date_compare_time", -3.5, 1.25, -1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CallReal(k.builtin, {Real(k.a), Real(k.b)}), k.result)
        << k.builtin << " " << k.a << " " << k.b;
  }
  EXPECT_EQ(CallReal("date_date_of", {Real(10.9)}), 10);
  // The fraction keeps the sign of the value: -10.25 gives -0.25.
  EXPECT_EQ(CallReal("date_time_of", {Real(-10.25)}), -0.25);
}

TEST_F(DateBuiltinsTest, TimezoneSetting) {
  // Local time (0) is the default. Setting any nonzero value stores 1 and returns 0.
  EXPECT_EQ(CallReal("date_get_timezone"), 0);
  EXPECT_EQ(CallReal("date_set_timezone", {Real(5)}), 0);
  EXPECT_EQ(CallReal("date_get_timezone"), 1);
  EXPECT_FALSE(DateUseLocalTime);
  CallReal("date_set_timezone", {Real(0)});
  EXPECT_EQ(CallReal("date_get_timezone"), 0);
}

TEST_F(DateBuiltinsTest, TextsAndTodayFollowTheClock) {
  test_support::ScopedEnv tz("TZ", "UTC0");
  UseUtc();
  double now = CallReal("date_current_datetime");
  // Allows two seconds, as a fraction of a day, between the builtin's clock read and this one.
  EXPECT_NEAR(now, Date_FromUnixSeconds(int64_t(std::time(nullptr))), 2.0 / 86400);
  EXPECT_EQ(Get("date_is_today", now), 1);
  EXPECT_EQ(Get("date_is_today", now - 1), 0);
  ASSERT_NE(Date_CurrentTimeFields(), nullptr);
  // The current fields hold years since 1900, as struct tm does.
  EXPECT_EQ(Date_CurrentTimeFields()->year + 1900, int(Get("date_get_year", now)));

  double value = Create(2020, 7, 4, 13, 14, 15);
  EXPECT_NE(Text("date_datetime_string", value).find("2020"), std::string::npos);
  // Only "14" is looked for in the time string, since the exact text format is not fixed here.
  EXPECT_NE(Text("date_time_string", value).find("14"), std::string::npos);
  EXPECT_FALSE(Text("date_date_string", value).empty());
}

TEST(DateTime, SecondsIntoYearAndValidDates) {
  EXPECT_EQ(Date_SecondsIntoYear(2021, 1, 1, 0, 0, 0), 0);
  // 1 March 2020 01:00 lies 31 + 29 days plus one hour into a leap year. A negative year gives 0.
  EXPECT_EQ(Date_SecondsIntoYear(2020, 3, 1, 1, 0, 0), (31 + 29) * 86400 + 3600);
  EXPECT_EQ(Date_SecondsIntoYear(-1, 3, 1, 1, 0, 0), 0);
  // Months beyond the table count as the whole year.
  EXPECT_EQ(Date_SecondsIntoYear(2021, 40, 1, 0, 0, 0), 365 * 86400);
  // Date_IsValidDate takes its arguments as day, month, year.
  EXPECT_TRUE(Date_IsValidDate(29, 2, 2000));
  EXPECT_FALSE(Date_IsValidDate(29, 2, 1900));
  EXPECT_FALSE(Date_IsValidDate(1, 1, 1969));
  // Values too large for int64 saturate to the limits rather than wrapping.
  EXPECT_EQ(Date_ToUnixSeconds(1e300), INT64_MAX);
  EXPECT_EQ(Date_ToUnixSeconds(-1e300), INT64_MIN);
}

}  // namespace
