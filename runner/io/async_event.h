// Events that other subsystems (networking, audio, gamepads, extensions,
// Steam) post from any thread: each becomes a finished request context at
// the end of the list, delivered at the next delivery pass in posting order
// with its ds_map as async_load. The map then belongs to the delivery.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

HTTP_REQ_CONTEXT* Async_CreateEventWithMap(int32_t map, int32_t kind);
// The same, and the buffer (which the map names) is freed after the event.
HTTP_REQ_CONTEXT* Async_CreateEventWithMapAndBuffer(int32_t map, int32_t buffer, int32_t kind);
