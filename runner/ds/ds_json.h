// JSON conversion of script values: maps with their marked nested lists and
// maps, lists, arrays and structs to json-c trees and back, and the JSON
// text of a tree. Parsing is json-c's, bounded in depth and size; writing is
// our own, in the layout the runtime's texts have always had (json-c's
// writer escapes form feed differently).
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/foundation/rvalue.h"

struct json_object;
class CDS_Map;
class CDS_List;
class KKObjectBase;

// Texts longer than this are refused before parsing.
constexpr int32_t JSON_TEXT_LIMIT = 64 << 20;
// Containers nest this deep at most: deeper ones encode as null, and a text
// nesting deeper does not parse.
constexpr int32_t JSON_MAX_DEPTH = 512;

// The JSON node of a value (null for null); takes "DsMutex". A container
// met again while its own encoding is in progress, or past the depth bound,
// encodes as null.
json_object* JSON_EncodeValue(const RValue* value);
json_object* JSON_EncodeMap(const CDS_Map* map);
json_object* JSON_EncodeList(const CDS_List* list);
json_object* JSON_EncodeArray(const RefDynamicArrayOfRValue* array);
json_object* Struct_ToJSONObject(KKObjectBase* object);

// The text of a tree: objects "{ \"k\": v, ... }", arrays "[ a, b ]", doubles
// by JSON_WriteDouble; null writes as null.
void JSON_WriteText(json_object* node, std::string* out);
// A JSON string: '"', '\\' and '/' escaped, control bytes as \b \t \n \r
// or \u00xx.
void JSON_WriteString(const char* text, size_t length, std::string* out);
// "%.32g" with ".0" when no '.' was written; infinities and NaN as the
// strings "infinity", "-infinity" and "nan".
void JSON_WriteDouble(double number, std::string* out);

// The JSON text of a map, as JSON_WriteText of JSON_EncodeMap writes it; a
// map whose keys are all strings is written without the tree. "DsMutex" held.
void JSON_WriteMap(const CDS_Map* map, std::string* out);

// The tree of a text, or null when it does not parse, nests too deep or is
// longer than JSON_TEXT_LIMIT (that refusal is logged). The caller frees it
// with json_object_put.
json_object* JSON_Parse(const char* text);

// With a valid map handle, *text (a memory-manager block or null) is
// replaced by the map's JSON text; otherwise nothing happens. "DsMutex".
void JSON_MapToText(int32_t handle, char** text);
// -1 when the text does not parse to an object. A negative handle makes a
// new map of the object and returns its handle; otherwise the members are
// added to that map (present keys keep their values) and -1 is returned.
int32_t JSON_TextToDsMap(const char* text, int32_t handle);

// When the text is an object of plain JSON whose members are all strings,
// numbers, true, false or null, makes a new map of it as JSON_ObjectToNewDsMap
// of its parsed tree would, without the tree, and returns true (the handle
// in *handle). False, with nothing done, for any other text: it is left to
// the parser.
bool JSON_ReadFlatMap(const char* text, int32_t* handle);
int32_t JSON_ObjectToNewDsMap(json_object* object);
int32_t JSON_ArrayToNewDsList(json_object* array);
void JSON_FillDsMap(json_object* object, CDS_Map* map);
void JSON_FillDsList(json_object* array, CDS_List* list);
// The value of a node that is no object or array (into an undefined value).
void JSON_ScalarToValue(json_object* node, RValue* value);
// Whether the text is the 64-bit integer form "@i64@<hex>$i64$" (more than
// 10 characters); its value then goes to *out.
bool JSON_ReadInt64Form(const char* text, int64_t* out);
// Objects become structs of class "___struct___", arrays script arrays.
void JSON_ToValue(json_object* node, RValue* value);
void JSON_ObjectToStruct(json_object* object, RValue* value);
void JSON_ArrayToScriptArray(json_object* array, RValue* value);
