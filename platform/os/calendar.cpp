#include "platform/os/calendar.h"

#include <locale.h>
#include <time.h>

namespace {

tm ToTm(const CalendarFields& f) {
  tm t{};
  t.tm_sec = f.second;
  t.tm_min = f.minute;
  t.tm_hour = f.hour;
  t.tm_mday = f.day;
  t.tm_mon = f.month;
  t.tm_year = f.year;
  t.tm_wday = f.weekday;
  t.tm_yday = f.year_day;
  t.tm_isdst = f.is_dst;
  return t;
}

void FromTm(const tm& t, CalendarFields* f) {
  f->second = t.tm_sec;
  f->minute = t.tm_min;
  f->hour = t.tm_hour;
  f->day = t.tm_mday;
  f->month = t.tm_mon;
  f->year = t.tm_year;
  f->weekday = t.tm_wday;
  f->year_day = t.tm_yday;
  f->is_dst = t.tm_isdst;
}

// The user's LC_TIME as the environment names it, loaded once.
locale_t TimeLocale() {
  static const locale_t locale = [] {
    locale_t user = newlocale(LC_TIME_MASK, "", locale_t(0));
    return user != locale_t(0) ? user : newlocale(LC_TIME_MASK, "C", locale_t(0));
  }();
  return locale;
}

}  // namespace

int64_t PlatCalendar_Now() { return int64_t(time(nullptr)); }

bool PlatCalendar_SplitUTC(int64_t seconds, CalendarFields* out) {
  time_t t = time_t(seconds);
  tm fields;
  if (gmtime_r(&t, &fields) == nullptr) return false;
  FromTm(fields, out);
  return true;
}

bool PlatCalendar_SplitLocal(int64_t seconds, CalendarFields* out) {
  // localtime_r need not read TZ again: a zone changed since the last call
  // takes effect here.
  tzset();
  time_t t = time_t(seconds);
  tm fields;
  if (localtime_r(&t, &fields) == nullptr) return false;
  FromTm(fields, out);
  return true;
}

int64_t PlatCalendar_JoinUTC(const CalendarFields& fields) {
  tm t = ToTm(fields);
  return int64_t(timegm(&t));
}

int64_t PlatCalendar_JoinLocal(const CalendarFields& fields) {
  tm t = ToTm(fields);
  return int64_t(mktime(&t));
}

void PlatCalendar_Format(const CalendarFields& fields, const char* format, char* out,
                         size_t size) {
  if (size == 0) return;
  tm t = ToTm(fields);
  locale_t locale = TimeLocale();
  size_t n = locale != locale_t(0) ? strftime_l(out, size, format, &t, locale)
                                   : strftime(out, size, format, &t);
  // 0 also when the text does not fit; the buffer is then undefined.
  out[n] = '\0';
}
