// Asynchronous buffer saves and loads: files queued alone or collected into
// a named group, done as one request context in one step on the main thread
// the first time the request pump visits it, answered by a save/load event
// (72) with {id, status, error}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/io/request_context.h"

// One queued file.
struct AsyncSaveLoadEntry {
  int32_t buffer_index = 0;  // loads: the buffer to load into; saves: 0
  // Loads: the buffer's serial when queued, so a buffer freed behind the
  // request and another made in its slot is not written to.
  uint64_t buffer_serial = 0;
  std::string file_name;
  std::vector<uint8_t> data;  // saves: the bytes copied when queued
  int32_t size = 0;           // saves: the bytes copied; loads: to load (negative: all)
  int32_t offset = 0;         // saves: where they came from; loads: where they go
};

// In queuing order; the work runs from the last queued to the first.
using AsyncSaveLoadList = std::vector<AsyncSaveLoadEntry>;

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  ASYNC_SAVE_LOAD_REQ_CONTEXT(bool is_save, AsyncSaveLoadList entries, const char* group,
                              HttpCompletion completion);

  AsyncSaveLoadList entries;
  std::string group;
  bool is_save;
  int32_t status = 1;  // 0 once a file failed
  int32_t error = 0;
};

constexpr int32_t ASYNC_SAVE_LOAD_EVENT = 72;

// The load group check (all files in the bundle, or none), then the request:
// its id, or -1 after the runtime error, the loads' pending counts released.
int32_t AsyncSaveLoad_Start(bool is_save, AsyncSaveLoadList entries, const char* group);
void AsyncSaveLoad_Step(HTTP_REQ_CONTEXT* request);
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map);

// The five builtins' rows; a new start has no group open.
void Buffer_RegisterAsyncFunctions();
