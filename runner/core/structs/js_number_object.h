// Number and Boolean: the Number constructor, Number objects and the
// Number prototype's methods, and the Boolean prototype's methods (Boolean
// objects themselves are made by the conversions).
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// out (its old content released) becomes a new Number object holding x.
void JS_NewNumberObject(RValue* out, double x);

// `Number` called (a number) and constructed (a Number object).
void JS_Number_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Number_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);

// Number.prototype.toString with a radix: digits of x (finite, not NaN)
// in the radix (2 to 36, not 10), within 1280 bytes with the terminator.
// Fractions that do not end in the radix stop when the text is full.
void JS_NumberToRadixText(double x, int radix, char (&text)[1280]);

// The Math object's neighbours of the global set-up: each makes the
// prototype and constructor and adds the constructor to the global object
// when it exists.
void JS_InitBooleanPrototype();
void JS_InitNumberPrototype();
