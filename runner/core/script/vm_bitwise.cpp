// The bitwise, shift and unary instructions "and", "or", "xor", "shl",
// "shr", "neg" and "not": the typed way on unboxed stack items, and the
// object-runtime way for the modes that ask for it.
#include <cstring>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm_arith_object.h"
#include "runner/core/script/vm_arith_operands.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"

namespace {

// --- Error texts ------------------------------------------------------------

#define VM_BINARY_TEXTS(name)                                                                   \
  {                                                                                             \
    VM_ARITH_KIND_TEXTS(name " :1: "), VM_ARITH_KIND_TEXTS(name " :2: "),                       \
        name " :: Execution Engine - Cannot operate on string type",                            \
        name " :: Execution Engine - Cannot operate on string type", name " :: Execution Error" \
  }

// The texts are passed to VMArith_Binary, and Bitwise returns their execution_error when no
// operand pair matches. Each operand gets its own set of kind texts, marked ":1:" for the left
// operand and ":2:" for the right.
constexpr VMArithTexts kAndTexts = VM_BINARY_TEXTS("DoAnd");
constexpr VMArithTexts kOrTexts = VM_BINARY_TEXTS("DoOr");
constexpr VMArithTexts kXorTexts = VM_BINARY_TEXTS("DoXor");
constexpr VMArithTexts kShrTexts = VM_BINARY_TEXTS("DoShr");
// This set is spelled out rather than built by the macro, so the first operand's kind texts take
// the prefix "DoShl :: " where the others use ":1:".
constexpr VMArithTexts kShlTexts = {
    VM_ARITH_KIND_TEXTS("DoShl :: "), VM_ARITH_KIND_TEXTS("DoShl :2: "),
    "DoShl :: Execution Engine - Cannot operate on string type",
    "DoShl :: Execution Engine - Cannot operate on string type", "DoShl :: Execution Error"};
// The unary instructions' variable texts, by VMArithBadKind.
constexpr const char* kNegKindTexts[4] = VM_ARITH_KIND_TEXTS("DoNeg :1: ");
// These are indexed by the VMArithBadKind that VMArith_TypeOfKind reports; TypedUnary reads them
// as Op::kKindTexts[bad] when a variable's kind has no usable type.
constexpr const char* kNotKindTexts[4] = {
    "DoNot :: illegal array use", "DoNot :: Malformed variable", "DoNot :: Malformed variable",
    "DoNot :: Malformed variable"};

#undef VM_BINARY_TEXTS

// These are passed to VMObject_Binary in this order: missing left variable, missing right
// variable, left conversion failure, right conversion failure.
constexpr VMObjectTexts kAndObjectTexts = {"could not find variable before '&'",
                                           "could not find variable after '&'",
                                           "DoAdd - could not convert lhs expr to a number",
                                           "DoAdd - could not convert rhs expr to a number"};
constexpr VMObjectTexts kOrObjectTexts = {"could not find variable before '|'",
                                          "could not find variable after '|'",
                                          "DoOr - could not convert lhs expr to a number",
                                          "DoOr - could not convert rhs expr to a number"};
constexpr VMObjectTexts kXorObjectTexts = {"could not find variable before '^'",
                                           "could not find variable after '^'",
                                           "DoXor - could not convert lhs expr to a number",
                                           "DoXor - could not convert rhs expr to a number"};
constexpr VMObjectTexts kShlObjectTexts = {"could not find variable before '<<'",
                                           "could not find variable after '<<'",
                                           "DoOr - could not convert lhs expr to a number",
                                           "DoOr - could not convert rhs expr to a number"};
// The "#1" and "#2" suffixes tell apart a failure on the unsigned and the signed object-runtime
// ">>", which otherwise report alike.
constexpr VMObjectTexts kShrUnsignedObjectTexts = {
    "could not find variable before '>>'", "could not find variable after '>>'",
    "DoOr - could not convert lhs expr to a number #1",
    "DoOr - could not convert rhs expr to a number #1"};
constexpr VMObjectTexts kShrSignedObjectTexts = {
    "could not find variable before '>>'", "could not find variable after '>>'",
    "DoOr - could not convert lhs expr to a number #2",
    "DoOr - could not convert rhs expr to a number #2"};

// --- "and", "or", "xor" -------------------------------------------------------

struct AndOp {
  // I32 and I64 serve the integer pairs that VMArith_IntegerPair handles. Truth serves two bools,
  // which give a bool rather than bits.
  static int32_t I32(int32_t a, int32_t b) { return a & b; }
  static int64_t I64(int64_t a, int64_t b) { return a & b; }
  static bool Truth(bool a, bool b) { return a && b; }
};
struct OrOp {
  static int32_t I32(int32_t a, int32_t b) { return a | b; }
  static int64_t I64(int64_t a, int64_t b) { return a | b; }
  static bool Truth(bool a, bool b) { return a || b; }
};
struct XorOp {
  static int32_t I32(int32_t a, int32_t b) { return a ^ b; }
  static int64_t I64(int64_t a, int64_t b) { return a ^ b; }
  // For xor, two bools give true exactly when one of them is set.
  static bool Truth(bool a, bool b) { return a != b; }
};

// Doubles take part truncated to int64 and give the double of the 64-bit
// result; false for the pairs the three instructions do not share.
template <typename Op>
bool BitwisePair(const VMArithPair& p, VMArithResult* out) {
  // The field read in each case shows the operand types: the high nibble of Code() is the left
  // type and the low nibble the right, with 0 for double, 2 for int32, 3 for int64 and 4 for bool.
  const VMArithOperand& l = p.left;
  const VMArithOperand& r = p.right;
  switch (p.Code()) {
    // Two doubles: 5.7 & 3.2 truncates to 5 & 3, gives 1 and is stored as 1.0.
    case 0x00:
      *out = VMArith_Double(double(Op::I64(IntArith_TruncInt64(l.d), IntArith_TruncInt64(r.d))));
      return true;
    // An int32 with a double is widened to int64, so the whole operation runs in 64 bits and gives
    // a double.
    case 0x20:
      *out = VMArith_Double(double(Op::I64(int64_t(l.i), IntArith_TruncInt64(r.d))));
      return true;
    case 0x02:
      *out = VMArith_Double(double(Op::I64(IntArith_TruncInt64(l.d), int64_t(r.i))));
      return true;
    case 0x30:
      *out = VMArith_Double(double(Op::I64(l.l, IntArith_TruncInt64(r.d))));
      return true;
    case 0x03:
      *out = VMArith_Double(double(Op::I64(IntArith_TruncInt64(l.d), r.l)));
      return true;
    // Two bools are tested against zero and combined logically, so 2 and 1 under "and" give true,
    // not the bits 2 & 1 = 0.
    case 0x44:
      *out = VMArith_Bool(Op::Truth(l.i != 0, r.i != 0));
      return true;
    default:
      // Any other pair goes to the integer handler. A false result there means an unsupported
      // pair, which Bitwise turns into the execution error.
      return VMArith_IntegerPair(p, out, Op{});
  }
}

template <typename Op>
const char* Bitwise(const VMArithPair& pair, VMArithResult* out, const VMArithTexts& texts) {
  // nullptr means success; otherwise the error text goes back to the VMArith_Binary caller.
  return BitwisePair<Op>(pair, out) ? nullptr : texts.execution_error;
}

// The object-runtime way: both operands as int32.
template <typename Op>
uint8_t* ObjectBitwise(uint32_t word, uint8_t* sp, VMContext* context, const VMObjectTexts& texts) {
  // Both operands arrive already converted to int32 but carried as doubles, so the lambda casts
  // them back before the 32-bit operation.
  return VMObject_Binary(word, sp, context, texts, VM_TO_INT32, VM_TO_INT32, [](double l, double r) {
    return double(Op::I32(int32_t(l), int32_t(r)));
  });
}

// --- Shifts -------------------------------------------------------------------

// Counts are taken modulo the width, as the processor takes them.
inline int64_t Shl64(int64_t x, int64_t count) { return int64_t(uint64_t(x) << (count & 63)); }
// The shift runs on the unsigned value so that bits shifted into or past the sign stay defined.
// For example, Shl32(1, 33) shifts by 33 & 31 = 1 and gives 2.
inline int32_t Shl32(int32_t x, int64_t count) { return int32_t(uint32_t(x) << (count & 31)); }
// Sign-filling.
inline int64_t Sar64(int64_t x, int64_t count) { return x >> (count & 63); }
// Sar32(-8, 34) shifts by 34 & 31 = 2 and gives -2.
inline int32_t Sar32(int32_t x, int64_t count) { return x >> (count & 31); }

struct ShlOp {
  static int32_t I32(int32_t x, int64_t count) { return Shl32(x, count); }
  static int64_t I64(int64_t x, int64_t count) { return Shl64(x, count); }
};
// The unsigned flag clears the top bit of a sign-filling shift.
struct ShrOp {
  // The masks are all ones for a signed shift. For the unsigned flag they have only the top bit
  // clear, and they apply after the sign-filling shift.
  uint64_t mask64;
  uint32_t mask32;
  // With mask32 = 0x7FFFFFFF, I32(-8, 1) computes -4 = 0xFFFFFFFC and masks it to 0x7FFFFFFC =
  // 2147483644.
  int32_t I32(int32_t x, int64_t count) const {
    return int32_t(uint32_t(Sar32(x, count)) & mask32);
  }
  int64_t I64(int64_t x, int64_t count) const {
    return int64_t(uint64_t(Sar64(x, count)) & mask64);
  }
};

// This mirrors BitwisePair's double cases but has no bool case, so bool pairs reach
// VMArith_IntegerPair.
const char* Shl(const VMArithPair& pair, VMArithResult* out) {
  const VMArithOperand& l = pair.left;
  const VMArithOperand& r = pair.right;
  switch (pair.Code()) {
    case 0x00:
      *out = VMArith_Double(double(Shl64(IntArith_TruncInt64(l.d), IntArith_TruncInt64(r.d))));
      break;
    // An int32 left operand with a double count shifts in 32 bits before widening. Left 1 with
    // count 31.0 gives INT32_MIN, which is stored as -2147483648.0.
    case 0x20:
      *out = VMArith_Double(double(Shl32(l.i, IntArith_TruncInt64(r.d))));
      break;
    case 0x02:
      *out = VMArith_Double(double(Shl64(IntArith_TruncInt64(l.d), r.i)));
      break;
    case 0x30:
      *out = VMArith_Double(double(Shl64(l.l, IntArith_TruncInt64(r.d))));
      break;
    case 0x03:
      *out = VMArith_Double(double(Shl64(IntArith_TruncInt64(l.d), r.l)));
      break;
    default:
      // On this path the error comes straight from kShlTexts, because Shl is not routed through
      // Bitwise.
      return VMArith_IntegerPair(pair, out, ShlOp{}) ? nullptr : kShlTexts.execution_error;
  }
  return nullptr;
}

// Always a sign-filling shift; the unsigned flag then clears only the top
// bit, and the double results read the bits as unsigned.
const char* Shr(const VMArithPair& pair, VMArithResult* out, bool top_cleared) {
  const VMArithOperand& l = pair.left;
  const VMArithOperand& r = pair.right;
  // The masks are built once per call so that the double cases and the ShrOp passed to the integer
  // handler clear the same bit.
  uint64_t mask64 = top_cleared ? 0x7FFFFFFFFFFFFFFFull : ~0ull;
  uint32_t mask32 = top_cleared ? 0x7FFFFFFFu : ~0u;
  switch (pair.Code()) {
    // The 64-bit result is read as unsigned before it becomes a double. -1 shifted by 0 therefore
    // gives 18446744073709551615 as a double when nothing is cleared.
    case 0x00:
      *out = VMArith_Double(
          double(uint64_t(Sar64(IntArith_TruncInt64(l.d), IntArith_TruncInt64(r.d))) & mask64));
      break;
    case 0x02:
      *out = VMArith_Double(double(uint64_t(Sar64(IntArith_TruncInt64(l.d), r.i)) & mask64));
      break;
    case 0x03:
      *out = VMArith_Double(double(uint64_t(Sar64(IntArith_TruncInt64(l.d), r.l)) & mask64));
      break;
    case 0x30:
      *out = VMArith_Double(double(uint64_t(Sar64(l.l, IntArith_TruncInt64(r.d))) & mask64));
      break;
    // The int32 left case reads its result as uint32: -8 shifted by 1.0 gives 0xFFFFFFFC =
    // 4294967292.0, or 2147483644.0 with the top bit cleared.
    case 0x20:
      *out = VMArith_Double(double(uint32_t(Sar32(l.i, IntArith_TruncInt64(r.d))) & mask32));
      break;
    default:
      // ShrOp carries the same masks, so integer pairs are cleared exactly as the double cases
      // are.
      return VMArith_IntegerPair(pair, out, ShrOp{mask64, mask32}) ? nullptr
                                                                    : kShrTexts.execution_error;
  }
  return nullptr;
}

// --- "neg" and "not" ----------------------------------------------------------

constexpr uint64_t kSign64 = 0x8000000000000000ull;
// NegOp::FloatBits flips this bit to change a float's sign without arithmetic.
constexpr uint32_t kSign32 = 0x80000000u;

// The number a string operand of "neg" or "not" starts with; false after
// the runtime error and the instruction's fatal error. The operand has been
// taken off the stack: when the runtime error unwinds, its string goes.
bool StringNumber(RefCountedString* s, const char* error_text, VMContext* context, double* out) {
  // If String_ToReal unwinds through a runtime error, this guard releases the string. Clearing s
  // afterwards hands ownership back to the caller, which either restores the string or releases
  // it.
  struct ReleaseOnUnwind {
    RefCountedString* s;
    ~ReleaseOnUnwind() {
      if (s != nullptr) RefCountedString_Release(s);
    }
  } unwinding{s};
  bool failed = false;
  *out = String_ToReal(VMArith_Text(s), true, &failed);
  unwinding.s = nullptr;
  // The error text is passed as an argument to "%s", so any '%' in it is not read as a format.
  if (failed) VM_FatalError(context, "%s", error_text);
  return !failed;
}

// A variable of kind number in place of a string item, ending where it
// ended. Only the payload and the kind are written.
uint8_t* ReplaceStringItem(const VMContext* context, uint8_t* sp, double x) {
  // The number item is placed so that it ends where the string item ended; the returned pointer is
  // the new stack top the handler hands back.
  return VMItem_PutPayload(context, sp + VM_OperandSize(VM_TYPE_STRING), KIND_NUMBER, &x);
}

// The typed "neg" and "not" differ only in what they do to each type.
struct NegOp {
  static constexpr const char* kOperation = "DoNeg";
  static constexpr const char* kStringError =
      "DoNeg :: Execution Engine - Cannot operate on string type";
  static constexpr const char* const* kKindTexts = kNegKindTexts;
  // Flipping the sign bit negates every double, including zeros and NaNs, without rounding: 1.5
  // becomes -1.5.
  static uint64_t DoubleBits(uint64_t bits) { return bits ^ kSign64; }
  static uint32_t FloatBits(uint32_t bits) { return bits ^ kSign32; }
  static int32_t Int32(int32_t x) { return IntArith_Sub32(0, x); }
  static int32_t Bool(int32_t x) { return IntArith_Sub32(0, x); }
  static int64_t Int64(int64_t x) { return IntArith_Sub64(0, x); }
  static double FromText(double x) { return -x; }
};

struct NotOp {
  static constexpr const char* kOperation = "DoNot";
  static constexpr const char* kStringError =
      "DoNot :: Execution Engine - Cannot operate on string type";
  static constexpr const char* const* kKindTexts = kNotKindTexts;
  // The bits are copied into a double, truncated to int64, complemented and copied back. 5.7
  // becomes 5, ~5 = -6, and the result is -6.0. memcpy keeps the reinterpretation defined.
  static uint64_t DoubleBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    x = double(~IntArith_TruncInt64(x));
    std::memcpy(&bits, &x, sizeof x);
    return bits;
  }
  // Floats use a 32-bit truncation instead, so 2.0f gives ~2 = -3 and then -3.0f.
  static uint32_t FloatBits(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    x = float(~IntArith_TruncInt32(x));
    std::memcpy(&bits, &x, sizeof x);
    return bits;
  }
  static int32_t Int32(int32_t x) { return ~x; }
  // Bool "not" is logical and maps any nonzero value to 0 and 0 to 1, whereas Int32's ~ would turn
  // 1 into -2.
  static int32_t Bool(int32_t x) { return x == 0 ? 1 : 0; }
  static int64_t Int64(int64_t x) { return ~x; }
  // A string operand "5" reads as 5.0 and becomes double(~5) = -6.0.
  static double FromText(double x) { return double(~IntArith_TruncInt64(x)); }
};

