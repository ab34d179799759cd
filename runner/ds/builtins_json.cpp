// The JSON builtins: maps to JSON text and back (json_encode, json_decode),
// any value to JSON text and back (json_stringify, json_parse).
#include "runner/ds/builtins_json.h"

#include <json-c/json_object.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/ds_json.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"

namespace {

// Frees a tree on every way out.
struct TreeGuard {
  // The guard owns one reference, which json_object_put releases when the guard leaves scope.
  // json-c's put does nothing for null, so the result of a failed parse can be guarded too.
  explicit TreeGuard(json_object* tree) : node(tree) {}
  ~TreeGuard() { json_object_put(node); }
  // Copying is deleted so that the one reference is released exactly once.
  TreeGuard(const TreeGuard&) = delete;
  TreeGuard& operator=(const TreeGuard&) = delete;
  json_object* node;
};

// Quotes inside the text are not escaped: such a text does not parse.
std::string WrapAsString(const std::string& text) {
  // Produces a one-member object. For example, the text abc becomes { "default" : "abc" }.
  return "{ \"default\" : \"" + text + "\" }";
}

// An object text stays; an array text becomes the "default" member, any
// other text the "default" string.
std::string WrapForDecode(const std::string& text) {
  // Leading and trailing white space is skipped only to find the first and last significant
  // characters. The text that is returned keeps its spaces.
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  // Empty or all-blank text has no brackets to test, so it becomes the "default" string.
  if (last == first) return WrapAsString(text);
  const char open = text[first];
  const char close = text[last - 1];
  if (open == '{' && close == '}') return text;
  // For example, [1,2] becomes { "default" : [1,2] }, so an array also decodes to a map.
  if (open == '[' && close == ']') return "{ \"default\" : " + text + " }";
  return WrapAsString(text);
}

void F_JsonEncode(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                  RValue* args) {
  const int32_t handle = Arg_GetInt32(args, 0);
  std::string text;
  {
    // The lock covers only the lookup and the writing of the map. The result string is set after
    // it is released.
    DsLock lock;
    const DsTable* maps = DsTable_Of(DS_KIND_MAP);
    // A handle that names no map leaves the text empty, so the result is the empty string and no
    // error is reported.
    if (DsTable_IsValid(maps, handle)) {
      JSON_WriteMap(static_cast<const CDS_Map*>(maps->slots[handle]), &text);
    }
  }
  RValue_SetString(&result, text.c_str());
}

void F_JsonDecode(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                  RValue* args) {
  // Every failure path below returns with this -1, which means no map was made.
  RValue_SetReal(&result, -1.0);
  std::string text;
  if (RValue_Kind(&args[0]) == KIND_STRING) {
    const RefCountedString* string = args[0].str;
    if (string == nullptr || string->text == nullptr) return;
    text = string->text;
  } else {
    char number[400];
    // A number is wrapped as a string member with two decimals. For example, 3.14159 gives {
    // "default" : "3.14" }.
    std::snprintf(number, sizeof number, "{ \"default\" : \"%.2f\" }", Arg_GetReal(args, 0));
    text = number;
  }
  // A leading UTF-8 byte order mark is dropped so that the first significant character can be a
  // brace or bracket.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  text = WrapForDecode(text);
  // The flat-map reader is tried first. On success, made holds the new map's handle and the full
  // parse is skipped.
  if (int32_t made = -1; JSON_ReadFlatMap(text.c_str(), &made)) {
    RValue_SetReal(&result, double(made));
    return;
  }
  json_object* tree = JSON_Parse(text.c_str());
  // Text that does not parse is tried once more as the "default" string, for example a bare word
  // such as hello.
  if (tree == nullptr) tree = JSON_Parse(WrapAsString(text).c_str());
  TreeGuard guard(tree);
  // The guard is already in place, so returning here still frees the tree.
  if (tree == nullptr || !json_object_is_type(tree, json_type_object)) return;
  // The lock is taken only to build the new map from the tree.
  DsLock lock;
  RValue_SetReal(&result, double(JSON_ObjectToNewDsMap(tree)));
}

void F_JsonStringify(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t argc,
                     RValue* args) {
  // With no argument an error is reported and the result is left untouched.
  if (argc < 1) {
    VM_ReportError("json_stringify expects a parameter");
    return;
  }
  std::string text;
  {
    // The guard is declared inside the lock's scope, so the tree is freed before the lock is
    // released.
    DsLock lock;
    TreeGuard tree(JSON_EncodeValue(&args[0]));
    JSON_WriteText(tree.node, &text);
  }
  RValue_SetString(&result, text.c_str());
}

void F_JsonParse(RValue& result, CInstance* /*self*/, CInstance* /*other*/, int32_t /*argc*/,
                 RValue* args) {
  if (RValue_Kind(&args[0]) != KIND_STRING) {
    VM_ReportError("json_parse : expects a string argument");
    return;
  }
  // The result is cleared to undefined before parsing, so each error path below leaves it
  // undefined.
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  const RefCountedString* string = args[0].str;
  json_object* tree =
      string != nullptr && string->text != nullptr ? JSON_Parse(string->text) : nullptr;
  if (tree == nullptr) {
    VM_ReportError("JSON parse error");
    return;
  }
  TreeGuard guard(tree);
  // The guard frees the tree after JSON_ToValue has built the script value from it.
  JSON_ToValue(tree, &result);
}

}  // namespace

void JsonBuiltins_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"json_encode", F_JsonEncode, 1},
      {"json_decode", F_JsonDecode, 1},
      {"json_stringify", F_JsonStringify, 1},
      {"json_parse", F_JsonParse, 1},
  };
  BuiltinRows_Register(kRows);
}
