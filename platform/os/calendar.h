// The calendar of the C library: the clock in whole seconds, splitting
// seconds since 1970-01-01 00:00:00 UTC into calendar fields in UTC or in
// the local zone (the TZ rules of the process), joining fields back with
// normalisation, and formatting fields in the user's time locale.
#pragma once

#include <cstddef>
#include <cstdint>

// The broken-down time of the C library, field by field.
struct CalendarFields {
  int32_t second;    // 0..59
  int32_t minute;    // 0..59
  int32_t hour;      // 0..23
  int32_t day;       // day of month, 1..31
  int32_t month;     // 0..11
  int32_t year;      // years since 1900
  int32_t weekday;   // 0..6, 0 = Sunday
  int32_t year_day;  // 0..365
  int32_t is_dst;    // -1 in a join: let the zone rules decide
};

int64_t PlatCalendar_Now();
// False when the library cannot split the time.
bool PlatCalendar_SplitUTC(int64_t seconds, CalendarFields* out);
bool PlatCalendar_SplitLocal(int64_t seconds, CalendarFields* out);
// Out-of-range fields carry into the next larger unit. -1 when the library
// cannot join them.
int64_t PlatCalendar_JoinUTC(const CalendarFields& fields);
int64_t PlatCalendar_JoinLocal(const CalendarFields& fields);
// strftime in the user's time locale (the "C" locale when the user's cannot
// be loaded); the process locale is never changed. An empty text when the
// result does not fit.
void PlatCalendar_Format(const CalendarFields& fields, const char* format, char* out,
                         size_t size);
