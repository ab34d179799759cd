// The interpreter core's own helpers around an activation's stack block,
// code and locals, shared with the script calls; the other instruction
// handlers do not use them.
#pragma once

#include <cstdint>

#include "runner/core/script/vm.h"

// Blocks of 32 KB come from the stack pool; larger ones (grown, or made
// large enough for many arguments) from the memory manager. Both are at
// least 8-byte aligned, so that argument arrays moved to alignment can go
// to native code as they lie. Each block has its tag array (vm_items.h).
uint8_t* VMStack_Take(int32_t size, uint8_t** tags);
void VMStack_GiveBack(uint8_t* block, uint8_t* tags, int32_t size);

// The largest stack block: beyond it, growth is a fatal error.
constexpr int32_t VM_STACK_MAX_SIZE = 64 << 20;
// Grows the block by 16 KB (VM_GrowStack without its test); null after the
// fatal error when it would pass the largest size.
uint8_t* VMStack_Grow(uint8_t* sp, VMContext* context);
// Grows the block until `bytes` and the low-water margin lie below *sp,
// moving *sp with it; false after the fatal error when it cannot.
bool VMStack_Reserve(uint8_t** sp, int64_t bytes, VMContext* context);

// The end of an activation's stack: the arguments go back to the caller of
// VM_ExecuteCode (or are released, when a throw removed the frame they came
// from), then the block is given back.
void VM_ReleaseStack(VMContext* context);

// A frame's argument array is going (a throw removes the frame): the part
// of it that inner activations took their arguments from is theirs, so it
// is left undefined here, and each such activation releases its values at
// its end instead of giving them back.
void VM_DisownLentArguments(RValue* args, int32_t argc);

// The context runs the buffer from its pc: code bytes and size, and the
// prepared form (made here when the buffer has none yet) with the prepared
// index of pc.
void VM_UseBuffer(VMContext* context, VMBuffer* buffer);
// Prepares the code's buffer and checks that the code can run: a code
// entry whose bytes are no whole sequence of instructions, or whose start
// is not an instruction start, is refused. Gives why, or null.
const char* VM_PrepareCode(CCode* code);
// The context starts the code at pc: the code's buffer, name, debug
// information and source.
void VM_EnterCode(VMContext* context, CCode* code, int32_t pc);

// Slot 0 of the locals becomes the bound object (kind struct, flags 5), as
// the object runtime passes it to a function's code.
void VM_BindIntoLocals(KKObjectBase* locals, KKObjectBase* bound);

// Frees a frame's chain of try records.
void VM_FreeTryRecords(TryRecord* record);

// Takes the locals out of the collector's remembered sets and recycles them.
void VM_RecycleLocals(KKObjectBase* locals, bool keep_map);
