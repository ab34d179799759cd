// The code listing: a bytecode buffer printed instruction by instruction
// with addresses, bytes, mnemonics, type suffixes and operands.
#pragma once

#include <cstdint>

#include "runner/base/console.h"

class TextBuffer;
struct VMBuffer;

// The mnemonic of the word's opcode; break words name their special by the
// immediate. "unknown" for a byte that is no opcode.
const char* VM_OpcodeName(uint32_t word);
// ".d", ".i", ".v" ... of a type; empty for types without suffix.
const char* VM_TypeSuffix(uint32_t type);

// Formats (up to 4095 bytes) and appends to the builder; gives the length
// appended.
int32_t TextBuilder_Printf(TextBuffer* builder, const char* format, ...) CONSOLE_PRINTF(2, 3);

// Lists the instruction at the offset on the console; gives the offset of
// the next one.
int32_t Code_DumpInstruction(const char* name, const uint8_t* code, int32_t offset,
                             tagIConsole* console);
// Lists every whole instruction of the buffer.
void Code_Dump(const char* name, const VMBuffer* buffer, tagIConsole* console);
