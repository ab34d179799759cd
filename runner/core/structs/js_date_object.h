// The `Date` constructor with now, UTC and parse, Date objects and the Date
// prototype, of which only toISOString works: every other method raises the
// ReferenceError "unimplemented function".
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// result (its old content released) becomes a new Date object holding t.
void JS_NewDateObject(RValue* result, double t);

void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Date_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
void JS_Date_Now(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Date_UTC(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Date_Parse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Date_ToISOString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);

// The time value of a text in the form "YYYY-MM-DDTHH:mm:ss.sss" with an
// optional "Z" or offset "+hh" / "+hh:mm", read leniently: the first
// character that does not fit ends the reading, later fields keep their
// defaults (1970-01-01T00:00:00.000Z).
double JS_ParseDateText(const char* text);

// Makes the Date prototype and constructor and adds "Date" to the global
// object when it exists.
void JS_InitDatePrototype();
