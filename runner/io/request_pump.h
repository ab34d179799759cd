// The delivery pass of the frame step: runs the per-frame work of the
// waiting request contexts, reports progress of running transfers, and
// turns every finished context into its asynchronous event with its map
// as async_load, in list order.
#pragma once

#include <cstdint>

// How the pass performs the asynchronous event (7, number): installed by
// the instance world; by default no event runs (the maps still go).
struct AsyncEventServices {
  void (*perform_event)(int32_t number);
  // The script callbacks platform code queued, run first; null: none.
  void (*run_queued_callbacks)();
};
extern AsyncEventServices g_AsyncEventServices;

void HttpRequests_Process();