// In place; only a string item grows (into a variable item).
template <typename Op>
uint8_t* TypedUnary(uint32_t word, uint8_t* sp, VMContext* context) {
  // When the top item is not of the type the word names, the handler returns with the stack
  // unchanged.
  const uint32_t type = VM_FirstType(word);
  if (!VMItem_Expect(context, sp, Op::kOperation, type)) return sp;
  switch (type) {
    case VM_TYPE_DOUBLE:
      // The double is handled as its raw 64-bit pattern, and each Op decides how to read it.
      VMItem_Put(context, sp, Op::DoubleBits(VMItem_Get<uint64_t>(sp)));
      return sp;
    case VM_TYPE_FLOAT:
      VMItem_Put(context, sp, Op::FloatBits(VMItem_Get<uint32_t>(sp)));
      return sp;
    case VM_TYPE_INT:
      VMItem_Put(context, sp, Op::Int32(VMItem_Get<int32_t>(sp)));
      return sp;
    case VM_TYPE_BOOL:
      VMItem_Put(context, sp, Op::Bool(VMItem_Get<int32_t>(sp)));
      return sp;
    case VM_TYPE_INT64:
      VMItem_Put(context, sp, Op::Int64(VMItem_Get<int64_t>(sp)));
      return sp;
    case VM_TYPE_STRING: {
      // Taking the string leaves this function owning it until it is either put back or released.
      RefCountedString* s = VMItem_TakeString(context, sp);
      double x;
      if (!StringNumber(s, Op::kStringError, context, &x)) {
        // If the fatal error does not unwind, the string returns to its slot so that the stack
        // still balances.
        VMItem_PutString(context, sp, s);  // the item stays as it was
        return sp;
      }
      // The string is released only once its number has been read, and just before the item is
      // rewritten as a number.
      if (s != nullptr) RefCountedString_Release(s);
      return ReplaceStringItem(context, sp, Op::FromText(x));
    }
    case VM_TYPE_VARIABLE: {
      // Taken while it changes: a runtime error that unwinds leaves it
      // released, not on the stack.
      RValue v = VMItem_TakeValue(context, sp);
      // The variable's kind chooses the case; for kinds with no type, bad receives the index into
      // kKindTexts.
      VMArithBadKind bad = VM_BAD_OTHER;
      switch (VMArith_TypeOfKind(RValue_Kind(&v), &bad)) {
        // Numbers and bools keep their kind.
        case VM_TYPE_DOUBLE:
          // A double kind is stored in the i64 member, so the Op works on its bit pattern as in
          // the unboxed case.
          v.i64 = int64_t(Op::DoubleBits(uint64_t(v.i64)));
          break;
        case VM_TYPE_INT:
          v.i32 = Op::Int32(v.i32);
          break;
        case VM_TYPE_INT64:
          v.i64 = Op::Int64(v.i64);
          break;
        case VM_TYPE_STRING: {
          double x;
          if (!StringNumber(v.str, Op::kStringError, context, &x)) {
            VMItem_PutValue(context, sp, v);  // the item stays as it was
            return sp;
          }
          // The string variable becomes a number variable; its reference is dropped before the
          // real is written into the same storage.
          if (v.str != nullptr) RefCountedString_Release(v.str);
          v.real = Op::FromText(x);
          v.kind = KIND_NUMBER;
          break;
        }
        default:
          VMItem_PutValue(context, sp, v);  // the item stays as it was
          // The value is put back before the fatal error, so an unwinding error does not lose the
          // variable.
          VM_FatalError(context, "%s", Op::kKindTexts[bad]);
          return sp;
      }
      VMItem_PutValue(context, sp, v);
      return sp;
    }
    default:
      // An unexpected type leaves the stack untouched and reports nothing.
      return sp;
  }
}

