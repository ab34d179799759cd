// "conv": changes the type of the top item in place, by the table of typed
// conversions or, in its two language modes, to a bool or a number.
#include <cstdarg>
#include <cstdio>

#include "runner/base/int_arith.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"

namespace {

// Mode bits in the instruction word that DoConv tests before the typed path. The boolean bit is
// tested first, so a word with both bits set converts to a bool.
constexpr uint32_t kToBooleanMode = 0x100;
constexpr uint32_t kToNumberMode = 0x200;
// Buffer size for NumberText. vsnprintf cuts longer text to 63 characters plus the terminator.
constexpr int32_t kNumberTextSize = 64;

// The top item read unboxed: a variable takes the type of what it holds.
struct Unboxed {
  uint32_t type;
  union {
    double d;
    float f;
    int32_t i;  // int and bool
    int64_t l;
    RefCountedString* s;
  };
};

// Only scalar and string types are read. For a variable or any other type, u keeps its type and a
// zeroed payload, and the caller unboxes the value instead.
Unboxed ReadItem(uint32_t type, const uint8_t* item) {
  Unboxed u;
  u.type = type;
  // Clears all 8 bytes of the union, so a 4-byte int or float leaves no stale upper bytes behind.
  u.l = 0;
  switch (type) {
    case VM_TYPE_DOUBLE: u.d = VMItem_Get<double>(item); break;
    case VM_TYPE_FLOAT: u.f = VMItem_Get<float>(item); break;
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: u.i = VMItem_Get<int32_t>(item); break;
    case VM_TYPE_INT64: u.l = VMItem_Get<int64_t>(item); break;
    case VM_TYPE_STRING: u.s = VMItem_Get<RefCountedString*>(item); break;
    default: break;
  }
  return u;
}

// The error text of a variable whose kind no typed conversion takes, or
// null when the variable unboxes (into u).
const char* Unbox(const RValue* v, uint32_t target, Unboxed* u) {
  u->l = 0;
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
      // Numbers and bools both unbox as the double in real. A bool variable therefore converts
      // like a double: to a bool it becomes real > 0.5.
      u->type = VM_TYPE_DOUBLE;
      u->d = v->real;
      return nullptr;
    case KIND_STRING:
      u->type = VM_TYPE_STRING;
      u->s = v->str;
      return nullptr;
    case KIND_INT32:
      u->type = VM_TYPE_INT;
      u->i = v->i32;
      return nullptr;
    case KIND_INT64:
    // An object unboxes as its 64-bit field and then converts like an int64.
    case KIND_OBJECT:
      u->type = VM_TYPE_INT64;
      u->l = v->i64;
      return nullptr;
    case KIND_UNDEFINED:
    case KIND_NULL:
      // Undefined and null are accepted only for a bool target, where they become false (0).
      if (target != VM_TYPE_BOOL) return "DoConv :1: illegal undefined/null use";
      u->type = VM_TYPE_BOOL;
      u->i = 0;
      return nullptr;
    case KIND_ARRAY: return "DoConv :1: illegal array use";
    case KIND_PTR: return "DoConv :1: illegal pointer use";
    case KIND_UNSET: return "DoConv :1: Could not find variable";
    default: return "DoConv :1: Malformed variable";
  }
}

// Releases a string source once it has been parsed, on every exit.
class ParsedString {
 public:
  // Takes over the reference to the record. Because the object is a temporary in Convert, the text
  // stays valid until the parse call in that full expression has returned.
  explicit ParsedString(RefCountedString* record) : record_(record) {}
  ~ParsedString() {
    if (record_ != nullptr) RefCountedString_Release(record_);
  }
  ParsedString(const ParsedString&) = delete;
  ParsedString& operator=(const ParsedString&) = delete;
  // A string item may be null: it reads as the empty text.
  const char* Text() const {
    return record_ != nullptr && record_->text != nullptr ? record_->text : "";
  }

 private:
  RefCountedString* record_;
};

