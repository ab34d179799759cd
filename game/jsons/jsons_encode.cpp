// jsons_encode: one script value as compact JSON text. Strings, arrays and
// structs each build their text in a growable buffer of their own, deleted
// on every exit; a value of another kind throws JsonStructTypeException.
// The nesting is bounded, so a value that contains itself ends in a runtime
// error rather than a native stack overflow.
#include <cstring>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_nesting.h"
#include "game/jsons/jsons_text.h"
#include "game/jsons/jsons_work_buffer.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_errors.h"

namespace {

const char kName[] = "vsl_Script_jsons_encode";
// Nesting counter shared by every Jsons_Encode call, including the nested ones that EncodeOne
// makes; each call hands it to a JsonsNesting guard.
int32_t g_depth = 0;

RValue Number(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}

// The escape table: a code and the text written in its place.
struct Escape {
  int32_t code;
  const char* text;
};
// Each character's ord is checked against these codes. The first match writes its text; any other
// character, including other control characters and '/', is copied unchanged. For example, code 10
// writes a backslash followed by n.
constexpr Escape kEscapes[] = {{34, "\\\""}, {10, "\\n"}, {13, "\\r"}, {92, "\\\\"},
                               {9, "\\t"},   {11, "\\v"}, {8, "\\b"},  {7, "\\a"}};

// The branch's own buffer: growable, alignment 1.
class TextBuffer {
 public:
  // Creates the buffer with buffer_create (initial size, grow kind, alignment 1) and keeps its
  // index in buffer_, which Finish later deletes.
  TextBuffer(CInstance* self, double size) : self_(self), buffer_(self) {
    const RValue initial = Number(size), kind = Number(BUFFER_GROW), alignment = Number(1);
    Jsons_Call(jsons_fn::buffer_create, self, buffer_.index, {&initial, &kind, &alignment});
  }
  void Write(const RValue* text) { WriteAs(BUFFER_TEXT, text); }
  void Write(const char* text) {
    Local piece;
    RValue_SetString(&piece.value, text);
    Write(&piece.value);
  }
  // The closing delimiter with its zero byte, then the text read back and
  // the buffer deleted.
  void Finish(const char* closing, RValue& result) {
    Local piece;
    RValue_SetString(&piece.value, closing);
    // The closing piece is written as a string type so a zero byte ends the text; reading a string
    // from offset 0 then returns everything written up to that byte.
    WriteAs(BUFFER_STRING, &piece.value);
    const RValue start = Number(0), zero = Number(0), type = Number(BUFFER_STRING);
    Local ignored;
    Jsons_Call(jsons_fn::buffer_seek, self_, ignored.value, {&buffer_.index, &start, &zero});
    Jsons_Call(jsons_fn::buffer_read, self_, result, {&buffer_.index, &type});
    buffer_.Delete();
  }

 private:
  void WriteAs(int32_t kind, const RValue* text) {
    const RValue type = Number(kind);
    Local ignored;
    Jsons_Call(jsons_fn::buffer_write, self_, ignored.value, {&buffer_.index, &type, text});
  }

  CInstance* self_;
  JsonsWorkBuffer buffer_;
};

// jsons_encode of one value, with exactly that one argument.
void EncodeOne(CInstance* self, CInstance* other, const RValue* value, RValue* out) {
  RValue_Free(out);
  RValue* pointer = const_cast<RValue*>(value);
  // Nested values go back through the entry point, so each one gets the same depth guard and type
  // dispatch as the top-level value.
  Jsons_Encode(self, other, *out, 1, &pointer);
}

void EncodeString(CInstance* self, const RValue* value, RValue& result) {
  JsonsTextScope reading(value);
  Local length;
  JsonsText_Length(self, value, &length.value);
  TextBuffer buffer(self, 32);
  buffer.Write("\"");
  const double count = RValue_ToReal(&length.value);
  // Character positions start at 1 and the count is inclusive. For "a\nb" (length 3): i=1 writes
  // a, i=2 has code 10 and writes \n as two characters, i=3 writes b, giving "a\nb" in quotes.
  for (double i = 1; i <= count; i += 1) {
    Local character, code;
    const RValue position = Number(i);
    JsonsText_CharAt(self, value, &position, &character.value);
    Jsons_Call(jsons_fn::ord, self, code.value, {&character.value});
    const char* escaped = nullptr;
    for (const Escape& escape : kEscapes) {
      if (RValue_ToReal(&code.value) == escape.code) {
        escaped = escape.text;
        break;
      }
    }
    if (escaped != nullptr) {
      buffer.Write(escaped);
    } else {
      buffer.Write(&character.value);
    }
  }
  buffer.Finish("\"", result);
}

void EncodeArray(CInstance* self, CInstance* other, const RValue* value, RValue& result) {
  TextBuffer buffer(self, 64);
  Local length, array;
  Jsons_Call(jsons_fn::array_length, self, length.value, {value});
  RValue_Copy(&array.value, value);
  buffer.Write("[");
  const double count = RValue_ToReal(&length.value);
  // A comma goes before every element except the first, so there is no trailing comma: elements 1
  // and 2 give "[", "1", ",", "2", "]".
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) buffer.Write(",");
    Local item, text;
    const RValue* element = RValue_ArrayElement(&array.value, i);
    // If the element read gives null, item is encoded exactly as Local constructed it.
    if (element != nullptr) RValue_Copy(&item.value, element);
    EncodeOne(self, other, &item.value, &text.value);
    buffer.Write(&text.value);
  }
  buffer.Finish("]", result);
}

