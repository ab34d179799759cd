// The date-time values of the date builtins: days since 1899-12-30 00:00:00
// UTC with the time of day as fraction. The zone setting decides only how a
// value is split into calendar fields and how fields are joined into one.
// Splits and joins keep to the calendar's range: local times from 1970,
// UTC times from 1969-12-31 12:00, years up to 3000.
#pragma once

#include <cstdint>

#include "platform/os/calendar.h"

// Local time (the zone rules of the process) when set, else UTC.
extern bool DateUseLocalTime;

// Whole seconds since 1970-01-01 00:00:00 UTC, truncated toward zero; NaN
// and values beyond the 64-bit range give the nearest end of that range.
int64_t Date_ToUnixSeconds(double value);
// The half second added lands the truncation back on the same second.
double Date_FromUnixSeconds(int64_t seconds);

// Splits clock seconds in the local zone or in UTC: a shared record,
// overwritten by the next split, or null outside the calendar's range.
const CalendarFields* Date_SplitSeconds(int64_t seconds, bool local);
// Splits a date-time value by DateUseLocalTime.
const CalendarFields* Date_Split(double value);
// Joins fields (normalising out-of-range ones): clock seconds, or -1 when
// the year is outside 1969..3000 or the result cannot be split again.
int64_t Date_Join(const CalendarFields& fields, bool local);
// The clock's current time split by DateUseLocalTime; null when that fails.
const CalendarFields* Date_CurrentTimeFields();

bool Date_IsLeapYear(int32_t year);
// Length of month 1..12 of the year; 0 for any other month.
int32_t Date_DaysInMonth(int32_t month, int32_t year);
// Seconds from the start of the year to the given moment (month 1..12),
// in 32-bit arithmetic; 0 for a negative year.
int32_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour,
                             int32_t minute, int32_t second);
// A calendar date from 1970 on: month 1..12 and a day of that month.
bool Date_IsValidDate(int32_t day, int32_t month, int32_t year);
