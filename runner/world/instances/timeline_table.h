// The timeline table: the game's timelines by index, read from the data
// file's "TMLN" chunk or added by script code. Deleting a timeline moves
// the later ones down by one index.
#pragma once

#include <cstdint>

#include "runner/world/instances/timeline.h"

// Before the second loading pass: every timeline and name released.
void TimeLine_Init();
// Reads "TMLN"; a malformed chunk is reported naming it: false.
bool TimeLine_Load(const DataImage& image, uint64_t body, uint64_t length);
// At game end: every timeline and name released.
void TimeLine_Free();
// The same release in the shutdown's order, right after the sequences';
// the loader's own free step at game end finds nothing left.
void TimeLine_FreeAll();
// The prepare step of the game: every timeline in index order, named as
// the current event's object while its moments are prepared; the current
// event keeps the last moment's values. False at the first failure.
bool TimeLine_Prepare();

// Null outside 0..count-1 or for an empty slot.
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
int32_t TimeLine_Count();
// The slots that hold a timeline.
int32_t TimeLine_CountLive();
// "<undefined>" for a missing timeline.
const char* TimeLine_GetName(int32_t index);
// The first timeline with exactly that name, or -1.
int32_t TimeLine_Find(const char* name);
// A new empty timeline "__newtimeline<index>" at the end; its index.
int32_t TimeLine_Add();
// Removes the slot; false for a missing timeline.
bool TimeLine_Delete(int32_t index);
