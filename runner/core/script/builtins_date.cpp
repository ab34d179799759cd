// The date builtins: date-time values from fields and from the clock, their
// calendar fields, steps, spans, comparisons and texts, and the zone setting.
#include <cmath>
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/builtins_misc.h"
#include "runner/core/script/date_time.h"

namespace {

// Factors from a difference of date values, which count days, to years, months and weeks; SetSpan
// multiplies by them, so 14 days times kWeeksPerDay gives 2 weeks.
constexpr double kYearsPerDay = 0.0027378507871321013;
constexpr double kMonthsPerDay = 0.03285420944558522;
constexpr double kWeeksPerDay = 0.14285714285714285;
// Size of the stack buffer SetDateText formats into, passed to PlatCalendar_Format as its limit.
constexpr int32_t kFormatBytes = 1024;

// The text of a fields format, or "invalid time" when the value does not
// split.
void SetDateText(RValue& result, RValue* args, const char* format) {
  // Date_Split hands back a shared record, so the fields are read here before any other split or
  // clock call can overwrite them.
  const CalendarFields* fields = Date_Split(Arg_GetReal(args, 0));
  if (fields == nullptr) {
    RValue_SetString(&result, "invalid time");
    return;
  }
  char text[kFormatBytes];
  PlatCalendar_Format(*fields, format, text, sizeof text);
  RValue_SetString(&result, text);
}

// CalendarFields keeps the year counted from 1900 and the month from 0, so a stored year 0 and
// month 0 read as 1900 and 1; the helpers below pass these converted values on to the Date_ calls.
int32_t YearOf(const CalendarFields& f) { return f.year + 1900; }
int32_t MonthOf(const CalendarFields& f) { return f.month + 1; }

// Passes the fields to Date_SecondsIntoYear with only the day moved by day_offset; the hour-,
// minute- and second-of-year helpers use offset 0, while DayOfYear uses 1.
int32_t SecondsIntoYear(const CalendarFields& f, int32_t day_offset) {
  return Date_SecondsIntoYear(YearOf(f), MonthOf(f), f.day + day_offset, f.hour, f.minute,
                              f.second);
}

// Day of year counted from 1.
int32_t DayOfYear(const CalendarFields& f) { return SecondsIntoYear(f, 1) / 86400; }

// Three-way comparison giving 0, 1 or -1; a NaN on either side fails both tests, so Compare(NaN,
// 1) and Compare(1, NaN) are both -1.
int32_t Compare(double a, double b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

// Part after the decimal point, keeping the sign: 3.75 gives 0.75 and -1.25 gives -0.25.
double Fraction(double x) { return x - std::trunc(x); }

// --- Builtins -------------------------------------------------------------

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // PlatCalendar_Now gives Unix seconds, which Date_FromUnixSeconds turns into the script's date
  // value.
  RValue_SetReal(&result, Date_FromUnixSeconds(PlatCalendar_Now()));
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The year is taken in 64 bits so that subtracting 1900 from a very negative int32 cannot
  // overflow; any year before 1900 is clamped to offset 0, that is 1900.
  int64_t year = int64_t(Arg_GetInt32(args, 0)) - 1900;
  CalendarFields fields{};
  fields.year = year < 0 ? 0 : int32_t(year);
  // The subtraction is unsigned so that month 0 or INT32_MIN cannot overflow a signed int; month 0
  // wraps and, cast back, becomes -1 under two's-complement conversion, while month 12 becomes 11.
  fields.month = int32_t(uint32_t(Arg_GetInt32(args, 1)) - 1u);
  fields.day = Arg_GetInt32(args, 2);
  fields.hour = Arg_GetInt32(args, 3);
  fields.minute = Arg_GetInt32(args, 4);
  fields.second = Arg_GetInt32(args, 5);
  fields.is_dst = -1;
  // DateUseLocalTime, as set by date_set_timezone, picks whether the fields are joined as local
  // time or as UTC.
  int64_t seconds = Date_Join(fields, DateUseLocalTime);
  // Date_Join's -1 is taken as a failed join and is reported.
  if (seconds == -1) {
    VM_ReportError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  }
  RValue_SetReal(&result, Date_FromUnixSeconds(seconds));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int32_t year = Arg_GetInt32(args, 0);
  int32_t month = Arg_GetInt32(args, 1);
  int32_t day = Arg_GetInt32(args, 2);
  // Unsigned: negative times fail.
  auto hour = uint32_t(Arg_GetInt32(args, 3));
  auto minute = uint32_t(Arg_GetInt32(args, 4));
  auto second = uint32_t(Arg_GetInt32(args, 5));
  // Date_IsValidDate takes day, month, year, the reverse of the argument order; the time passes
  // when the hour is 0-23 and the minute and second are 0-59, and the builtin returns 1 or 0.
  bool valid = Date_IsValidDate(day, month, year) && hour <= 23 && minute <= 59 && second <= 59;
  RValue_SetReal(&result, valid ? 1.0 : 0.0);
}

// Steps always work in UTC. A field moved beyond 32 bits cannot be joined.
enum class Step { kSecond, kMinute, kHour, kDay, kWeek, kMonth, kYear };

template <Step kStep>
void F_DateInc(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Splitting and joining both pass false for the zone, so steps ignore date_set_timezone.
  const CalendarFields* split = Date_SplitSeconds(Date_ToUnixSeconds(Arg_GetReal(args, 0)), false);
  // Widened to 64 bits so that n * 7 and the field plus n stay exact: INT32_MAX weeks is about 15
  // billion days, still far inside int64.
  int64_t n = Arg_GetInt32(args, 1);
  // A value that does not split gives -1.0 directly, not the converted -1 seconds that an
  // out-of-range step produces below.
  if (split == nullptr) {
    RValue_SetReal(&result, -1.0);
    return;
  }
  // Copied out of the shared record so the step edits a private copy.
  CalendarFields fields = *split;
  int32_t* field = nullptr;
  // kStep is a template argument, so each date_inc_* instance takes one fixed branch; a week is
  // seven days on the day field, and months and years move the 0-based month and 1900-based year
  // fields.
  switch (kStep) {
    case Step::kSecond: field = &fields.second; break;
    case Step::kMinute: field = &fields.minute; break;
    case Step::kHour: field = &fields.hour; break;
    case Step::kDay: field = &fields.day; break;
    case Step::kWeek: field = &fields.day; n *= 7; break;
    case Step::kMonth: field = &fields.month; break;
    case Step::kYear: field = &fields.year; break;
  }
  // The field is moved by n with no carry into the next field: day 31 plus 5 reaches Date_Join as
  // day 36.
  int64_t moved = *field + n;
  int64_t seconds = -1;
  // Only a result that fits the int32 field is written back and joined; otherwise seconds stays
  // -1, as when INT32_MAX years are added to a year offset of 100.
  if (moved >= INT32_MIN && moved <= INT32_MAX) {
    *field = int32_t(moved);
    seconds = Date_Join(fields, false);
  }
  RValue_SetReal(&result, Date_FromUnixSeconds(seconds));
}

// Week number from 0: DayOfYear counts from 1, so days 1 to 6 give week 0 and days 7 to 13 give
// week 1.
int32_t WeekOf(const CalendarFields& f) { return int32_t(std::floor(DayOfYear(f) / 7.0)); }
int32_t DayOf(const CalendarFields& f) { return f.day; }
int32_t HourOf(const CalendarFields& f) { return f.hour; }
int32_t MinuteOf(const CalendarFields& f) { return f.minute; }
int32_t SecondOf(const CalendarFields& f) { return f.second; }
int32_t WeekdayOf(const CalendarFields& f) { return f.weekday; }
// Whole hours, minutes and seconds since the start of the year, found by integer division of the
// seconds with no day offset.
int32_t HourOfYear(const CalendarFields& f) { return SecondsIntoYear(f, 0) / 3600; }
int32_t MinuteOfYear(const CalendarFields& f) { return SecondsIntoYear(f, 0) / 60; }
int32_t SecondOfYear(const CalendarFields& f) { return SecondsIntoYear(f, 0); }
// Month and year go to the Date_ helpers in calendar form, as a 1-based month and a full year.
int32_t DaysInMonthOf(const CalendarFields& f) { return Date_DaysInMonth(MonthOf(f), YearOf(f)); }
int32_t DaysInYearOf(const CalendarFields& f) { return Date_IsLeapYear(YearOf(f)) ? 366 : 365; }
int32_t LeapYearOf(const CalendarFields& f) { return Date_IsLeapYear(YearOf(f)) ? 1 : 0; }

// date_get_* and the calendar facts of a value: the field, or the value
// given for a value that does not split.
template <int32_t (*Field)(const CalendarFields&), int32_t kFail>
void F_DateField(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CalendarFields* fields = Date_Split(Arg_GetReal(args, 0));
  // The int32 field, or kFail, is stored as a real; the table passes -1 for the date_get_* fields,
  // 0 for the of-year counts, days in month and leap year, and 365 for days in year.
  RValue_SetReal(&result, fields != nullptr ? Field(*fields) : kFail);
}

// Date values count days, so the difference is scaled by per_day: 1 for days, 24 for hours, 1440
// for minutes, 86400 for seconds. fabs makes the argument order irrelevant, and values 0.5 apart
// give an hour span of 12.
void SetSpan(RValue& result, RValue* args, double per_day) {
  double a = Arg_GetReal(args, 0);
  double b = Arg_GetReal(args, 1);
  RValue_SetReal(&result, std::fabs((a - b) * per_day));
}

void F_DateYearSpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetSpan(r, a, kYearsPerDay);
}
void F_DateMonthSpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetSpan(r, a, kMonthsPerDay);
}
void F_DateWeekSpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetSpan(r, a, kWeeksPerDay);
}
void F_DateDaySpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { SetSpan(r, a, 1); }
void F_DateHourSpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { SetSpan(r, a, 24); }
void F_DateMinuteSpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetSpan(r, a, 1440);
}
void F_DateSecondSpan(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetSpan(r, a, 86400);
}

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The full values are compared, time of day included.
  RValue_SetReal(&result, Compare(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Both values go through Arg_GetInt32, so only those readings are compared; comparing rather
  // than subtracting avoids any overflow.
  int32_t a = Arg_GetInt32(args, 0);
  int32_t b = Arg_GetInt32(args, 1);
  RValue_SetReal(&result, a == b ? 0 : (a > b ? 1 : -1));
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only the time-of-day fractions are compared; a negative value keeps a negative fraction, so
  // -1.25 compares below 0.25.
  RValue_SetReal(&result,
                 Compare(Fraction(Arg_GetReal(args, 0)), Fraction(Arg_GetReal(args, 1))));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The int32 reading of the value, returned as a real.
  RValue_SetReal(&result, Arg_GetInt32(args, 0));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, Fraction(Arg_GetReal(args, 0)));
}

