// The native entry points through which other subsystems make and fill
// lists and maps (asynchronous-event maps, extension callbacks, platform
// results) and make grids and stacks and use queues. Handles are int32.
// Map entry points take "DsMutex" and may be called from any thread; the
// others are for the main thread.
#pragma once

#include <cstdint>

struct RValue;

// The map of the asynchronous event being performed (async_load); -1
// outside one.
extern int32_t g_AsyncLoad;

int32_t DsList_Create();
int32_t DsMap_Create();
// A new map from `count` triples (key text, number, text or null): each
// key maps to the text as a string when it is given, else to the number;
// a repeated key keeps its first value.
int32_t DsMap_CreateWithPairs(int32_t count, ...);

// These check the map handle ("Data structure with index does not
// exist.") and add key -> value; an existing key keeps its value.
void DsMap_AddReal(int32_t map, const char* key, double number);
void DsMap_AddInt(int32_t map, const char* key, int32_t number);
void DsMap_AddInt64(int32_t map, const char* key, int64_t number);
void DsMap_AddString(int32_t map, const char* key, const char* text);
// The map holds a copy of the value (a string shares its record).
void DsMap_AddValue(int32_t map, const char* key, const RValue* value);
// Adds the list handle marked as owned; "Invalid list index for value"
// when it names no list.
void DsMap_AddList(int32_t map, const char* key, int32_t list);
void DsMap_Clear(int32_t map);
// True when added, false when the key was present or no map has the handle.
bool DsMap_InsertReal(int32_t map, const char* key, double number);
bool DsMap_InsertString(int32_t map, const char* key, const char* text);
// False for a null key or a handle that names no map; true otherwise, also
// when the key was present.
bool DsMap_TryAddReal(int32_t map, const char* key, double number);
// What ds_map_destroy does with the handle.
void DsMap_Destroy(int32_t map);

void DsList_AddInt64(int32_t list, int64_t number);
// Appends the map handle marked as owned by the list.
void DsList_AddMap(int32_t list, int32_t map);
void DsList_Clear(int32_t list);

// A new grid (sizes as the grid storage takes them) or empty stack in the
// lowest free slot of its kind.
int32_t DsGrid_Create(int32_t width, int32_t height);
int32_t DsStack_Create();
// As ds_queue_dequeue and ds_queue_size with the index: the handle error
// for an index that names no queue; a negative index dequeues nothing and
// has size 0. The dequeued value (undefined from an empty queue) replaces
// the result's content.
void DsQueue_Dequeue(int32_t index, RValue* result);
int32_t DsQueue_Size(int32_t index);

// Debug builds: the list, grid and stack entry points stay on the thread
// that first used them (the main thread, from start-up on); another thread
// fails an assertion.
void DsEntry_CheckMainThread();

// Game end: every structure destroyed kind by kind under "DsMutex" (maps,
// lists, stacks, queues, grids, priority queues; slots emptied, counts
// kept), then async_load -1.
void DS_FreeAll();
