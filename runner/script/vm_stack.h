// The interpreter core's own helpers around an activation's stack block,
// code and locals, shared with the script calls; the other instruction
// handlers do not use them.
#pragma once

#include <cstdint>

#include "runner/script/vm.h"

// Blocks of 32 KB come from the stack pool; larger ones (grown, or made
// large enough for many arguments) from the memory manager. Both are at
// least 8-byte aligned, as the slots of vm_items.h need.
uint8_t* VMStack_Take(int32_t size);
void VMStack_GiveBack(uint8_t* block, int32_t size);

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
