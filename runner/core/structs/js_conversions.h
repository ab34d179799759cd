// The conversions between script values (ToPrimitive, ToBoolean, ToNumber,
// ToInteger, ToInt32, ToUint32, ToString, ToObject) and the callable test.
// Status results: 0 done, 1 the conversion is impossible (the caller raises
// a TypeError or falls back), 2 a script exception is unwinding.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

constexpr int JS_STATUS_OK = 0;
constexpr int JS_STATUS_TYPE_ERROR = 1;
constexpr int JS_STATUS_UNWINDING = 2;

int F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint);
int JS_Object_DefaultValue(KKObjectBase* object, RValue* out, int32_t hint);
bool JS_ToBoolean(const RValue* value);
int JS_ToNumber(RValue* out, const RValue* value, bool prefer_int64);
double JS_ToInteger(const RValue* value);
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
int JS_ToString(RValue* out, const RValue* value);
int F_JS_ToObject(RValue* out, const RValue* value);
int JS_ToObjectForCall(RValue* out, const RValue* value);
int JS_ToObjectIfObject(RValue* out, const RValue* value);
bool JS_IsCallable(const RValue* value);
