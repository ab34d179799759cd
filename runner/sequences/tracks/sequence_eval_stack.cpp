// The evaluation stack.
#include "runner/sequences/tracks/sequence_eval_stack.h"

#include "runner/base/memory_manager.h"

SequenceEvalStackRecord SequenceEvalStack;

// After a pop the slots past count keep their old pointers until the next push overwrites them.
void Sequence_PushActive(KKObjectBase* object) {
  SequenceEvalStackRecord& s = SequenceEvalStack;
  if (s.count == s.capacity) {
    s.capacity = s.capacity > 0 ? s.capacity * 2 : 1;
    s.items = static_cast<KKObjectBase**>(
        MM_ReAlloc(s.items, uint64_t(s.capacity) * sizeof(KKObjectBase*)));
  }
  s.items[s.count++] = object;
}

void Sequence_PopActive() {
  if (SequenceEvalStack.count > 0) --SequenceEvalStack.count;
}

// The path points into the stack's own buffer, so later pushes change it, and a reallocating push
// can move it.
EvalPath SequenceEvalStack_Path() { return EvalPath{SequenceEvalStack.count, SequenceEvalStack.items}; }

// Resetting after the free lets the next push start again from a null buffer.
void SequenceEvalStack_Free() {
  MM_Free(SequenceEvalStack.items);
  SequenceEvalStack = SequenceEvalStackRecord{};
}
