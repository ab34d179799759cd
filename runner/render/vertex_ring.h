// The ring of dynamic vertex buffers the batch is drawn from. A node takes
// several draws a frame with no-overwrite writes and is taken again (with
// discard) only in a later frame, so the device never reads what is being
// rewritten.
#pragma once

#include <cstdint>

struct VertexBufferNode;

// A node with room for need bytes of the batch's format (its used bytes
// rounded up to the stride), or null when no buffer could be made.
VertexBufferNode* VertexRing_FindRoom(int32_t need);
