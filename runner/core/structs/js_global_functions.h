// The global functions parseInt and parseFloat, and the native function of
// the global functions this runtime does not provide.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

void JS_ParseInt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_ParseFloat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Raises the ReferenceError "unimplemented function": the four URI
// functions and the Date prototype's methods other than toISOString.
void JS_UnimplementedFunction(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                              RValue* args);
