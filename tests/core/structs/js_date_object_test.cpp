/*
 * Checks the Date constructor and its statics on a runtime with the standard objects installed. It
 * covers building from fields, from one number or from text, UTC, parse and now, and checks that
 * the other prototype methods throw. SetUp enables the object runtime, installs the standard
 * objects and fetches the global Date. Each test then constructs dates and reads the stored time
 * from the hidden primitive-value member or through toISOString.
 */
#include "runner/core/structs/js_date_object.h"

#include <cmath>

#include "language_test_support.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

class DateObjectTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    date = GlobalMember("Date");
    ASSERT_NE(date, nullptr);
  }

  // Reads the millisecond time stored on a date; the member must exist.
  static double TimeOf(const RValue& d) {
    return d.obj->FindMemberByName("[[PrimitiveValue]]")->real;
  }

  static std::vector<RValue> Reals(std::vector<double> xs) {
    std::vector<RValue> out;
    for (double x : xs) out.push_back(Real(x));
    return out;
  }

  // Calls toISOString with the date as this; a throw becomes "name: message" so range errors
  // compare as text.
  std::string Iso(const RValue& d) {
    std::string text;
    Thrown t = ThrownBy([&] {
      RValue v = CallMember(g_JSDatePrototype, "toISOString", {}, d.obj);
      text = TextOf(v);
      RValue_Free(&v);
    });
    return t.thrown ? t.name + ": " + t.message : text;
  }

  KKObjectBase* date = nullptr;
};

// Months count from 0, so 10 is November. Overflowing months carry into the year: 2021 month 12 is
// January 2022. A two-digit year 99 means 1999. 1969-12-31T23:59:59.999 is one millisecond before
// the epoch, giving -1.
TEST_F(DateObjectTest, ConstructedFromFields) {
  struct Row {
    std::vector<double> fields;
    double time;
    const char* iso;
  } rows[] = {
      {{2021, 10, 15}, 1636934400000.0, "2021-11-15T00:00:00.000Z"},
      {{2020, 2, 1}, 1583020800000.0, "2020-03-01T00:00:00.000Z"},
      {{2021, 12, 1}, 1640995200000.0, "2022-01-01T00:00:00.000Z"},
      {{99, 0}, 915148800000.0, "1999-01-01T00:00:00.000Z"},
      {{1969, 11, 31, 23, 59, 59, 999}, -1, "1969-12-31T23:59:59.999Z"},
      {{2000, 0, 1, 12, 30, 15, 250}, 946729815250.0, "2000-01-01T12:30:15.250Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.iso);
    RValue d = Construct(date, Reals(row.fields));
    ASSERT_EQ(RValue_Kind(&d), KIND_OBJECT);
    EXPECT_STREQ(d.obj->class_name, "Date");
    EXPECT_EQ(d.obj->prototype, g_JSDatePrototype);
    EXPECT_EQ(TimeOf(d), row.time);
    EXPECT_EQ(Iso(d), row.iso);
  }
  // One number is kept as it is, even beyond the limit; printing it is
  // refused.
  RValue far = Construct(date, {Real(9e15)});
  EXPECT_EQ(TimeOf(far), 9e15);
  EXPECT_EQ(Iso(far), "RangeError: NoMessage");
  // A NaN field makes the whole time NaN, which toISOString also refuses.
  RValue invalid = Construct(date, Reals({2020, NAN}));
  EXPECT_TRUE(std::isnan(TimeOf(invalid)));
  EXPECT_EQ(Iso(invalid), "RangeError: NoMessage");
  RValue parsed = Construct(date, {String("2020-01-02T03:04:05.678Z")});
  EXPECT_EQ(TimeOf(parsed), 1577934245678.0);
}

TEST_F(DateObjectTest, UtcParseAndNow) {
  // UTC returns a time number, not a date object; a day of 1e17 is out of range and gives NaN.
  RValue utc = CallMember(date, "UTC", Reals({2000, 0, 1}));
  EXPECT_EQ(utc.real, 946684800000.0);
  RValue none = CallMember(date, "UTC", Reals({2000, 0, 1e17}));
  EXPECT_TRUE(std::isnan(none.real));

  struct Row {
    const char* text;
    double time;
  } rows[] = {
      {"2020-01-02T03:04:05.678Z", 1577934245678.0},
      {"2020-01-02T03:04:05.678+02:00", 1577934245678.0 - 7200000},
      {"2020-01-02T03:04:05.678-01:30", 1577934245678.0 + 5400000},
      {"2020-01-02T03:04:05.678+02", 1577934245678.0 - 7200000},
      {"2020", 1577836800000.0},
      {"2020-0x", 1577836800000.0},
      {"abc", 0},
      {"", 0},
  };
  // Offsets are subtracted to reach UTC: +02:00 is 7200000 ms earlier and -01:30 is 5400000 ms
  // later. An hour-only offset also works. A bare year, or a year with a broken month, reads as
  // the start of that year. Unreadable or empty text gives 0.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    RValue v = CallMember(date, "parse", {String(row.text)});
    EXPECT_EQ(v.real, row.time);
  }

  // now is checked only to be recent and in whole seconds, as is a date built with no arguments.
  RValue now = CallMember(date, "now");
  EXPECT_GT(now.real, 1.6e12);
  EXPECT_EQ(std::fmod(now.real, 1000), 0);
  RValue current = Construct(date);
  EXPECT_EQ(std::fmod(TimeOf(current), 1000), 0);
}

TEST_F(DateObjectTest, EveryOtherMethodIsUnimplemented) {
  RValue d = Construct(date, Reals({2021, 10, 15}));
  // Each listed method throws a ReferenceError with "unimplemented function".
  for (const char* method : {"getTime", "toString", "valueOf", "setFullYear", "toJSON"}) {
    SCOPED_TRACE(method);
    Thrown t = ThrownBy([&] { CallMember(g_JSDatePrototype, method, {}, d.obj); });
    EXPECT_EQ(t.name, "ReferenceError");
    EXPECT_EQ(t.message, "unimplemented function");
  }
  // Called as a function, Date converts a Date to text: its toString.
  Thrown t = ThrownBy([&] { CallMember(g_JSGlobalObject, "Date", {}); });
  EXPECT_EQ(t.message, "unimplemented function");
  RValue prototype = ObjectValue(g_JSDatePrototype);
  // toISOString on the prototype itself throws a range error.
  EXPECT_EQ(Iso(prototype), "RangeError: NoMessage");
  EXPECT_EQ(MemberObject(g_JSDatePrototype, "constructor"), date);
  // Date declares 7 parameters, and its internal slot 0 holds the Date prototype.
  EXPECT_EQ(date->FindMemberByName("length")->real, 7);
  EXPECT_EQ(JS_GetInternalSlot(date, JS_INTERNAL_SLOT_0)->obj, g_JSDatePrototype);
}

}  // namespace
