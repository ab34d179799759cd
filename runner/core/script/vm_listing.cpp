// The code listing: one line per instruction, "[address] offset : bytes",
// then the mnemonic with its type suffixes, then the operand.
#include "runner/core/script/vm_listing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/text_buffer.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_variable_ref.h"

namespace {

// TextBuilder_Printf appends at most 4095 characters per call.
constexpr int32_t kPrintfBufferSize = 4096;
// PadTo appends spaces up to these columns. A line that is already longer is left as it is.
constexpr int32_t kMnemonicColumn = 36;
constexpr int32_t kOperandColumn = 46;
// push.i keeps its value in the word, the call opcode with an int operand may name a builtin, and
// break words take their names from SpecialName.
constexpr uint32_t kOpcodePushImmediate = 0x84;
constexpr uint32_t kOpcodeCallWithOperand = 0xD9;
constexpr uint32_t kOpcodeBreak = 0xFF;

// Break words with immediates -1 to -9 have their own names. Any other immediate lists as "break".
const char* SpecialName(int32_t immediate) {
  switch (immediate) {
    case -1: return "chkindex";
    case -2: return "pushaf";
    case -3: return "popaf";
    case -4: return "pushac";
    case -5: return "setowner";
    case -6: return "isstaticok";
    case -7: return "setstatic";
    case -8: return "savearef";
    case -9: return "restorearef";
    default: return "break";
  }
}

void PadTo(TextBuffer* line, int32_t column) {
  while (line->Length() < column) line->Append(" ", 1);
}

template <typename T>
T OperandAt(const uint8_t* operand) {
  T x;
  std::memcpy(&x, operand, sizeof x);
  return x;
}

// Entry n of a string table between quotes; an index outside the table is
// listed as the number it is.
void AppendTableString(TextBuffer* line, const char* const* texts, int32_t count, int32_t n) {
  if (n < 0 || n >= count) {
    TextBuilder_Printf(line, "%d", n);
    return;
  }
  // A null table entry lists as empty quotes.
  TextBuilder_Printf(line, "\"%s\"", texts[n] != nullptr ? texts[n] : "");
}

void AppendOperand(TextBuffer* line, uint32_t word, const uint8_t* operand, int32_t offset) {
  const uint32_t opcode = VM_Opcode(word);
  if (opcode == kOpcodePushImmediate) {
    TextBuilder_Printf(line, "%d", VM_Immediate(word));
    return;
  }
  if (!VM_HasOperand(word)) {
    // Branches and with instructions: the absolute target.
    if ((opcode & 0x20) != 0) {
      TextBuilder_Printf(line, "0x%08x", uint32_t(offset + 4 * VM_BranchOffset(word)));
    }
    return;
  }
  switch (VM_FirstType(word)) {
    case VM_TYPE_DOUBLE: TextBuilder_Printf(line, "%f", OperandAt<double>(operand)); break;
    case VM_TYPE_FLOAT: TextBuilder_Printf(line, "%f", double(OperandAt<float>(operand))); break;
    case VM_TYPE_INT: {
      int32_t n = OperandAt<int32_t>(operand);
      // Only an index inside the builtin table is listed by name. Anything else lists as a number.
      if (opcode == kOpcodeCallWithOperand && n >= 0 && n < g_BuiltinFunctionCount) {
        TextBuilder_Printf(line, "%s", g_BuiltinFunctions[n].name);
      } else {
        TextBuilder_Printf(line, "%d", n);
      }
      break;
    }
    case VM_TYPE_INT64:
      TextBuilder_Printf(line, "%lld", static_cast<long long>(OperandAt<int64_t>(operand)));
      break;
    case VM_TYPE_BOOL:
      // Only the value 1 lists as true.
      TextBuilder_Printf(line, "%s", OperandAt<int32_t>(operand) == 1 ? "true" : "false");
      break;
    case VM_TYPE_VARIABLE: {
      VMVariableRef ref{OperandAt<uint32_t>(operand)};
      // Only references whose scope is immediate can be named from their id.
      if (ref.ScopeIsImmediate()) {
        TextBuilder_Printf(line, "$%s$", Code_Variable_GetName(ref.Id()));
      } else {
        TextBuilder_Printf(line, "$unknown$");
      }
      break;
    }
    case VM_TYPE_STRING:
      AppendTableString(line, g_StringTable.texts, g_StringTable.count,
                        OperandAt<int32_t>(operand));
      break;
    case VM_TYPE_DEBUG_STRING:
      AppendTableString(line, g_DebuggerState.strings, g_DebuggerState.string_count,
                        OperandAt<int32_t>(operand));
      break;
    case VM_TYPE_IMMEDIATE: TextBuilder_Printf(line, "%d", VM_Immediate(word)); break;
    default: break;
  }
}

// Bytes of the instruction (word and operand) at the offset.
int32_t InstructionSize(uint32_t word) {
  // The word is 4 bytes, plus the first type's operand size when the word has an operand.
  return 4 + (VM_HasOperand(word) ? VM_InstructionOperandSize(VM_FirstType(word)) : 0);
}

}  // namespace

