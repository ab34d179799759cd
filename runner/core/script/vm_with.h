// With blocks: the body runs once for each instance (or the struct) a target
// names, with self set to it and other to the self outside the block.
// Bytecode keeps the iteration in a with frame on the interpreter stack
// ("pushenv"/"popenv", declared in vm_instructions.h); compiled code keeps it
// in a WithIterator:
//
//   WithIterator it;
//   if (VM_WithBegin(&it, &self, &other, &target) > 0) {
//     do { body } while (VM_WithNext(&it, &self));
//   }
//   VM_WithEnd(&it, &self, &other);
//
// Both run the instances from the end of the list they build.
#pragma once

#include <cstdint>

#include "runner/core/script/target_services.h"

struct RValue;
class CInstance;

// Targets beyond those of target_services.h.
constexpr int32_t WITH_TARGET_SELF_ALIAS = -6;  // runs as self
constexpr int32_t WITH_TARGET_LOCAL = -7;
constexpr int32_t WITH_TARGET_STRUCT = -9;  // the value below the target is a struct

struct WithIterator {
  CInstance* saved_self;
  CInstance* saved_other;
  // Entry 0 is null and the rest wait their turn; null when at most one
  // instance runs.
  CInstance** list;
  // Just past the entry to run next.
  CInstance** cursor;
};

// Begins a with block for a target value (an int32 target, a number that
// converts to one, or a struct); the body runs when the result is above 0.
// The result is the number of instances, or -1 for local, global and noone.
int32_t VM_WithBegin(WithIterator* iterator, CInstance** self, CInstance** other,
                     const RValue* target);
// Moves self to the next instance; false at the end.
bool VM_WithNext(WithIterator* iterator, CInstance** self);
// Frees the list and gives self and other back.
void VM_WithEnd(WithIterator* iterator, CInstance** self, CInstance** other);
// The object-index case of VM_WithBegin: the live instances of the object
// and of its descendants, then those of the main loop's deferred lists with
// exactly that object index, each once; gives their number.
int32_t VM_WithCollectObject(WithIterator* iterator, CInstance** self, CInstance** other,
                             int32_t object_index);