// A method member of a JsonStruct called with the struct as self.
void CallMember(const RValue* object, int32_t id, CInstance* self, int32_t argc, RValue** args,
                RValue* out) {
  Local method;
  // The method value is copied out of the member and then called with the struct itself as self.
  RValue_Copy(&method.value, Jsons_Read(object, id));
  RValue_Free(out);
  VM_CallMethodValue(JS_AsSelf(object->obj), self, *out, argc, method.value, args);
}

void EncodeStruct(CInstance* self, CInstance* other, const RValue* value, RValue& result) {
  TextBuffer buffer(self, 64);
  Local kind, keys, length;
  Jsons_Call(jsons_fn::instanceof, self, kind.value, {value});
  // A JsonStruct gets its keys from its own kKeys method and its values from kGet, so its key
  // order is the one that method returns. Any other struct uses variable_struct_get_names and
  // variable_struct_get.
  const bool ordered = Jsons_IsText(&kind.value, "JsonStruct");
  if (ordered) {
    CallMember(value, jsons_id::kKeys, self, 0, nullptr, &keys.value);
  } else {
    Jsons_Call(jsons_fn::variable_struct_get_names, self, keys.value, {value});
  }
  Jsons_Call(jsons_fn::array_length, self, length.value, {&keys.value});
  buffer.Write("{");
  const double count = RValue_ToReal(&length.value);
  for (int32_t i = 0; i < count; ++i) {
    Local key, text, member;
    const RValue* element = RValue_ArrayElement(&keys.value, i);
    if (element != nullptr) RValue_Copy(&key.value, element);
    if (i > 0) buffer.Write(",");
    // Keys are encoded with EncodeOne, so a string key gets quotes and escapes like any other
    // string.
    EncodeOne(self, other, &key.value, &text.value);
    buffer.Write(&text.value);
    buffer.Write(":");
    if (ordered) {
      RValue* pointer = &key.value;
      CallMember(value, jsons_id::kGet, self, 1, &pointer, &member.value);
    } else {
      Jsons_Call(jsons_fn::variable_struct_get, self, member.value, {value, &key.value});
    }
    EncodeOne(self, other, &member.value, &text.value);
    buffer.Write(&text.value);
  }
  buffer.Finish("}", result);
}

// Builds the exception by calling new_object with the type_exception constructor index and the
// value as its argument, then throws it; this function never returns.
[[noreturn]] void ThrowUnsupported(CInstance* self, const RValue* value) {
  Local constructor, exception;
  RValue_SetReal(&constructor.value, jsons_fn::type_exception.index);
  Jsons_Call(jsons_fn::new_object, self, exception.value, {&constructor.value, value});
  JS_ThrowValue(&exception.value);
}

}  // namespace

RValue& Jsons_Encode(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                     RValue** args) {
  CompiledCallScope scope(kName, self, 1);
  RValue_Free(&result);
  // Result starts as undefined, so the early return on too-deep nesting gives undefined.
  RValue_SetUndefined(&result);
  JsonsNesting depth(g_depth);
  if (depth.TooDeep("jsons_encode")) return result;
  const RValue* value = Jsons_Arg(argc, args, 0);
  Local kind;
  Jsons_Call(jsons_fn::typeof_, self, kind.value, {value});
  const char* name = Jsons_TextOf(&kind.value);
  // All three numeric kinds are formatted by the string builtin, not written by hand.
  if (std::strcmp(name, "number") == 0 || std::strcmp(name, "int64") == 0 ||
      std::strcmp(name, "int32") == 0) {
    Jsons_Call(jsons_fn::string, self, result, {value});
  } else if (std::strcmp(name, "string") == 0) {
    EncodeString(self, value, result);
  } else if (std::strcmp(name, "array") == 0) {
    EncodeArray(self, other, value, result);
  } else if (std::strcmp(name, "struct") == 0) {
    EncodeStruct(self, other, value, result);
  } else if (std::strcmp(name, "bool") == 0) {
    // A bool becomes the bare word true or false, and undefined becomes null; any kind not named
    // here goes to ThrowUnsupported.
    RValue_SetString(&result, RValue_ToBool(value) ? "true" : "false");
  } else if (std::strcmp(name, "undefined") == 0) {
    RValue_SetString(&result, "null");
  } else {
    ThrowUnsupported(self, value);
  }
  return result;
}