// The parse errors are reported; what was parsed (0 when nothing) is used.
double ParseReal(const char* text) {
  bool failed = false;
  return String_ToReal(text, true, &failed);
}
int64_t ParseInt64(const char* text) {
  bool failed = false;
  return String_ToInt64(text, true, &failed);
}

// The printf format attribute lets the compiler check each NumberText call's arguments against its
// format.
RefCountedString* NumberText(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefCountedString* NumberText(const char* format, ...) {
  char text[kNumberTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return RefCountedString_FromText(text);
}


// The item that ends at `end`, rewritten from u to the target type. The
// caller has refused every pair outside the table.
uint8_t* Convert(const VMContext* context, const Unboxed& u, uint32_t target, uint8_t* end) {
  // The outer switch picks the target type and the inner switch the source type. The result is
  // pushed down from end, and the new stack top is returned.
  switch (target) {
    case VM_TYPE_DOUBLE: {
      double d = 0;
      switch (u.type) {
        case VM_TYPE_DOUBLE: d = u.d; break;
        case VM_TYPE_FLOAT: d = u.f; break;
        case VM_TYPE_INT: d = u.i; break;
        case VM_TYPE_INT64: d = double(u.l); break;
        case VM_TYPE_BOOL: d = u.i != 0 ? 1.0 : 0.0; break;
        // The ParsedString temporary releases the string record once the parse finishes, so the
        // reference taken off the stack is not leaked.
        case VM_TYPE_STRING: d = ParseReal(ParsedString(u.s).Text()); break;
        default: break;
      }
      return VMItem_Push(context, end, d);
    }
    case VM_TYPE_FLOAT: {
      float f = 0;
      switch (u.type) {
        case VM_TYPE_DOUBLE: f = float(u.d); break;
        case VM_TYPE_FLOAT: f = u.f; break;
        case VM_TYPE_INT: f = float(u.i); break;
        case VM_TYPE_INT64: f = float(u.l); break;
        case VM_TYPE_BOOL: f = u.i != 0 ? 1.0f : 0.0f; break;
        case VM_TYPE_STRING: f = float(ParseReal(ParsedString(u.s).Text())); break;
        default: break;
      }
      return VMItem_Push(context, end, f);
    }
    case VM_TYPE_INT: {
      int32_t i = 0;
      switch (u.type) {
        case VM_TYPE_DOUBLE: i = IntArith_TruncInt32(u.d); break;
        case VM_TYPE_FLOAT: i = IntArith_TruncInt32(u.f); break;
        case VM_TYPE_INT: i = u.i; break;
        // Keeps only the low 32 bits. For example, 4294967301 (0x100000005) becomes 5.
        case VM_TYPE_INT64: i = int32_t(uint32_t(uint64_t(u.l))); break;
        case VM_TYPE_BOOL: i = u.i != 0 ? 1 : 0; break;
        case VM_TYPE_STRING:
          // The text is parsed as an int64 and then cut to its low 32 bits, the same way as an
          // int64 source.
          i = int32_t(uint32_t(uint64_t(ParseInt64(ParsedString(u.s).Text()))));
          break;
        default: break;
      }
      return VMItem_Push(context, end, i);
    }
    case VM_TYPE_INT64: {
      int64_t l = 0;
      switch (u.type) {
        case VM_TYPE_DOUBLE: l = IntArith_TruncInt64(u.d); break;
        case VM_TYPE_FLOAT: l = IntArith_TruncInt64(u.f); break;
        case VM_TYPE_INT: l = u.i; break;
        case VM_TYPE_INT64: l = u.l; break;
        case VM_TYPE_BOOL: l = u.i != 0 ? 1 : 0; break;
        case VM_TYPE_STRING: l = ParseInt64(ParsedString(u.s).Text()); break;
        default: break;
      }
      return VMItem_Push(context, end, l);
    }
    case VM_TYPE_BOOL: {
      int32_t b = 0;
      switch (u.type) {
        // Double and float use a 0.5 threshold: 0.4 gives false and 0.6 gives true. The integer
        // cases below test > 0, so -1 gives false.
        case VM_TYPE_DOUBLE: b = u.d > 0.5; break;
        case VM_TYPE_FLOAT: b = u.f > 0.5f; break;
        case VM_TYPE_INT: b = u.i > 0; break;
        case VM_TYPE_INT64: b = u.l > 0; break;
        case VM_TYPE_BOOL: b = u.i != 0; break;
        case VM_TYPE_STRING: {
          bool failed = false;
          b = String_ToBool(ParsedString(u.s).Text(), true, &failed);
          break;
        }
        default: break;
      }
      return VMItem_Push(context, end, b);
    }
    case VM_TYPE_VARIABLE: {
      RValue v;
      RValue_SetUndefined(&v);
      switch (u.type) {
        case VM_TYPE_DOUBLE: RValue_SetReal(&v, u.d); break;
        case VM_TYPE_FLOAT: RValue_SetReal(&v, u.f); break;
        case VM_TYPE_INT: RValue_SetReal(&v, u.i); break;
        case VM_TYPE_INT64: RValue_SetInt64(&v, u.l); break;
        case VM_TYPE_BOOL: RValue_SetBool(&v, u.i != 0); break;
        case VM_TYPE_STRING:
          // The record is stored without a ParsedString, so unlike the parsing cases it is not
          // released here. The variable takes the reference that came off the stack.
          v.str = u.s;
          v.flags = 0;
          v.kind = KIND_STRING;
          break;
        default: break;
      }
      return VMItem_PushValue(context, end, v);
    }
    case VM_TYPE_STRING: {
      RefCountedString* s = nullptr;
      switch (u.type) {
        case VM_TYPE_DOUBLE: s = NumberText("%g", u.d); break;
        case VM_TYPE_FLOAT: s = NumberText("%g", double(u.f)); break;
        case VM_TYPE_INT: s = NumberText("%d", u.i); break;
        case VM_TYPE_INT64: s = NumberText("%lld", static_cast<long long>(u.l)); break;
        case VM_TYPE_BOOL: s = RefCountedString_FromText(u.i != 0 ? "true" : "false"); break;
        // A string-to-string conversion hands back the same record.
        case VM_TYPE_STRING: s = u.s; break;
        default: break;
      }
      // A string item is one pointer wide, so it is written by hand just below end, and that
      // address becomes the new top.
      end -= sizeof s;
      VMItem_PutString(context, end, s);
      return end;
    }
    // An unknown target pushes nothing, leaving the stack top at end with the source item gone.
    default: return end;
  }
}

// A variable no typed conversion takes, converted as a whole value by the
// argument readers (after its error, when errors are suppressed). A target
// of type variable was refused before.
uint8_t* ConvertWhole(const VMContext* context, RValue* v, uint32_t target, uint8_t* end) {
  // The Arg_* readers already produce the target type, so Convert's inner switch only passes the
  // value through. A string target gets a new record built from the value's text.
  Unboxed u;
  u.l = 0;
  switch (target) {
    case VM_TYPE_DOUBLE:
      u.type = VM_TYPE_DOUBLE;
      u.d = Arg_GetReal(v, 0);
      break;
    case VM_TYPE_FLOAT:
      u.type = VM_TYPE_FLOAT;
      u.f = Arg_GetFloat(v, 0);
      break;
    case VM_TYPE_INT:
      u.type = VM_TYPE_INT;
      u.i = Arg_GetInt32(v, 0);
      break;
    case VM_TYPE_INT64:
      u.type = VM_TYPE_INT64;
      u.l = Arg_GetInt64(v, 0);
      break;
    case VM_TYPE_BOOL:
      u.type = VM_TYPE_BOOL;
      u.i = Arg_GetBool(v, 0) ? 1 : 0;
      break;
    default: {
      // The text starts empty. base stays null if nothing is appended, which is why the empty text
      // is used in that case.
      GrowingText text = {nullptr, nullptr, 0};
      RValue_AppendText(&text, v);
      u.type = VM_TYPE_STRING;
      u.s = RefCountedString_FromText(text.base != nullptr ? text.base : "");
      CodeMain_Free(text.base);
      break;
    }
  }
  // The variable is freed only after its value has been read into u. For a string target, u.s is a
  // separate new record.
  RValue_Free(v);
  return Convert(context, u, target, end);
}

uint8_t* ConvertTyped(uint32_t word, uint8_t* sp, VMContext* context) {
  // The word packs the source type and the target type.
  const uint32_t source = VM_FirstType(word);
  const uint32_t target = VM_SecondType(word);
  // Types past string are refused, and so is variable to variable, because Convert has no unboxed
  // form for that pair.
  if (source > VM_TYPE_STRING || target > VM_TYPE_STRING ||
      (source == VM_TYPE_VARIABLE && target == VM_TYPE_VARIABLE)) {
    VM_FatalError(context, "DoConv :: Execution Error");
    return sp;
  }
  // Stops when the top item does not have the source type.
  if (!VMItem_Expect(context, sp, "DoConv", source)) return sp;
  // end is the address just past the source item; the result is written back down from there.
  uint8_t* end = sp + VM_OperandSize(source);
  // The converted item gives up what it held: a string goes with u.
  Unboxed u = ReadItem(source, sp);
  // Taking the string moves its reference into u. Convert then releases it after parsing, or hands
  // it on unchanged.
  if (source == VM_TYPE_STRING) VMItem_TakeString(context, sp);
  if (source == VM_TYPE_VARIABLE) {
    RValue v = VMItem_TakeValue(context, sp);
    if (const char* error = Unbox(&v, target, &u)) {
      VM_FatalError(context, "%s", error);
      // An unset variable pushes no result, and sp comes back unchanged.
      if (RValue_Kind(&v) == KIND_UNSET) return sp;
      // When the fatal error returns, any other kind is still converted as a whole value.
      return ConvertWhole(context, &v, target, end);
    }
  }
  return Convert(context, u, target, end);
}

// Takes the top item as a full value; unset raises the ReferenceError.
RValue ReadValue(const VMContext* context, uint32_t type, const uint8_t* sp) {
  RValue v;
  RValue_SetUndefined(&v);
  VMItem_Take(context, &v, type, sp);
  // An unset value raises the ReferenceError; the value read is returned afterwards.
  if (RValue_Kind(&v) == KIND_UNSET) JS_ThrowReferenceError("could not find lhs variable on conv");
  return v;
}

uint8_t* ConvertToBoolean(uint32_t word, uint8_t* sp, VMContext* context) {
  const uint32_t source = VM_FirstType(word);
  if (!VMItem_Expect(context, sp, "DoConv", source)) return sp;
  RValue v = ReadValue(context, source, sp);
  // JS truthiness is stored as int32 0 or 1 in the place the source item took up.
  int32_t b = JS_ToBoolean(&v) ? 1 : 0;
  RValue_Free(&v);
  return VMItem_Push(context, sp + VM_OperandSize(source), b);
}

uint8_t* ConvertToNumber(uint32_t word, uint8_t* sp, VMContext* context) {
  const uint32_t source = VM_FirstType(word);
  if (!VMItem_Expect(context, sp, "DoConv", source)) return sp;
  uint8_t* end = sp + VM_OperandSize(source);
  RValue v = ReadValue(context, source, sp);
  RValue number;
  RValue_SetUndefined(&number);
  // The last argument is false. A status other than OK or unwinding means the value could not
  // become a number.
  int status = JS_ToNumber(&number, &v, false);
  RValue_Free(&v);
  // While unwinding, the item is dropped and nothing is pushed.
  if (status == JS_STATUS_UNWINDING) return end;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("DoConv - could not convert expr to a number");
    // Without the struct runtime the error returns; undefined keeps the
    // item a full value.
    RValue_SetUndefined(&number);
  }
  return VMItem_PushValue(context, end, number);
}

}  // namespace

VM_HANDLER(DoConv) {
  // Each mode takes only the source type from the word. The typed path alone uses the target type.
  if ((word & kToBooleanMode) != 0) return ConvertToBoolean(word, sp, context);
  if ((word & kToNumberMode) != 0) return ConvertToNumber(word, sp, context);
  return ConvertTyped(word, sp, context);
}
