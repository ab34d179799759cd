// The value operators that compiled game code calls for the script
// operators it applies to values: assignment, element reads, the compound
// and two-operand arithmetic, and the comparisons with an int. The left
// operand's kind picks the rule; faults are runtime errors naming the
// operator.
#pragma once

#include <cstdint>

struct RValue;
struct StringBuilder;

// Assignment with the behaviour of RValue_Copy (two entry points, one
// behaviour); the destination is returned.
RValue* RValue_Assign(RValue* dest, const RValue* src);
RValue* RValue_AssignOther(RValue* dest, const RValue* src);
// Releases what the value holds and makes it a new string of the text,
// which may be the value's own text.
RValue* RValue_AssignString(RValue* value, const char* text);

// Item `index` of an array value (claiming the current copy-on-write owner
// for an array without one). Out of bounds: a runtime error and null. Not an
// array: a runtime error and the value itself.
RValue* RValue_ArrayElement(RValue* value, int32_t index);

// value == n and value > n by the value comparison with the math epsilon;
// both false for an undefined value.
bool RValue_EqualsInt(const RValue* value, int32_t n);
bool RValue_GreaterInt(const RValue* value, int32_t n);

// left op= right, in place; left is returned. A failing step leaves left
// unchanged (integer division by zero included).
RValue* RValue_AddAssign(RValue* left, const RValue* right);
RValue* RValue_AddAssignInt(RValue* left, int32_t n);
RValue* RValue_AddAssignReal(RValue* left, double x);
RValue* RValue_SubAssign(RValue* left, const RValue* right);
RValue* RValue_MulAssign(RValue* left, const RValue* right);
RValue* RValue_DivAssign(RValue* left, const RValue* right);
RValue* RValue_ModAssign(RValue* left, const RValue* right);

// result = left op right: result is uninitialised storage that receives the
// value; it is returned. V a value, I an int32, R a double.
RValue* RValue_Add_VV(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Add_VI(RValue* result, const RValue* left, int32_t right);
RValue* RValue_Add_IV(RValue* result, int32_t left, const RValue* right);
RValue* RValue_Sub_VV(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Sub_VI(RValue* result, const RValue* left, int32_t right);
RValue* RValue_Sub_IV(RValue* result, int32_t left, const RValue* right);
RValue* RValue_Mul_VV(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Mul_VI(RValue* result, const RValue* left, int32_t right);
RValue* RValue_Mul_IV(RValue* result, int32_t left, const RValue* right);
RValue* RValue_Mul_VR(RValue* result, const RValue* left, double right);
RValue* RValue_Div_VR(RValue* result, const RValue* left, double right);
RValue* RValue_Mod_VI(RValue* result, const RValue* left, int32_t right);

// Reports "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)" with the
// operator text and both operands' texts and kind codes.
void RValue_OperatorTypeError(const char* op, const RValue* left, const RValue* right);
// Appends the text of a value; an undefined value reports "unable to add
// undefined to a string" and appends nothing.
StringBuilder* StringBuilder_AppendValue(StringBuilder* builder, const RValue* value);
