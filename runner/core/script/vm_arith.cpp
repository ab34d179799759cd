// The arithmetic instructions "add", "sub", "mul", "div", "rem" and "mod":
// the typed way on unboxed stack items, and the object-runtime way for the
// modes that ask for it.
#include <cmath>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm_arith_object.h"
#include "runner/core/script/vm_arith_operands.h"
#include "runner/core/script/vm_instructions.h"

namespace {

// --- Error texts ------------------------------------------------------------

constexpr VMArithTexts kAddTexts = {VM_ARITH_KIND_TEXTS("DoAdd :1: "),
                                    VM_ARITH_KIND_TEXTS("DoAdd :2: "), nullptr, nullptr,
                                    "DoAdd :: Execution Error"};
constexpr VMArithTexts kSubTexts = {
    VM_ARITH_KIND_TEXTS("DoSub :1: "), VM_ARITH_KIND_TEXTS("DoSub :2: "),
    "DoSub :: Execution Engine - Cannot operate on string type",
    "DoSub :: Execution Engine - Cannot operate on string type", "DoSub:: Execution Error"};
constexpr VMArithTexts kMulTexts = {
    {"illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
    {"Variable is malformed", "illegal pointer use", "undefined value", "Variable is malformed"},
    nullptr,
    nullptr,
    "DoMul :: Execution Error"};
constexpr VMArithTexts kDivTexts = {
    VM_ARITH_KIND_TEXTS("DoDiv :1: "), VM_ARITH_KIND_TEXTS("DoDiv :2: "),
    "DoDiv :: Execution Engine - Cannot operate on string type",
    "DoDiv :1: Execution Engine - Cannot operate on string type", "DoDiv :: Execution Error"};
constexpr VMArithTexts kRemTexts = {
    VM_ARITH_KIND_TEXTS("DoRem :1: "), VM_ARITH_KIND_TEXTS("DoRem :2: "),
    "DoRem :: Execution Engine - Cannot operate on string type",
    "DoRem :1: Execution Engine - Cannot operate on string type", "DoRem :: Execution Error"};
constexpr VMArithTexts kModTexts = {
    VM_ARITH_KIND_TEXTS("DoMod :1: "), VM_ARITH_KIND_TEXTS("DoMod :2: "),
    "DoMod :: Execution Engine - Cannot operate on string type",
    "DoMod :: Execution Engine - Cannot operate on string type", "DoMod :: Execution Error"};

constexpr VMObjectTexts kAddNumericTexts = {
    "could not find variable before '+'", "could not find variable after '+'",
    "Could not convert left-hand-side of add operator to a number # 2",
    "Could not convert right-hand-side of add operator to a number # 2"};
constexpr VMObjectTexts kSubObjectTexts = {
    "could not find variable before '-'", "could not find variable after '-'",
    "Could not convert left-hand-side of subtraction operator to a number",
    "Could not convert right-hand-side of subtraction operator to a number"};
constexpr VMObjectTexts kMulObjectTexts = {
    "could not find lhs variable on multiply", "could not find lhs variable on multiply",
    "Could not convert left-hand-side of '*' operator to a number",
    "Could not convert right-hand-side of '*' operator to a number"};
constexpr VMObjectTexts kDivObjectTexts = {
    "could not find lhs variable on div", "could not find lhs variable on div",
    "Could not convert left-hand-side of '*' operator to a number",
    "Could not convert right-hand-side of '*' operator to a number"};
constexpr VMObjectTexts kModObjectTexts = {
    "could not find lhs variable on mod", "could not find lhs variable on mod",
    "Could not convert left-hand-side of '%' operator to a number",
    "Could not convert right-hand-side of '%' operator to a number"};

// --- The numeric pair rule --------------------------------------------------

struct AddOp {
  static double Real(double a, double b) { return a + b; }
  static int32_t I32(int32_t a, int32_t b) { return IntArith_Add32(a, b); }
  static int64_t I64(int64_t a, int64_t b) { return IntArith_Add64(a, b); }
};
struct SubOp {
  static double Real(double a, double b) { return a - b; }
  static int32_t I32(int32_t a, int32_t b) { return IntArith_Sub32(a, b); }
  static int64_t I64(int64_t a, int64_t b) { return IntArith_Sub64(a, b); }
};
struct MulOp {
  static double Real(double a, double b) { return a * b; }
  static int32_t I32(int32_t a, int32_t b) { return IntArith_Mul32(a, b); }
  static int64_t I64(int64_t a, int64_t b) { return IntArith_Mul64(a, b); }
};
// The integer divisions are reached only with a divisor that is not 0.
struct DivOp {
  static double Real(double a, double b) { return a / b; }
  static int32_t I32(int32_t a, int32_t b) { return IntArith_Div32(a, b); }
  static int64_t I64(int64_t a, int64_t b) { return IntArith_Div64(a, b); }
};

// Doubles with anything numeric give a double; int32 with int32 an int32;
// int64 with an int32 or int64 an int64. False for every other pair.
template <typename Op>
bool NumericPair(const VMArithPair& p, VMArithResult* out) {
  const VMArithOperand& l = p.left;
  const VMArithOperand& r = p.right;
  switch (p.Code()) {
    case 0x00:
      *out = VMArith_Double(Op::Real(l.d, r.d));
      return true;
    case 0x02:
      *out = VMArith_Double(Op::Real(l.d, double(r.i)));
      return true;
    case 0x20:
      *out = VMArith_Double(Op::Real(double(l.i), r.d));
      return true;
    case 0x03:
      *out = VMArith_Double(Op::Real(l.d, double(r.l)));
      return true;
    case 0x30:
      *out = VMArith_Double(Op::Real(double(l.l), r.d));
      return true;
    default:
      return VMArith_IntegerPair(p, out, Op{});
  }
}

// The pairs NumericPair does not take are the instruction's execution error.
template <typename Op>
const char* Numeric(const VMArithPair& pair, VMArithResult* out, const VMArithTexts& texts) {
  return NumericPair<Op>(pair, out) ? nullptr : texts.execution_error;
}

// The integer pairs of "div", "rem" and "mod" divide only by a divisor that
// is not 0.
bool IntegerDivisorIsZero(const VMArithPair& pair) {
  switch (pair.Code()) {
    case 0x22:
    case 0x32:
      return pair.right.i == 0;
    case 0x23:
    case 0x33:
      return pair.right.l == 0;
    default:
      return false;
  }
}

struct RemainderOp {
  static int32_t I32(int32_t a, int32_t b) { return IntArith_Rem32(a, b); }
  static int64_t I64(int64_t a, int64_t b) { return IntArith_Rem64(a, b); }
};

// The integer pairs of "rem" (DivOp's quotient) and "mod" (the remainder).
template <typename Op>
const char* IntegerDivision(const VMArithPair& pair, VMArithResult* out, const char* zero_text,
                            const VMArithTexts& texts) {
  if (IntegerDivisorIsZero(pair)) return zero_text;
  return VMArith_IntegerPair(pair, out, Op{}) ? nullptr : texts.execution_error;
}

// --- String operands of "add" and "mul" -------------------------------------

// The right text of number + string, as a decimal integer (0 when it has
// none, after the runtime error).
int64_t TextInt64(const RefCountedString* s) {
  bool failed = false;
  return String_ToInt64(VMArith_Text(s), true, &failed);
}

// The text count times over; empty for a count of 0 or below or no text.
RefCountedString* Repeat(const RefCountedString* s, int32_t count) {
  const char* text = VMArith_Text(s);
  size_t length = text != nullptr ? std::strlen(text) : 0;
  if (count <= 0 || length == 0) return RefCountedString_FromText("");
  // A record keeps its length in an int32: a longer text cannot be made.
  uint64_t total = uint64_t(length) * uint64_t(count);
  if (total >= uint64_t(INT32_MAX)) OutOfMemoryHandler(size_t(total) + 1);
  auto* block =
      static_cast<char*>(MemoryManager::Alloc(total + 1, "Files/Code/VM_Exec", 3788, true));
  for (int32_t i = 0; i < count; ++i) std::memcpy(block + size_t(i) * length, text, length);
  RefCountedString* repeated = RefCountedString_FromText(block);
  MM_Free(block);
  return repeated;
}

// --- Typed "rem" and "mod" ----------------------------------------------------

// The integer quotient of truncated operands. A divisor that truncates to 0
// (a double below 1 in magnitude) has no quotient.
const char* Rem(const VMArithPair& pair, VMArithResult* out) {
  const VMArithOperand& l = pair.left;
  const VMArithOperand& r = pair.right;
  constexpr const char* kZero = "DoRem :: Divide by zero";
  switch (pair.Code()) {
    case 0x00: {
      int64_t d = IntArith_TruncInt64(r.d);
      if (d == 0) return kZero;
      *out = VMArith_Double(double(IntArith_Div64(IntArith_TruncInt64(l.d), d)));
      break;
    }
    case 0x20: {
      int32_t d = IntArith_TruncInt32(r.d);
      if (d == 0) return kZero;
      *out = VMArith_Double(double(IntArith_Div32(l.i, d)));
      break;
    }
    case 0x02:
      if (r.i == 0) return kZero;
      *out = VMArith_Double(double(IntArith_Div64(IntArith_TruncInt64(l.d), int64_t(r.i))));
      break;
    case 0x30: {
      int64_t d = IntArith_TruncInt64(r.d);
      if (d == 0) return kZero;
      *out = VMArith_Double(double(IntArith_Div64(l.l, d)));
      break;
    }
    case 0x03:
      if (r.l == 0) return kZero;
      *out = VMArith_Int64(IntArith_Div64(IntArith_TruncInt64(l.d), r.l));
      break;
    default:
      return IntegerDivision<DivOp>(pair, out, kZero, kRemTexts);
  }
  return nullptr;
}

// The remainder with the sign of the dividend. A double divisor below 1e-10
// in magnitude counts as 0.
const char* Mod(const VMArithPair& pair, VMArithResult* out) {
  const VMArithOperand& l = pair.left;
  const VMArithOperand& r = pair.right;
  constexpr const char* kZero = "DoMod :: Divide by zero";
  switch (pair.Code()) {
    case 0x00:
      if (std::fabs(r.d) < 1e-10) return kZero;
      *out = VMArith_Double(std::fmod(l.d, r.d));
      break;
    case 0x20:
      if (std::fabs(r.d) < 1e-10) return kZero;
      *out = VMArith_Double(std::fmod(double(l.i), r.d));
      break;
    case 0x30:
      if (std::fabs(r.d) < 1e-10) return kZero;
      *out = VMArith_Double(std::fmod(double(l.l), r.d));
      break;
    case 0x02:
      if (r.i == 0) return kZero;
      *out = VMArith_Double(std::fmod(l.d, double(r.i)));
      break;
    case 0x03:
      if (r.l == 0) return kZero;
      *out = VMArith_Double(std::fmod(l.d, double(r.l)));
      break;
    default:
      return IntegerDivision<RemainderOp>(pair, out, kZero, kModTexts);
  }
  return nullptr;
}

// The typed "add": texts join, a number and a text add the text's number.
const char* Add(const VMArithPair& pair, VMArithResult* out) {
  const VMArithOperand& l = pair.left;
  const VMArithOperand& r = pair.right;
  switch (pair.Code()) {
    case 0x66:
      *out = VMArith_String(VMArith_Join(l.s, r.s));
      return nullptr;
    case 0x06: {
      // The text's number is cut to an int32 first: 1.5 + "2.5" is 3.5.
      bool failed = false;
      double n = String_ToReal(VMArith_Text(r.s), true, &failed);
      *out = VMArith_Double(l.d + double(IntArith_TruncInt32(n)));
      return nullptr;
    }
    case 0x26:
      *out = VMArith_Int32(IntArith_Add32(l.i, int32_t(uint32_t(uint64_t(TextInt64(r.s))))));
      return nullptr;
    case 0x36:
      *out = VMArith_Int64(IntArith_Add64(l.l, TextInt64(r.s)));
      return nullptr;
    default:
      return Numeric<AddOp>(pair, out, kAddTexts);
  }
}

// The typed "mul": a number times a text repeats the text.
const char* Mul(const VMArithPair& pair, VMArithResult* out) {
  switch (pair.Code()) {
    case 0x06:
      *out = VMArith_String(Repeat(pair.right.s, IntArith_TruncInt32(pair.left.d)));
      return nullptr;
    case 0x26:
      *out = VMArith_String(Repeat(pair.right.s, pair.left.i));
      return nullptr;
    default:
      return Numeric<MulOp>(pair, out, kMulTexts);
  }
}

// Double quotients need no test: a zero divisor gives an infinity or NaN.
const char* Div(const VMArithPair& pair, VMArithResult* out) {
  if (IntegerDivisorIsZero(pair)) return "DoDiv :: Divide by zero";
  return Numeric<DivOp>(pair, out, kDivTexts);
}

const char* Sub(const VMArithPair& pair, VMArithResult* out) {
  return Numeric<SubOp>(pair, out, kSubTexts);
}

}  // namespace

VM_HANDLER(DoAdd) {
  (void)operand;
  switch (VM_Mode(word)) {
    case 1:
      return VMObject_Add(word, sp, context);
    case 2:
      return VMObject_Binary(word, sp, context, kAddNumericTexts, VM_TO_NUMBER, VM_TO_NUMBER, AddOp::Real);
    default:
      return VMArith_Binary(word, sp, kAddTexts, "DoAdd", context, Add);
  }
}

VM_HANDLER(DoSub) {
  (void)operand;
  if (VM_Mode(word) == 1) {
    return VMObject_Binary(word, sp, context, kSubObjectTexts, VM_TO_NUMBER, VM_TO_NUMBER, SubOp::Real);
  }
  return VMArith_Binary(word, sp, kSubTexts, "DoSub", context, Sub);
}

VM_HANDLER(DoMul) {
  (void)operand;
  if (VM_Mode(word) == 1) {
    return VMObject_Binary(word, sp, context, kMulObjectTexts, VM_TO_NUMBER, VM_TO_NUMBER, MulOp::Real);
  }
  return VMArith_Binary(word, sp, kMulTexts, "DoMul", context, Mul);
}

VM_HANDLER(DoDiv) {
  (void)operand;
  if (VM_Mode(word) == 1) {
    return VMObject_Binary(word, sp, context, kDivObjectTexts, VM_TO_NUMBER, VM_TO_NUMBER, DivOp::Real);
  }
  return VMArith_Binary(word, sp, kDivTexts, "DoDiv", context, Div);
}

VM_HANDLER(DoRem) {
  (void)operand;
  return VMArith_Binary(word, sp, kRemTexts, "DoRem", context, Rem);
}

VM_HANDLER(DoMod) {
  (void)operand;
  if (VM_Mode(word) == 1) {
    // fmod is the % operator: NaN for a NaN operand, an infinite dividend or
    // a zero divisor; the dividend for an infinite divisor or a zero
    // dividend, so -0 stays -0.
    return VMObject_Binary(word, sp, context, kModObjectTexts, VM_TO_NUMBER, VM_TO_NUMBER,
                           [](double l, double r) { return std::fmod(l, r); });
  }
  return VMArith_Binary(word, sp, kModTexts, "DoMod", context, Mod);
}
