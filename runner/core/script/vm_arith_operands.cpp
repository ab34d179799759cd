// Operands and results of the typed arithmetic, logic and shift
// instructions.
#include "runner/core/script/vm_arith_operands.h"

#include <cstring>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_items.h"

namespace {

// Reads one item of the word's type at item; gives its width (0 for a type
// no instruction accepts, which is not stepped over).
inline int32_t ReadItem(VMArithOperand* op, uint32_t type, uint8_t* item,
                 const char* const* kind_texts, VMContext* context) {
  op->type = type;
  op->variable = false;
  op->l = 0;
  switch (type) {
    case VM_TYPE_DOUBLE:
      op->d = VMItem_Get<double>(item);
      break;
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
      op->i = VMItem_Get<int32_t>(item);
      break;
    case VM_TYPE_INT64:
      op->l = VMItem_Get<int64_t>(item);
      break;
    case VM_TYPE_STRING:
      op->s = VMItem_TakeString(context, item);
      op->owned.str = op->s;
      op->owned.kind = KIND_STRING;
      break;
    case VM_TYPE_VARIABLE: {
      op->owned = VMItem_TakeValue(context, item);
      op->variable = true;
      VMArithBadKind bad = VM_BAD_OTHER;
      op->type = VMArith_TypeOfKind(RValue_Kind(&op->owned), &bad);
      switch (op->type) {
        case VM_TYPE_DOUBLE:
          op->d = op->owned.real;
          break;
        case VM_TYPE_INT:
          op->i = op->owned.i32;
          break;
        case VM_TYPE_INT64:
          op->l = op->owned.i64;
          break;
        case VM_TYPE_STRING:
          op->s = op->owned.str;
          break;
        default:
          VM_FatalError(context, "%s", kind_texts[bad]);
          break;
      }
      break;
    }
    default:
      break;
  }
  return VM_OperandSize(type);
}

// A string operand becomes the double its text starts with. Without one the
// runtime error is reported, then the instruction's fatal error, and the
// operand stays a string that no operation accepts.
void ConvertString(VMArithOperand* op, const char* error_text, VMContext* context) {
  if (op->type != VM_TYPE_STRING) return;
  bool failed = false;
  double value = String_ToReal(VMArith_Text(op->s), true, &failed);
  if (failed) {
    VM_FatalError(context, "%s", error_text);
    return;
  }
  op->type = VM_TYPE_DOUBLE;
  op->d = value;
}

}  // namespace

VMArithPair::~VMArithPair() {
  RValue_Free(&right.owned);
  RValue_Free(&left.owned);
}

uint32_t VMArith_TypeOfKind(uint32_t kind, VMArithBadKind* bad) {
  switch (kind) {
    case KIND_NUMBER:
    case KIND_BOOL:
      return VM_TYPE_DOUBLE;
    case KIND_INT32:
      return VM_TYPE_INT;
    case KIND_INT64:
      return VM_TYPE_INT64;
    case KIND_STRING:
      return VM_TYPE_STRING;
    case KIND_ARRAY:
      *bad = VM_BAD_ARRAY;
      break;
    case KIND_PTR:
      *bad = VM_BAD_PTR;
      break;
    case KIND_UNDEFINED:
      *bad = VM_BAD_UNDEFINED;
      break;
    default:
      *bad = VM_BAD_OTHER;
      break;
  }
  return VM_TYPE_VARIABLE;
}

bool VMArith_ReadPair(VMArithPair* pair, uint32_t word, uint8_t* sp, const VMArithTexts& texts,
                      const char* operation, VMContext* context) {
  // Both first, so that the pair can release them whatever happens next.
  RValue_SetUndefined(&pair->right.owned);
  RValue_SetUndefined(&pair->left.owned);
  uint32_t right_type = VM_FirstType(word);
  uint32_t left_type = VM_SecondType(word);
  if (!VMItem_Expect(context, sp, operation, right_type, left_type)) return false;

  uint8_t* left_item = sp + ReadItem(&pair->right, right_type, sp, texts.right_kind, context);
  // The left item's references are the pair's before anything can raise:
  // the right operand's conversion reports a runtime error, which unwinds.
  if (left_type == VM_TYPE_STRING || left_type == VM_TYPE_VARIABLE) {
    VMItem_Take(context, &pair->left.owned, left_type, left_item);
  }
  if (texts.string_error != nullptr) {
    ConvertString(&pair->right,
                  pair->right.variable ? texts.right_variable_string_error : texts.string_error,
                  context);
  }
  pair->end = left_item + ReadItem(&pair->left, left_type, left_item, texts.left_kind, context);
  if (texts.string_error != nullptr) ConvertString(&pair->left, texts.string_error, context);

  // A string item on the left gives a typed result even with a variable on
  // the right, in the instructions that read strings as numbers.
  bool string_left = texts.string_error != nullptr && left_type == VM_TYPE_STRING;
  pair->variable_result = pair->left.variable || (pair->right.variable && !string_left);
  return true;
}

uint8_t* VMArith_Push(const VMContext* context, const VMArithPair& pair,
                      const VMArithResult& result) {
  if (pair.variable_result) {
    // A bool result comes from two bool items only, so it is never a variable.
    uint64_t payload = 0;
    if (result.kind == KIND_INT32) {
      payload = uint32_t(result.i);
    } else {
      std::memcpy(&payload, &result.l, sizeof payload);
    }
    // Only the payload and the kind are written; the flags word stays as
    // it lay.
    return VMItem_PutPayload(context, pair.end, result.kind, &payload);
  }
  switch (result.kind) {
    case KIND_INT32:
    case KIND_BOOL: return VMItem_Push(context, pair.end, result.i);
    case KIND_STRING: {
      uint8_t* at = pair.end - sizeof result.s;
      VMItem_PutString(context, at, result.s);
      return at;
    }
    default: return VMItem_Push(context, pair.end, result.l);
  }
}

uint8_t* VMArith_Fail(const VMArithPair& pair, const char* text, VMContext* context) {
  VM_FatalError(context, "%s", text);
  return pair.end;
}

const char* VMArith_Text(const RefCountedString* s) { return s != nullptr ? s->text : nullptr; }

RefCountedString* VMArith_Join(const RefCountedString* a, const RefCountedString* b) {
  const char* ta = VMArith_Text(a);
  const char* tb = VMArith_Text(b);
  size_t la = ta != nullptr ? std::strlen(ta) : 0;
  size_t lb = tb != nullptr ? std::strlen(tb) : 0;
  RefCountedString* joined = RefCountedString_Alloc(RefCountedString_JoinedLength(la, lb));
  if (la != 0) std::memcpy(joined->text, ta, la);
  if (lb != 0) std::memcpy(joined->text + la, tb, lb);
  joined->text[la + lb] = '\0';
  return joined;
}
