// CSequenceBaseClass: construction and change stamps.
#include "runner/sequences/tracks/sequence_base.h"

#include "runner/core/foundation/gc.h"

// The counter starts at 1, so every stamp an object takes is at least 1, and HasChangedSince(0) is
// true for any object.
int32_t SequenceChangeCounter = 1;

CSequenceBaseClass::CSequenceBaseClass() : KKObjectBase(0, KIND_UNSET) {
  EnterObjectList();
  refreshStamp = SequenceChangeCounter;
  changeStamp = SequenceChangeCounter;
  ++SequenceChangeCounter;
}

void CSequenceBaseClass::Refresh() {}

// Refresh runs at most once per counter value: afterwards refreshStamp equals the counter until
// some object is created or changed.
bool CSequenceBaseClass::HasChangedSince(int32_t stamp) {
  if (refreshStamp < SequenceChangeCounter) {
    Refresh();
    refreshStamp = SequenceChangeCounter;
  }
  return stamp < changeStamp;
}

// The object takes the current value and moves the counter on, so every object's next
// HasChangedSince refreshes again.
void CSequenceBaseClass::MarkChanged() { changeStamp = SequenceChangeCounter++; }

void CSequenceBaseClass::QueueChild(KKObjectBase* child) {
  if (child != nullptr) GC_QueueObject(child, false);
}

void SequenceChangeCounter_Reset() { SequenceChangeCounter = 1; }
