// Entering code: the context takes a code object's buffer, name, debug
// information and source. Inline: every script call and return runs them.
#pragma once

#include <cstdint>

#include "runner/script/code_object.h"
#include "runner/vm/vm.h"
#include "runner/vm/vm_branch.h"

// The context runs the buffer from its pc: code bytes and size, and the
// prepared form (made here when the buffer has none yet) with the prepared
// index of pc.
inline void VM_UseBuffer(VMContext* context, VMBuffer* buffer) {
  context->buffer = buffer;
  context->code_bytes = buffer->code;
  context->code_size = buffer->size;
  if (buffer->prepared_handlers == nullptr) buffer->Prepare();
  context->prepared_handlers = buffer->prepared_handlers;
  context->offset_map = buffer->offset_map;
  context->prepared_ops = buffer->prepared_ops;
  if (context->pc >= 0 && context->pc <= context->code_size) {
    context->prepared_index = context->offset_map[context->pc / 4];
  }
}

// Prepares the code's buffer and checks that the code can run: a code
// entry whose bytes are no whole sequence of instructions, or whose start
// is not an instruction start, is refused. Gives why, or null.
inline const char* VM_PrepareCode(CCode* code) {
  VMBuffer* buffer = code->bytecode;
  if (buffer->prepared_handlers == nullptr) buffer->Prepare();
  if (buffer->fault != nullptr) return buffer->fault;
  // The start comes from the code entry: it must name an instruction.
  if (!VM_IsInstructionStart(buffer->offset_map, buffer->size, code->start_offset)) {
    return "its start is not an instruction start";
  }
  return nullptr;
}

// The context starts the code at pc: the code's buffer, name, debug
// information and source.
inline void VM_EnterCode(VMContext* context, CCode* code, int32_t pc) {
  context->code = code;
  context->name = code->name;
  context->debug_info = code->debug_info;
  context->source = code->interpreter_source;
  context->pc = pc;
  VM_UseBuffer(context, code->bytecode);
}