// A bool with a double takes part as its int32.
const char* And(const VMArithPair& pair, VMArithResult* out) {
  // Only the mixed bool and double pairs are handled here; all others go to the shared bitwise
  // path. For example, true & 7.9 gives 1 & 7 = 1.0.
  switch (pair.Code()) {
    case 0x40:
      *out = VMArith_Double(double(int64_t(pair.left.i) & IntArith_TruncInt64(pair.right.d)));
      return nullptr;
    case 0x04:
      *out = VMArith_Double(double(IntArith_TruncInt64(pair.left.d) & int64_t(pair.right.i)));
      return nullptr;
    default:
      return Bitwise<AndOp>(pair, out, kAndTexts);
  }
}

// A bool with a double takes part as 1 when it holds exactly 1, else 0.
const char* Or(const VMArithPair& pair, VMArithResult* out) {
  // A bool holding 2 with 4.0 gives 0 | 4, stored as 4.0, because only a bool holding exactly 1
  // takes part as 1.
  switch (pair.Code()) {
    case 0x40:
      *out = VMArith_Double(
          double(int64_t(pair.left.i == 1 ? 1 : 0) | IntArith_TruncInt64(pair.right.d)));
      return nullptr;
    case 0x04:
      *out = VMArith_Double(
          double(int64_t(pair.right.i == 1 ? 1 : 0) | IntArith_TruncInt64(pair.left.d)));
      return nullptr;
    default:
      return Bitwise<OrOp>(pair, out, kOrTexts);
  }
}

