// String objects of the struct runtime: the `String` constructor with
// fromCharCode, String objects and their indexed characters, and the String
// prototype's methods that use no pattern. Positions count UTF-16 code
// units; concat, localeCompare, the case mappings and trim work on the
// UTF-8 text.
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;
struct RValue;

// Called once by the global set-up, after the Object and Function
// prototypes exist.
void JS_InitStringPrototype();

// `new String`: a String object of the argument's text.
void JS_String_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);
// Get callback of String objects: own members that hold a value, else the
// character at a canonical decimal index (undefined past the end), else
// unset so that the lookup goes on along the prototype chain.
void JS_String_GetCallback(KKObjectBase* object, RValue* out, const char* name);
// String.fromCharCode: the code units as UTF-8 (surrogate pairs joined).
void JS_String_FromCharCode(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                            RValue* args);

void JS_String_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
void JS_String_CharAt(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_String_CharCodeAt(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                          RValue* args);
void JS_String_Concat(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_String_IndexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
void JS_String_LastIndexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                           RValue* args);
void JS_String_LocaleCompare(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                             RValue* args);
void JS_String_Slice(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
void JS_String_Substring(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);
void JS_String_ToLowerCase(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                           RValue* args);
void JS_String_ToUpperCase(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                           RValue* args);
// toLocaleLowerCase and toLocaleUpperCase: the ReferenceError
// "unimplemented function".
void JS_String_Unimplemented(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                             RValue* args);
void JS_String_Trim(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);
