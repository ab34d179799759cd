// The evaluation stack: the objects on the current evaluation path
// (tracks, keyframes, keys, nested sequences). Copies of it key the sound
// and instance tables of sequence instances.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/eval_path.h"

class KKObjectBase;

struct SequenceEvalStackRecord {
  int32_t count = 0;
  int32_t capacity = 0;
  KKObjectBase** items = nullptr;
};
extern SequenceEvalStackRecord SequenceEvalStack;

// The capacity doubles from 1 when full.
void Sequence_PushActive(KKObjectBase* object);
// Nothing on an empty stack.
void Sequence_PopActive();
// The stack as a path (not a copy: PointerArray_Copy makes one).
EvalPath SequenceEvalStack_Path();
void SequenceEvalStack_Free();
