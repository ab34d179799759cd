// The builtin-argument getters and the arena behind the texts of
// non-string arguments.
#include "runner/core/foundation/builtin_args.h"

#include <algorithm>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/object_services.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"

// Reads typed values out of a builtin's argument array. Each getter first applies its own rule to
// numbers, bools and integers. It then sends objects, and strings that pass its test, through the
// object services' number conversion and back into the same rule. Any other kind is reported as a
// runtime error naming the running builtin. Texts built from non-string arguments come from a bump
// arena of chained blocks; ArgTextArena_Reset gives the space back, and after a call that needed
// several blocks the next allocation gets one block as large as their total.
const char* g_CurrentBuiltinName = nullptr;

namespace {

// --- Arena ------------------------------------------------------------------

struct ArgTextBlock {
  ArgTextBlock* next;
  int64_t capacity;
  int64_t used;
  // The text bytes sit right after the header in the same allocation, which Arena_AddBlock sizes
  // as header plus capacity.
  char* Data() { return reinterpret_cast<char*>(this + 1); }
};

constexpr int64_t kFirstBlockSize = 256;

ArgTextBlock* g_ArenaFirst = nullptr;
ArgTextBlock* g_ArenaCurrent = nullptr;
// The size of the single block that replaces a chain after a reset.
int64_t g_ArenaReserve = 0;

ArgTextBlock* Arena_AddBlock(int64_t n) {
  // The new block holds at least the request, the reserve left by a reset, 256 bytes and twice the
  // current block: with a full 256-byte block and 300 bytes wanted, capacity = max(300, 0, 256,
  // 512) = 512.
  int64_t capacity = std::max({n, g_ArenaReserve, kFirstBlockSize,
                               g_ArenaCurrent != nullptr ? g_ArenaCurrent->capacity * 2 : 0});
  // The reserve is spent once; blocks after it grow by doubling again.
  g_ArenaReserve = 0;
  auto* block = static_cast<ArgTextBlock*>(
      MM_AllocNoZero(uint64_t(sizeof(ArgTextBlock)) + uint64_t(capacity)));
  block->next = nullptr;
  block->capacity = capacity;
  block->used = 0;
  // Appending leaves older blocks, and the texts in them, where they are.
  if (g_ArenaCurrent != nullptr) {
    g_ArenaCurrent->next = block;
  } else {
    g_ArenaFirst = block;
  }
  g_ArenaCurrent = block;
  return block;
}

// --- Getters ----------------------------------------------------------------

const char* BuiltinName() {
  const char* name = g_CurrentBuiltinName;
  // The fallback keeps a null from ever reaching the %s of error messages.
  return name != nullptr ? name : "";
}

void ReportType(const RValue* args, int32_t index, const char* expecting) {
  // Argument numbers are reported from 1, so index 0 reads as argument 1.
  VM_ReportError("%s argument %d incorrect type (%s) expecting a %s", BuiltinName(), index + 1,
                 RValue_KindName(&args[index]), expecting);
}

const char* TextOf(const RValue* v) {
  return v->str != nullptr ? v->str->text : nullptr;
}

bool StartsWithDigit(const char* text) { return text != nullptr && text[0] >= '0' && text[0] <= '9'; }

// Truncation toward zero as the hardware does it: NaN and values out of
// range give the smallest integer.
int32_t TruncToInt32(double x) {
  // Bounds are exclusive, so -2147483648.9 still truncates in range to INT32_MIN while
  // 2147483648.0 falls out of range; both comparisons are false for NaN.
  return x > -2147483649.0 && x < 2147483648.0 ? int32_t(x) : INT32_MIN;
}
int64_t TruncToInt64(double x) {
  return x >= -9223372036854775808.0 && x < 9223372036854775808.0 ? int64_t(x) : INT64_MIN;
}
// Keeps the low 32 bits: 4294967297 gives 1.
uint32_t Low32(int64_t x) { return uint32_t(uint64_t(x)); }

// ToNumber of an object or a digit string: a number, or an int64 for a large
// hexadecimal text. An object without a number stays at the NaN it starts
// with; false when a script exception is unwinding, and the getter then
// gives its fallback.
bool ToNumber(RValue* out, const RValue* v, bool prefer_int64) {
  *out = g_JSNaN;
  return g_ObjectServices.to_number(out, v, prefer_int64);
}

// Each getter's rule on the kinds it accepts directly; the rest go through
// ToNumber and back into the same rule.

bool FloatRule(const RValue* v, float* out) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    // A bool is stored in the real field, so it converts exactly like a number.
    case KIND_BOOL: *out = float(v->real); return true;
    case KIND_INT32: *out = float(v->i32); return true;
    case KIND_INT64: *out = float(v->i64); return true;
    default: return false;
  }
}

