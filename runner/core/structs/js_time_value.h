// Time values: real milliseconds since 1970-01-01T00:00:00Z (NaN for an
// invalid time) and the year, month and day arithmetic on them. Every field
// is a UTC field; no time zone is applied.
#pragma once

constexpr double JS_MS_PER_DAY = 86400000.0;
// Time values reach at most this far from 1970 either way.
constexpr double JS_TIME_LIMIT = 8.64e15;

double JS_DaysInYear(double year);
double JS_TimeFromYear(double year);
// The largest year whose first instant is not after t; NaN for a t that is
// not finite.
double JS_YearFromTime(double t);
double JS_DayWithinYear(double t);
// 0 for January .. 11 for December (-1 for a t that is not finite).
double JS_MonthFromTime(double t);
double JS_DateFromTime(double t);
// NaN for a t that is not finite or lies beyond JS_TIME_LIMIT, else floor(t).
double JS_TimeClip(double t);

double JS_MakeTime(double hour, double min, double sec, double ms);
double JS_MakeDay(double year, double month, double date);
double JS_MakeDate(double day, double time);