// Xor has no special bool and double case, so such pairs fall through BitwisePair to the integer
// handler.
const char* Xor(const VMArithPair& pair, VMArithResult* out) {
  return Bitwise<XorOp>(pair, out, kXorTexts);
}

}  // namespace

VM_HANDLER(DoAnd) {
  (void)operand;
  // Any nonzero mode runs through the object runtime with int32 operands; mode 0 uses the typed
  // stack items.
  if (VM_Mode(word) != 0) return ObjectBitwise<AndOp>(word, sp, context, kAndObjectTexts);
  return VMArith_Binary(word, sp, kAndTexts, "DoAnd", context, And);
}

VM_HANDLER(DoOr) {
  (void)operand;
  if (VM_Mode(word) != 0) return ObjectBitwise<OrOp>(word, sp, context, kOrObjectTexts);
  return VMArith_Binary(word, sp, kOrTexts, "DoOr", context, Or);
}

VM_HANDLER(DoXor) {
  (void)operand;
  if (VM_Mode(word) != 0) return ObjectBitwise<XorOp>(word, sp, context, kXorObjectTexts);
  return VMArith_Binary(word, sp, kXorTexts, "DoXor", context, Xor);
}

VM_HANDLER(DoShl) {
  (void)operand;
  // In the object runtime, the count is masked by Shl32, so 1 << 32 shifts by 0 and stays 1.
  if (VM_Mode(word) == 0) return VMArith_Binary(word, sp, kShlTexts, "DoShl", context, Shl);
  return VMObject_Binary(word, sp, context, kShlObjectTexts, VM_TO_INT32, VM_TO_INT32,
                         [](double l, double r) { return double(Shl32(int32_t(l), int64_t(r))); });
}