bool RealRule(const RValue* v, double* out) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL: *out = v->real; return true;
    case KIND_INT32: *out = double(v->i32); return true;
    case KIND_INT64: *out = double(v->i64); return true;
    default: return false;
  }
}

bool Int32Rule(const RValue* v, int32_t* out) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    // Numbers wrap rather than saturate: 4294967297.5 truncates to 4294967297, whose low bits give
    // 1, and 3000000000.0 gives -1294967296.
    case KIND_BOOL: *out = int32_t(Low32(TruncToInt64(v->real))); return true;
    case KIND_INT32: *out = v->i32; return true;
    case KIND_INT64: *out = int32_t(Low32(v->i64)); return true;
    default: return false;
  }
}

bool Int64Rule(const RValue* v, int64_t* out) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL: *out = TruncToInt64(v->real); return true;
    case KIND_INT32: *out = v->i32; return true;
    case KIND_INT64: *out = v->i64; return true;
    default: return false;
  }
}

bool Uint32Rule(const RValue* v, uint32_t* out) {
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL:
      *out = v->real < 0 ? uint32_t(TruncToInt32(v->real)) : Low32(TruncToInt64(v->real));
      return true;
    case KIND_INT32: *out = uint32_t(v->i32); return true;
    case KIND_INT64: *out = Low32(v->i64); return true;
    default: return false;
  }
}

// Objects, and strings that pass the getter's test, are converted with
// ToNumber and the rule applied to the number; false for any other kind.
template <typename T, bool (*Rule)(const RValue*, T*)>
bool ThroughToNumber(const RValue* v, bool string_accepted, bool prefer_int64, T* out) {
  uint32_t kind = RValue_Kind(v);
  if (kind != KIND_OBJECT && !(kind == KIND_STRING && string_accepted)) return false;
  RValue number;
  // When ToNumber fails, the caller's initial value stays and true is still returned, so no type
  // error is added to the unwinding exception.
  if (ToNumber(&number, v, prefer_int64)) Rule(&number, out);
  // The converted value is freed whether or not the conversion succeeded.
  RValue_Free(&number);
  return true;
}

}  // namespace

char* ArgTextArena_Alloc(int32_t n) {
  ArgTextBlock* block = g_ArenaCurrent;
  // A request larger than the current block's free space starts a new block; the leftover room of
  // the old block is not used again.
  if (block == nullptr || block->capacity - block->used < n) block = Arena_AddBlock(n);
  char* p = block->Data() + block->used;
  block->used += n;
  return p;
}

void ArgTextArena_Reset() {
  if (g_ArenaFirst == nullptr) return;
  // With a single block, rewinding its offset is enough.
  if (g_ArenaFirst->next == nullptr) {
    g_ArenaFirst->used = 0;
    return;
  }
  // A call outgrew the first block: the chain becomes one block of its whole
  // size, so that steady use needs one block and no new allocation.
  int64_t total = 0;
  // Capacities are summed before freeing: blocks of 256 and 512 leave a reserve of 768, and the
  // next allocation gets one 768-byte block.
  for (ArgTextBlock* block = g_ArenaFirst; block != nullptr;) {
    ArgTextBlock* next = block->next;
    total += block->capacity;
    MM_Free(block);
    block = next;
  }
  // Both pointers are cleared so the next Alloc starts a fresh chain.
  g_ArenaFirst = nullptr;
  g_ArenaCurrent = nullptr;
  g_ArenaReserve = total;
}

bool Arg_GetBool(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    // Numbers count as true only above 0.5, so 0.5 is false and 0.6 true; integers only when
    // positive, so -1 is false.
    case KIND_NUMBER: return v->real > 0.5;
    case KIND_BOOL: return v->real != 0.0;
    case KIND_INT32: return v->i32 > 0;
    case KIND_INT64: return v->i64 > 0;
    // An object is true when its pointer is set.
    case KIND_OBJECT: return v->obj != nullptr;
    case KIND_UNDEFINED: return false;
    default:
      ReportType(args, index, "Boolean (KKGB)");
      return false;
  }
}

float Arg_GetFloat(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  float result = 0.0f;
  if (FloatRule(v, &result)) return result;
  const char* text = RValue_Kind(v) == KIND_STRING ? TextOf(v) : nullptr;
  // Only this getter also accepts a minus sign before a digit, such as "-3"; the others need a
  // leading digit.
  bool string_accepted =
      StartsWithDigit(text) || (text != nullptr && text[0] == '-' && StartsWithDigit(text + 1));
  if (ThroughToNumber<float, FloatRule>(v, string_accepted, false, &result)) return result;
  ReportType(args, index, "Number (KKGF)");
  return 0.0f;
}

