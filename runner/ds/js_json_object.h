// The `JSON` object of the struct runtime: parse through json-c's tokenizer
// into plain objects and Array objects, stringify through the engine's JSON
// encoding. It lives with the data structures because only they link json-c.
#pragma once

#include <cstdint>

struct json_object;
class CInstance;
struct RValue;

// The parsed value as a script value: null a null pointer, true and false
// the reals 1 and 0, numbers reals, strings strings (the "@i64@...$i64$"
// form an int64), objects plain objects, arrays Array objects. A library
// type outside these leaves the result untouched.
void JSON_ToJSValue(json_object* node, RValue* result);
void JSON_ObjectToJSValue(json_object* object, RValue* result);
void JSON_ArrayToJSValue(json_object* array, RValue* result);

void JS_JSON_Parse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_JSON_Stringify(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);

// Makes the `JSON` object and adds it to the global object when it exists.
void JS_InitJSONObject();