void F_DateDatetimeString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  // %c, %x and %X are the strftime-style codes for date and time, date only, and time only.
  SetDateText(r, a, "%c");
}
void F_DateDateString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetDateText(r, a, "%x");
}
void F_DateTimeString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetDateText(r, a, "%X");
}

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The day matches when year, month and day of year all agree with the clock's fields; a value or
  // clock that does not split gives 0.
  const CalendarFields* value = Date_Split(Arg_GetReal(args, 0));
  bool today = false;
  if (value != nullptr) {
    // The next split overwrites the shared record.
    CalendarFields day = *value;
    const CalendarFields* now = Date_CurrentTimeFields();
    today = now != nullptr && now->year == day.year && now->month == day.month &&
            now->year_day == day.year_day;
  }
  RValue_SetReal(&result, today ? 1.0 : 0.0);
}

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Zero selects local time and any other value selects UTC; date_get_timezone then reads back 0
  // for local and 1 otherwise, so setting 5 reads back 1.
  DateUseLocalTime = Arg_GetInt32(args, 0) == 0;
  RValue_SetReal(&result, 0.0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, DateUseLocalTime ? 0.0 : 1.0);
}

}  // namespace

void Function_Date_Register() {
  // Each row gives the script name, the handler and the argument count; the F_DateField rows
  // differ only in their field function and in the value returned for a failed split.
  static constexpr BuiltinRow kRows[] = {
      {"date_current_datetime", F_DateCurrentDatetime, 0},
      {"date_create_datetime", F_DateCreateDatetime, 6},
      {"date_valid_datetime", F_DateValidDatetime, 6},
      {"date_inc_year", F_DateInc<Step::kYear>, 2},
      {"date_inc_month", F_DateInc<Step::kMonth>, 2},
      {"date_inc_week", F_DateInc<Step::kWeek>, 2},
      {"date_inc_day", F_DateInc<Step::kDay>, 2},
      {"date_inc_hour", F_DateInc<Step::kHour>, 2},
      {"date_inc_minute", F_DateInc<Step::kMinute>, 2},
      {"date_inc_second", F_DateInc<Step::kSecond>, 2},
      {"date_get_year", F_DateField<YearOf, -1>, 1},
      {"date_get_month", F_DateField<MonthOf, -1>, 1},
      {"date_get_week", F_DateField<WeekOf, -1>, 1},
      {"date_get_day", F_DateField<DayOf, -1>, 1},
      {"date_get_hour", F_DateField<HourOf, -1>, 1},
      {"date_get_minute", F_DateField<MinuteOf, -1>, 1},
      {"date_get_second", F_DateField<SecondOf, -1>, 1},
      {"date_get_weekday", F_DateField<WeekdayOf, -1>, 1},
      {"date_get_day_of_year", F_DateField<DayOfYear, 0>, 1},
      {"date_get_hour_of_year", F_DateField<HourOfYear, 0>, 1},
      {"date_get_minute_of_year", F_DateField<MinuteOfYear, 0>, 1},
      {"date_get_second_of_year", F_DateField<SecondOfYear, 0>, 1},
      {"date_year_span", F_DateYearSpan, 2},
      {"date_month_span", F_DateMonthSpan, 2},
      {"date_week_span", F_DateWeekSpan, 2},
      {"date_day_span", F_DateDaySpan, 2},
      {"date_hour_span", F_DateHourSpan, 2},
      {"date_minute_span", F_DateMinuteSpan, 2},
      {"date_second_span", F_DateSecondSpan, 2},
      {"date_compare_datetime", F_DateCompareDatetime, 2},
      {"date_compare_date", F_DateCompareDate, 2},
      {"date_compare_time", F_DateCompareTime, 2},
      {"date_date_of", F_DateDateOf, 1},
      {"date_time_of", F_DateTimeOf, 1},
      {"date_datetime_string", F_DateDatetimeString, 1},
      {"date_date_string", F_DateDateString, 1},
      {"date_time_string", F_DateTimeString, 1},
      {"date_days_in_month", F_DateField<DaysInMonthOf, 0>, 1},
      {"date_days_in_year", F_DateField<DaysInYearOf, 365>, 1},
      {"date_leap_year", F_DateField<LeapYearOf, 0>, 1},
      {"date_is_today", F_DateIsToday, 1},
      {"date_set_timezone", F_DateSetTimezone, 1},
      {"date_get_timezone", F_DateGetTimezone, 0},
  };
  BuiltinRows_Register(kRows);
}
