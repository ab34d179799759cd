// The interpreter core's own helpers around an activation's stack block and
// locals; the instruction handlers do not use them.
#pragma once

#include <cstdint>

#include "runner/script/vm.h"

// Blocks of 32 KB come from the stack pool; larger ones (grown, or made
// large enough for many arguments) from the memory manager. Both are at
// least 8-byte aligned, as the slots of vm_items.h need.
uint8_t* VMStack_Take(int32_t size);
void VMStack_GiveBack(uint8_t* block, int32_t size);

// The end of an activation's stack: the arguments go back to the caller of
// VM_ExecuteCode (unless a throw is unwinding to an outer activation), then
// the block is given back.
void VM_ReleaseStack(VMContext* context);

// Frees a frame's chain of try records.
void VM_FreeTryRecords(TryRecord* record);

// Takes the locals out of the collector's remembered sets and recycles them.
void VM_RecycleLocals(KKObjectBase* locals, bool keep_map);
