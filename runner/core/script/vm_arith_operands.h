// The typed way of the arithmetic, logic and shift instructions: operands
// read unboxed from their stack items, variables re-typed by the kind they
// hold, strings read as numbers where the instruction wants numbers, and
// the result written where the operands lay.
#pragma once

#include <cstdint>

#include "runner/base/int_arith.h"
#include "runner/core/script/vm.h"

struct RefCountedString;

// The variables an instruction cannot use, by the kind they hold; indexes
// into the message lists below.
enum VMArithBadKind : int32_t {
  VM_BAD_ARRAY = 0,
  VM_BAD_PTR = 1,
  VM_BAD_UNDEFINED = 2,
  VM_BAD_OTHER = 3,
};

// The four variable texts most instructions share, after their prefix.
#define VM_ARITH_KIND_TEXTS(prefix)                                                     \
  {                                                                                     \
    prefix "illegal array use", prefix "illegal pointer use", prefix "undefined value", \
        prefix "Malformed variable"                                                     \
  }

// The error texts of one two-operand instruction.
struct VMArithTexts {
  const char* right_kind[4];  // by VMArithBadKind
  const char* left_kind[4];
  // A string that gives no number; null for the instructions that operate
  // on strings themselves.
  const char* string_error;
  // The same for a variable right operand.
  const char* right_variable_string_error;
  const char* execution_error;
};

struct VMArithOperand {
  // The item's type, a variable re-typed by its kind (number and bool read
  // as double, int32 as int, int64 as int64, string as string); a converted
  // string is a double. A variable of an unusable kind keeps type variable.
  uint32_t type;
  bool variable;  // the item was a variable item
  union {
    double d;
    int32_t i;  // int and bool items
    int64_t l;
    RefCountedString* s;
  };
  // What the item held references to; released with the pair.
  RValue owned;
};

// The two operands of a typed instruction. The instruction consumes both
// items: their references go when the pair goes, also when a runtime error
// unwinds through the handler.
struct VMArithPair {
  VMArithOperand left;
  VMArithOperand right;
  uint8_t* end;  // just above the left item: where the result ends
  bool variable_result;
  VMArithPair() = default;
  VMArithPair(const VMArithPair&) = delete;
  VMArithPair& operator=(const VMArithPair&) = delete;
  ~VMArithPair();
  // Left type in the high digit: 0x20 is an int with a double.
  uint32_t Code() const { return left.type << 4 | right.type; }
};

// A result: kind number (double), int32, int64, string or bool.
struct VMArithResult {
  uint32_t kind;
  union {
    double d;
    int32_t i;
    int64_t l;
    RefCountedString* s;
  };
};

inline VMArithResult VMArith_Double(double x) {
  VMArithResult r;
  r.kind = KIND_NUMBER;
  r.d = x;
  return r;
}
inline VMArithResult VMArith_Int32(int32_t x) {
  VMArithResult r;
  r.kind = KIND_INT32;
  r.i = x;
  return r;
}
inline VMArithResult VMArith_Int64(int64_t x) {
  VMArithResult r;
  r.kind = KIND_INT64;
  r.l = x;
  return r;
}
inline VMArithResult VMArith_String(RefCountedString* s) {
  VMArithResult r;
  r.kind = KIND_STRING;
  r.s = s;
  return r;
}
inline VMArithResult VMArith_Bool(bool b) {
  VMArithResult r;
  r.kind = KIND_BOOL;
  r.i = b ? 1 : 0;
  return r;
}

// Takes the right item at sp, then the left item above it, re-typing
// variables and (with texts.string_error) converting strings; every
// unusable operand is a fatal error with the texts' message. False, after
// the fatal error naming the operation and with nothing taken, when the
// items are not of the word's types.
bool VMArith_ReadPair(VMArithPair* pair, uint32_t word, uint8_t* sp, const VMArithTexts& texts,
                      const char* operation, VMContext* context);
// Writes the result so that it ends where the left item ended (a variable
// item when either operand was a variable item); gives its address.
uint8_t* VMArith_Push(const VMContext* context, const VMArithPair& pair,
                      const VMArithResult& result);
// The instruction's fatal error; gives the stack pointer above both
// operands, which are consumed all the same.
uint8_t* VMArith_Fail(const VMArithPair& pair, const char* text, VMContext* context);

// A typed two-operand instruction: reads the pair, lets compute fill the
// result (giving null) or name the text of its fatal error, and writes the
// result in the operands' place. compute: (const VMArithPair&,
// VMArithResult*) -> const char*.
template <typename Compute>
inline uint8_t* VMArith_Binary(uint32_t word, uint8_t* sp, const VMArithTexts& texts,
                               const char* operation, VMContext* context, Compute compute) {
  VMArithPair pair;
  if (!VMArith_ReadPair(&pair, word, sp, texts, operation, context)) return sp;
  VMArithResult result;
  if (const char* error = compute(pair, &result)) return VMArith_Fail(pair, error, context);
  return VMArith_Push(context, pair, result);
}

// The integer pairs: int32 with int32 gives op.I32's int32; int64 with an
// int32 or int64 gives op.I64's int64. False for every other pair.
template <typename Op>
inline bool VMArith_IntegerPair(const VMArithPair& p, VMArithResult* out, const Op& op) {
  switch (p.Code()) {
    case 0x22: *out = VMArith_Int32(op.I32(p.left.i, p.right.i)); return true;
    case 0x23: *out = VMArith_Int64(op.I64(int64_t(p.left.i), p.right.l)); return true;
    case 0x32: *out = VMArith_Int64(op.I64(p.left.l, int64_t(p.right.i))); return true;
    case 0x33: *out = VMArith_Int64(op.I64(p.left.l, p.right.l)); return true;
    default: return false;
  }
}

// The kind of a variable as a type of the typed way (VM_TYPE_DOUBLE, _INT,
// _INT64, _STRING), or VM_TYPE_VARIABLE with *bad set.
uint32_t VMArith_TypeOfKind(uint32_t kind, VMArithBadKind* bad);

// A new record holding a's text followed by b's (no record or no text
// counts as empty).
RefCountedString* VMArith_Join(const RefCountedString* a, const RefCountedString* b);
// The text of a string operand, or null.
const char* VMArith_Text(const RefCountedString* s);
