// The tables of sequences, sequence instances and animation curves: the
// slot index is the asset index scripts use. A table roots what it holds;
// taking an object out only unroots it, and the collector frees it once
// nothing reaches it.
#pragma once

#include <cstdint>

class CAnimCurve;
class CRoom;
class CSequence;
class CSequenceInstance;
class KKObjectBase;

// Slots of one kind of object; a free slot is null.
struct SequenceSlotTable {
  KKObjectBase** slots = nullptr;
  int32_t count = 0;      // live objects
  int32_t slotCount = 0;  // length of `slots`
};

struct SequenceManager {
  SequenceSlotTable sequences;
  SequenceSlotTable instances;

  // A new object in the first free slot (the slots double, from 1, when
  // full), rooted, its index set; null when no slot can be had.
  static CSequence* CreateSequence();
  static CSequenceInstance* CreateInstance();
  static CAnimCurve* CreateCurve();
  // The curves in slots below `count` move to free slots at or above it
  // (their index follows), so that the next `count` curves created take
  // slots 0 to count - 1 in order; false when the table cannot grow.
  static bool ReserveCurveSlots(int32_t count);
  // Nulls the slot that holds the object, counting it out only then, and
  // unroots it. Null does nothing.
  static void RemoveSequence(CSequence* sequence);
  static void RemoveCurve(CAnimCurve* curve);
  static bool ContainsSequence(const KKObjectBase* object);
  static bool ContainsCurve(const KKObjectBase* object);
  // Every sequence and sequence instance unrooted; both tables emptied.
  static void Clear();
  // One new layer "Sequence" at depth 0 with an element per listed index
  // that names a loaded sequence; nothing for no room or no entries.
  static void AddRoomSequences(CRoom* room, const int32_t* list, int32_t count);
};
extern SequenceManager g_SequenceManager;
extern SequenceSlotTable g_CurveTable;

// The slot's object for 0 <= index < slot count, else null.
CSequence* Sequence_Get(int32_t index);
CSequenceInstance* SequenceInstance_Get(int32_t index);
CAnimCurve* AnimCurve_Get(int32_t index);
// The first in slot order whose name equals the text.
CSequence* Sequence_FindByName(const char* name);
// The asset look-ups of sequences (asset kind 11): a slot holds one; the
// own index of the first named exactly so (letter case counts), or -1; the
// name, null for an empty slot or none.
bool Sequence_Exists(int32_t index);
int32_t Sequence_FindIndexByName(const char* name);
const char* Sequence_GetName(int32_t index);

// Releases the instances it controls (destroying those it made) and stops
// its sounds, then takes it out of the instance table.
void SequenceInstance_Remove(CSequenceInstance* instance);
// Game end: the manager cleared, every curve unrooted, the curve table
// emptied.
void Sequence_FreeAll();

// The object indices that the sequence's instance tracks use, through
// nested sequences and sub-tracks, each once; null (count 0) when there are
// none. The caller frees the array.
int32_t* Sequence_GetObjects(CSequence* sequence, int32_t* count);