const char* VM_OpcodeName(uint32_t word) {
  // The match is on the whole opcode byte. popv (0x05) and pop (0x45) differ by bit 0x40, and both
  // 0x99 and 0xD9 list as call.
  switch (VM_Opcode(word)) {
    case 0x05: return "popv";
    case 0x45: return "pop";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0x80: return "pushv";
    case 0xC0: return "push";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0x84: return "push.i";
    case 0x86: return "dup";
    case 0x99:
    case 0xD9: return "call";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case kOpcodeBreak: return SpecialName(VM_Immediate(word));
    default: return "unknown";
  }
}

const char* VM_TypeSuffix(uint32_t type) {
  switch (type) {
    case VM_TYPE_DOUBLE: return ".d";
    case VM_TYPE_FLOAT: return ".f";
    case VM_TYPE_INT: return ".i";
    case VM_TYPE_INT64: return ".l";
    case VM_TYPE_BOOL: return ".b";
    case VM_TYPE_VARIABLE: return ".v";
    case VM_TYPE_STRING: return ".s";
    case VM_TYPE_DEBUG_STRING: return ".ds";
    case VM_TYPE_NONE: return ".~";
    case VM_TYPE_UNDEFINED: return ".u";
    case VM_TYPE_IMMEDIATE: return ".e";
    default: return "";
  }
}

// Returns the number of characters appended. A formatting error appends nothing and returns 0, and
// longer output is cut to 4095 characters.
int32_t TextBuilder_Printf(TextBuffer* builder, const char* format, ...) {
  char text[kPrintfBufferSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return 0;
  int32_t length = n < kPrintfBufferSize ? n : kPrintfBufferSize - 1;
  builder->Append(text, length);
  return length;
}

// Lists one instruction and returns the offset of the next one.
int32_t Code_DumpInstruction(const char* /*name*/, const uint8_t* code, int32_t offset,
                             tagIConsole* console) {
  const uint32_t word = OperandAt<uint32_t>(code + offset);
  const int32_t next = offset + InstructionSize(word);
  TextBuffer line;
  // The address is cut to 32 bits for the listing.
  TextBuilder_Printf(&line, "[%08x] %08x : ", uint32_t(reinterpret_cast<uintptr_t>(code + offset)),
                     uint32_t(offset));
  // Every byte of the word and operand is listed as two hex digits.
  for (int32_t i = offset; i < next; ++i) TextBuilder_Printf(&line, "%02x", code[i]);
  PadTo(&line, kMnemonicColumn);

  const uint32_t opcode = VM_Opcode(word);
  TextBuilder_Printf(&line, "%s", VM_OpcodeName(word));
  // 0x84 & 0xA0 is 0x80, so one suffix. 0x0C (add) gives 0, so two suffixes, as in "add.i.v". 0xB6
  // gives 0xA0, so no suffix.
  if ((opcode & 0xA0) == 0x80) {
    TextBuilder_Printf(&line, "%s", VM_TypeSuffix(VM_FirstType(word)));
  } else if ((opcode & 0xA0) == 0) {
    TextBuilder_Printf(&line, "%s%s", VM_TypeSuffix(VM_FirstType(word)),
                       VM_TypeSuffix(VM_SecondType(word)));
  }
  PadTo(&line, kOperandColumn);
  // The operand follows the 4-byte word. The instruction's offset is passed for branch targets.
  AppendOperand(&line, word, code + offset + 4, offset);
  line.Append("\n", 1);
  console->Output("%s", line.Data());
  return next;
}

void Code_Dump(const char* name, const VMBuffer* buffer, tagIConsole* console) {
  // With a buffer size of 10, offset 8 stops the loop, because 8 is past 10 - 4.
  int32_t offset = 0;
  // An instruction whose word or operand would run past the buffer ends the
  // listing instead of being read beyond it.
  while (offset <= buffer->size - 4 &&
         offset + InstructionSize(OperandAt<uint32_t>(buffer->code + offset)) <= buffer->size) {
    offset = Code_DumpInstruction(name, buffer->code, offset, console);
  }
}
