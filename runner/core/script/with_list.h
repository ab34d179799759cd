// The with-collection list: gathers the instances an object-index with block
// runs for, each once, in the order they were last met. One global list,
// empty between with statements.
#pragma once

#include <cstdint>

class CInstance;

// Moves the instance to the end of the list (linking it when it is new).
void WithList_Link(CInstance* instance);
// The same; true when the instance was already on the list.
bool WithList_Add(CInstance* instance);
// Instances on the list.
int32_t WithList_Count();
// Empties the list into array: entry 0 is null and each later entry holds
// the instance before the one that *self then becomes, so *self ends as the
// last instance and the array holds the others in order. Gives the position
// after the last entry written; the list is empty afterwards.
CInstance** WithList_Drain(CInstance** array, CInstance** self);
// Empties the list without draining it.
void WithList_Clear();
