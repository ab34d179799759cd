// The object table: the game's object classes by object index (a chained
// map of 512 buckets, bucket = index AND 511), filled from the data file's
// "OBJT" chunk and linked to the parents, with the internal object that
// runs code belonging to no object. The table owns every class and every
// event handler read into it.
#pragma once

#include <cstdint>

#include "runner/world/instances/object_class.h"

struct DataImage;

// Set once an object record's sprite field has its top bit set and the next
// three clear; the runner banner of the debug overlay marks it. Cleared
// with the table.
extern bool g_ObjectSpriteMarked;

// An empty table with object count 0 (what a previous table held is
// freed first).
void Object_Init();
// Reads the "OBJT" chunk: the classes, their parents, inherited and
// expanded events, then the internal object. A malformed chunk, a parent
// cycle or an event naming code outside the code table is reported naming
// the chunk: false.
bool Object_Load(const DataImage& image, uint64_t body, uint64_t length);
// Logs the object count; true.
bool Object_Prepare();
// Null for an index that is not in the table.
CObjectClass* Object_FindByIndex(int32_t index);
bool Object_Exists(int32_t index);
// The class's name (null for an unnamed class), or "<undefined>" for an
// index that is not in the table.
const char* Object_GetName(int32_t index);
// The first class (bucket order, then insertion order) with that exact
// name, or -1.
int32_t Object_FindByName(const char* name);
// Adds the class "__KKInternalObject__<index>" at index = object count;
// the count grows by one. Gives the index.
int32_t Object_AddInternal();
// Removes and deletes the first class of that index; true even when there
// is none.
bool Object_Delete(int32_t index);
// Empties the instance lists of every class; the instances are untouched.
void Object_ClearAllInstanceLists();
// Deletes every class and handler; the table is then as before Object_Init.
// Instances bound to a class must be gone first.
void Object_Free();
// Appends the class to the chain of its index (lookups find the first).
void ObjectHash_Insert(int32_t index, CObjectClass* object);
// The table keeps the handler until it is freed.
void Object_KeepEvent(ObjectEvent* handler);
// Links each class to the parent its index names, then gives every class
// its inherited and expanded collision events. False (reported, naming the
// chunk) when the parent indices form a cycle.
bool Object_LinkParents();

// Visits every class in table order (bucket, then insertion).
void Object_ForEach(void (*visit)(CObjectClass* object, void* context), void* context);

// Whether some class has a handler, its own or inherited, of the event.
bool Object_AnyHandles(int32_t type, int32_t number);

// Record slots of the chunk plus the internal object; classes added later
// take the next indices.
int32_t Object_Count();
int32_t Object_InternalIndex();
