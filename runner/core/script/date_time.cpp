/*
 * Converts date-time values, counted in days, to whole seconds since the Unix epoch day 25569 and
 * back. The platform calendar splits seconds into fields and joins fields into seconds, each
 * within fixed ranges for the local zone and UTC. Every split writes the same static record, so a
 * caller must read it before the next split. A join is accepted only if its result can be split
 * again. Leap-year, month-length and day-count helpers do plain Gregorian arithmetic without the
 * platform.
 */
#include "runner/core/script/date_time.h"

#include <cmath>

bool DateUseLocalTime = true;

namespace {

constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// The range of the calendar functions the runtime was built on.
constexpr int64_t kLocalFirst = 0;
constexpr int64_t kLocalLast = 32536799999;
constexpr int64_t kUtcFirst = -43200;
constexpr int64_t kUtcLast = 32536850399;
constexpr int64_t kJoinFirstYear = 69;    // 1969, as years since 1900
constexpr int64_t kJoinLastYear = 1102;   // 3000

CalendarFields g_Split;

// Rounds toward minus infinity: FloorDiv(-1, 12) = -1 and FloorDiv(13, 12) = 1, where plain
// division gives 0 and 1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int64_t Date_ToUnixSeconds(double value) {
  // For example, 25570.5 is 1.5 days past the epoch day, which is 129600 seconds.
  double seconds = (value - kUnixEpochDay) * kSecondsPerDay;
  if (std::isnan(seconds)) return INT64_MIN;
  // Values at or beyond the int64 limits are clamped, because the cast would overflow.
  if (seconds >= 9223372036854775808.0) return INT64_MAX;
  if (seconds < -9223372036854775808.0) return INT64_MIN;
  return int64_t(seconds);
}

double Date_FromUnixSeconds(int64_t seconds) {
  // For example, 0 seconds becomes 25569 plus half a second. Converting back gives 0.5 seconds,
  // which truncates to 0.
  return (double(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

const CalendarFields* Date_SplitSeconds(int64_t seconds, bool local) {
  if (local) {
    if (seconds < kLocalFirst || seconds > kLocalLast) return nullptr;
    return PlatCalendar_SplitLocal(seconds, &g_Split) ? &g_Split : nullptr;
  }
  if (seconds < kUtcFirst || seconds > kUtcLast) return nullptr;
  return PlatCalendar_SplitUTC(seconds, &g_Split) ? &g_Split : nullptr;
}

const CalendarFields* Date_Split(double value) {
  return Date_SplitSeconds(Date_ToUnixSeconds(value), DateUseLocalTime);
}

int64_t Date_Join(const CalendarFields& fields, bool local) {
  // Months past the year's range carry into the year before the range check: month 24 adds 2
  // years, and month -1 takes 1 away.
  int64_t year = int64_t(fields.year) + FloorDiv(fields.month, 12);
  if (year < kJoinFirstYear || year > kJoinLastYear) return -1;
  int64_t seconds = local ? PlatCalendar_JoinLocal(fields) : PlatCalendar_JoinUTC(fields);
  // Splitting the result again refuses seconds the platform produced outside the split range.
  if (seconds == -1 || Date_SplitSeconds(seconds, local) == nullptr) return -1;
  return seconds;
}

const CalendarFields* Date_CurrentTimeFields() {
  return Date_SplitSeconds(PlatCalendar_Now(), DateUseLocalTime);
}

bool Date_IsLeapYear(int32_t year) {
  // For example, 2000 is a leap year and 1900 is not.
  return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int32_t Date_DaysInMonth(int32_t month, int32_t year) {
  static const int32_t kLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && Date_IsLeapYear(year) ? 29 : kLengths[month];
}

int32_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour,
                             int32_t minute, int32_t second) {
  if (year < 0) return 0;
  int64_t days = 0;
  // Sums the full months before month. A month above 12 counts all 12, and a month of 1 or less
  // adds nothing.
  for (int32_t m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(m, year);
  // Day 1 adds no days. For example, March 1 at 00:00:00 in a common year gives 59 × 86400 =
  // 5097600.
  int64_t total = (days + day - 1) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
  // The 32-bit arithmetic of the design: results wrap.
  return int32_t(uint32_t(uint64_t(total)));
}

bool Date_IsValidDate(int32_t day, int32_t month, int32_t year) {
  if (year < 0) return false;
  // Years before 1970 are refused even when the day and month are valid.
  return month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(month, year) &&
         year >= 1970;
}