VM_HANDLER(DoShr) {
  (void)operand;
  // The flag is read once and applies to both the typed and the object-runtime paths.
  const bool unsigned_shift = VM_ShiftUnsigned(word);
  if (VM_Mode(word) == 0) {
    return VMArith_Binary(word, sp, kShrTexts, "DoShr", context,
                          [unsigned_shift](const VMArithPair& pair, VMArithResult* out) {
                            return Shr(pair, out, unsigned_shift);
                          });
  }
  if (unsigned_shift) {
    return VMObject_Binary(word, sp, context, kShrUnsignedObjectTexts, VM_TO_UINT32, VM_TO_UINT32,
                           [](double l, double r) {
                             // This is a true logical shift on uint32 with the count masked to 31:
                             // 0x80000000 >> 31 gives 1, and a count of 33 shifts by 1.
                             return double(uint32_t(l) >> (uint32_t(r) & 31));
                           });
  }
  // The signed object-runtime shift reads the left operand as int32 and the count as uint32; Sar32
  // then masks the count by 31.
  return VMObject_Binary(word, sp, context, kShrSignedObjectTexts, VM_TO_INT32, VM_TO_UINT32,
                         [](double l, double r) { return double(Sar32(int32_t(l), int64_t(r))); });
}

VM_HANDLER(DoNeg) {
  (void)operand;
  const uint32_t mode = VM_Mode(word);
  // Only modes 1 and 2 use the object runtime; mode 0 and any other mode take the typed way.
  if (mode != 1 && mode != 2) return TypedUnary<NegOp>(word, sp, context);
  // Mode 2 is the conversion to a number alone.
  return VMObject_Unary(word, sp, context,
                        mode == 1 ? "could not find lhs variable in unary-"
                                  : "could not find lhs variable in unary - #2",
                        "Unary - could not convert expr to a number", VM_TO_NUMBER,
                        [mode](double x) { return mode == 1 ? -x : x; });
}

VM_HANDLER(DoNot) {
  (void)operand;
  // Mode 1 is the logical "not" of the object runtime. Mode 2 is the bitwise ~ on an int32, which
  // maps 5 to -6. Every other mode takes the typed way.
  switch (VM_Mode(word)) {
    case 1:
      return VMObject_LogicalNot(word, sp, context);
    case 2:
      return VMObject_Unary(word, sp, context, "could not find lhs variable in binary not",
                            "Unary ~ could not convert expr to a number", VM_TO_INT32,
                            [](double x) { return double(~int32_t(x)); });
    default:
      return TypedUnary<NotOp>(word, sp, context);
  }
}
