// Year and day arithmetic on time values. YearFromTime estimates the year
// from the mean Gregorian year and then corrects it, so a time far from 1970
// costs a few steps, not one per year.
#include "runner/core/structs/js_time_value.h"

#include <cmath>

#include "runner/core/foundation/rvalue.h"

namespace {

constexpr double kMeanYearMs = 365.2425 * JS_MS_PER_DAY;
// Days before the first of each month in a common year.
constexpr double kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

double DayFromYear(double y) {
  return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
         std::floor((y - 1601) / 400);
}

bool IsLeap(double year) { return JS_DaysInYear(year) != 365; }

bool AllFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

double JS_DaysInYear(double year) {
  if (std::fmod(year, 4) != 0) return 365;
  if (std::fmod(year, 100) != 0) return 366;
  if (std::fmod(year, 400) != 0) return 365;
  return 366;
}

double JS_TimeFromYear(double year) { return JS_MS_PER_DAY * DayFromYear(std::floor(year)); }

double JS_YearFromTime(double t) {
  if (!std::isfinite(t)) return g_JSNaN.real;
  // The estimate is off by at most one year for every time value; far out,
  // where a year step no longer changes the double, the bounds stop the
  // correction.
  double year = std::floor(t / kMeanYearMs) + 1970;
  for (int i = 0; i < 8 && JS_TimeFromYear(year) > t; ++i) year -= 1;
  for (int i = 0; i < 8 && JS_TimeFromYear(year + 1) <= t; ++i) year += 1;
  return year;
}

double JS_DayWithinYear(double t) {
  return std::floor(t / JS_MS_PER_DAY) - DayFromYear(JS_YearFromTime(t));
}

double JS_MonthFromTime(double t) {
  const double day = JS_DayWithinYear(t);
  const double leap = IsLeap(JS_YearFromTime(t)) ? 1 : 0;
  if (day >= 0 && day < 31) return 0;
  if (day >= 31 && day < 59 + leap) return 1;
  for (int month = 2; month < 12; ++month) {
    const double end = month == 11 ? 365 : kMonthStart[month + 1];
    if (day >= kMonthStart[month] + leap && day < end + leap) return month;
  }
  return -1;
}

double JS_DateFromTime(double t) {
  const double day = JS_DayWithinYear(t);
  const double leap = IsLeap(JS_YearFromTime(t)) ? 1 : 0;
  const double month = JS_MonthFromTime(t);
  if (month == 0) return day + 1;
  if (month == 1) return day - 30;
  // The month-start table less one, as the first of the month is date 1.
  if (month >= 2 && month <= 11) return day - (kMonthStart[int(month)] - 1) - leap;
  return g_JSNaN.real;
}

double JS_TimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > JS_TIME_LIMIT) return g_JSNaN.real;
  return std::floor(t);
}

double JS_MakeTime(double hour, double min, double sec, double ms) {
  if (!AllFinite(hour, min, sec, ms)) return g_JSNaN.real;
  return std::floor(hour) * 3600000 + std::floor(min) * 60000 + std::floor(sec) * 1000 +
         std::floor(ms);
}

double JS_MakeDay(double year, double month, double date) {
  if (!AllFinite(year, month, date, 0)) return g_JSNaN.real;
  const double m = std::floor(month);
  const double ym = std::floor(year) + std::floor(m / 12);
  const double mn = m - 12 * std::floor(m / 12);
  double t = JS_TimeFromYear(ym) + kMonthStart[int(mn)] * JS_MS_PER_DAY;
  if (mn > 1 && IsLeap(ym)) t += JS_MS_PER_DAY;
  return std::floor(t / JS_MS_PER_DAY) + std::floor(date) - 1;
}

double JS_MakeDate(double day, double time) {
  if (!std::isfinite(day) || !std::isfinite(time)) return g_JSNaN.real;
  return day * JS_MS_PER_DAY + time;
}