double Arg_GetReal(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  double result = 0.0;
  if (RealRule(v, &result)) return result;
  bool string_accepted = RValue_Kind(v) == KIND_STRING && StartsWithDigit(TextOf(v));
  if (ThroughToNumber<double, RealRule>(v, string_accepted, false, &result)) return result;
  ReportType(args, index, "Number (KKGR)");
  return 0.0;
}

int32_t Arg_GetInt32(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  int32_t result = 0;
  if (Int32Rule(v, &result)) return result;
  uint32_t kind = RValue_Kind(v);
  const char* text = kind == KIND_STRING ? TextOf(v) : nullptr;
  // Objects always convert; strings only with a leading digit, so "-3" is refused here.
  if (kind != KIND_OBJECT && !StartsWithDigit(text)) {
    ReportType(args, index, "Number (KKGI32)");
    return 0;
  }
  RValue number;
  // A failed conversion leaves the result at 0 without a further error.
  if (ToNumber(&number, v, false)) {
    // The NaN of ToNumber (all bits but the sign set) marks a text or object
    // without a number.
    if (RValue_Kind(&number) == KIND_NUMBER && number.i64 == g_JSNaN.i64) {
      if (kind == KIND_STRING) {
        VM_ReportError("%s argument %d unable to convert to integer from provided string (%s), result is nan",
                       BuiltinName(), index + 1, text);
      } else {
        VM_ReportError("%s argument %d unable to convert to integer, result is nan", BuiltinName(),
                       index + 1);
      }
    }
    // The NaN still goes through the rule after the error: TruncToInt64 of NaN gives INT64_MIN,
    // whose low 32 bits give 0.
    Int32Rule(&number, &result);
  }
  RValue_Free(&number);
  return result;
}

int64_t Arg_GetInt64(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  int64_t result = 0;
  if (Int64Rule(v, &result)) return result;
  bool string_accepted = RValue_Kind(v) == KIND_STRING && StartsWithDigit(TextOf(v));
  // Only this getter asks ToNumber to prefer an int64, so a large hexadecimal text is not forced
  // through a double.
  if (ThroughToNumber<int64_t, Int64Rule>(v, string_accepted, true, &result)) return result;
  ReportType(args, index, "Number");
  return 0;
}

uint32_t Arg_GetUint32(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  uint32_t result = 0;
  if (Uint32Rule(v, &result)) return result;
  bool string_accepted = RValue_Kind(v) == KIND_STRING && StartsWithDigit(TextOf(v));
  if (ThroughToNumber<uint32_t, Uint32Rule>(v, string_accepted, false, &result)) return result;
  ReportType(args, index, "Number (KKGU32)");
  return 0;
}

int64_t Arg_GetPtrOrInt(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    // Unlike the other getters, a bool is refused here and no conversion is tried.
    case KIND_NUMBER: return TruncToInt64(v->real);
    case KIND_PTR:
    case KIND_INT64: return v->i64;
    case KIND_INT32: return v->i32;
    default:
      ReportType(args, index, "Number or Pointer");
      return -1;
  }
}

const char* Arg_GetString(const RValue* args, int32_t index) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    case KIND_STRING: {
      const char* text = TextOf(v);
      // A string without text reads as the empty text, keeping the result non-null.
      return text != nullptr ? text : GetEmptyText();
    }
    case KIND_NUMBER:
    case KIND_BOOL:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_OBJECT: {
      struct ScratchText {
        ~ScratchText() { CodeMain_Free(t.base); }
        GrowingText t{};
      } scratch;
      scratch.t.base = static_cast<char*>(CodeMain_Alloc(16));
      // Zeroing the start means an argument that appends nothing still yields a terminated empty
      // text.
      std::memset(scratch.t.base, 0, 16);
      scratch.t.pos = scratch.t.base;
      scratch.t.capacity = 16;
      RValue_AppendText(&scratch.t, v);
      // The length comes from the write position and the copy adds one byte for the terminator;
      // the arena copy outlives the scratch buffer, which its destructor frees on return.
      auto length = int32_t(scratch.t.pos - scratch.t.base);
      char* text = ArgTextArena_Alloc(length + 1);
      std::memcpy(text, scratch.t.base, size_t(length) + 1);
      return text;
    }
    default:
      ReportType(args, index, "String (KKGS)");
      return GetEmptyText();
  }
}
