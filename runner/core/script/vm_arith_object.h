// The object-runtime way of the arithmetic, logic and shift instructions:
// operands read as values and computed with the ECMAScript conversions,
// script errors thrown for operands that are missing or cannot be
// converted, results pushed as variable items.
#pragma once

#include <cstdint>

#include "runner/core/script/vm.h"

// The error texts of one two-operand instruction.
struct VMObjectTexts {
  const char* unset_left;  // ReferenceError: the left operand is missing
  const char* unset_right;
  const char* convert_left;  // TypeError: the left operand gives no number
  const char* convert_right;
};

enum VMObjectConversion : int32_t {
  VM_TO_NUMBER,
  VM_TO_INT32,
  VM_TO_UINT32,
};

// Takes the right operand at sp and the left one above it, then converts
// the left and the right; false when the instruction pushes nothing (an
// error was raised, or a script exception is under way). *end receives the
// address just above the left operand, where the result ends; it is sp
// when the items are not of the word's types (after the fatal error).
bool VMObject_ReadNumbers(uint32_t word, uint8_t* sp, VMContext* context, const VMObjectTexts& texts,
                          VMObjectConversion left_conversion, VMObjectConversion right_conversion,
                          double* left, double* right, uint8_t** end);
// The same for the one operand of "neg" and "not".
bool VMObject_ReadNumber(uint32_t word, uint8_t* sp, VMContext* context, const char* unset_text,
                         const char* convert_text, VMObjectConversion conversion, double* value,
                         uint8_t** end);
// Writes a variable item of kind number that ends at end; gives its address.
uint8_t* VMObject_PushNumber(const VMContext* context, uint8_t* end, double x);

// A two-operand member whose result is the number compute(left, right)
// gives; nothing is pushed after an error.
template <typename Compute>
inline uint8_t* VMObject_Binary(uint32_t word, uint8_t* sp, VMContext* context,
                                const VMObjectTexts& texts,
                                VMObjectConversion left_conversion,
                                VMObjectConversion right_conversion, Compute compute) {
  double l;
  double r;
  uint8_t* end;
  if (!VMObject_ReadNumbers(word, sp, context, texts, left_conversion, right_conversion, &l, &r,
                            &end)) {
    return end;
  }
  return VMObject_PushNumber(context, end, compute(l, r));
}

// The same for the one operand of "neg" and "not".
template <typename Compute>
inline uint8_t* VMObject_Unary(uint32_t word, uint8_t* sp, VMContext* context,
                               const char* unset_text,
                               const char* convert_text, VMObjectConversion conversion,
                               Compute compute) {
  double x;
  uint8_t* end;
  if (!VMObject_ReadNumber(word, sp, context, unset_text, convert_text, conversion, &x, &end)) {
    return end;
  }
  return VMObject_PushNumber(context, end, compute(x));
}

// "add" mode 1: the addition operator, strings joined.
uint8_t* VMObject_Add(uint32_t word, uint8_t* sp, VMContext* context);
// "not" mode 1: the logical not, pushed as a bool item.
uint8_t* VMObject_LogicalNot(uint32_t word, uint8_t* sp, VMContext* context);
