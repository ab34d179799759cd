// The vertex-buffer ring and the vertex buffers of the back end.
#include "runner/render/vertex_ring.h"

#include "runner/render/builtin_shaders.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"

VertexRing g_VertexRing = {nullptr, nullptr, 0};

namespace {

const char kSource[] = "Files\\Graphics_API\\WinMetro\\VertexBuilderM";

// The node after node in ring order, wrapping to the head after the last node or when node is
// null.
VertexBufferNode* After(VertexBufferNode* node) {
  return node != nullptr && node->next != nullptr ? node->next : g_VertexRing.head;
}

}  // namespace

VertexBufferNode* VertexRing_FindRoom(int32_t need) {
  VertexRing& ring = g_VertexRing;
  const VertexBatch& batch = g_VertexBatch;
  VertexBufferNode* current = ring.current;
  if (current != nullptr) {
    // Rounds used up to a whole vertex so the next draw starts on a vertex boundary: used 10 with
    // stride 12 becomes 12.
    current->used = (current->used + batch.stride - 1) / batch.stride * batch.stride;
    if (int64_t(current->used) + need <= current->size) return current;
  }
  // Only a node last used in an earlier frame may be rewritten from its start.
  VertexBufferNode* node = After(current);
  for (int32_t i = 0; i < ring.count; ++i, node = After(node)) {
    // Skipped: the current node, nodes too small for need, and nodes already drawn from in this
    // frame.
    if (node == current || node->size < need || node->last_frame >= batch.frame) continue;
    node->used = 0;
    ring.current = node;
    return node;
  }
  node = new VertexBufferNode();
  // A new node holds at least BATCH_MAX_BYTES; dividing by the stride cuts its size to whole
  // vertices.
  const int32_t bytes = need > BATCH_MAX_BYTES ? need : BATCH_MAX_BYTES;
  GR_D3D_CreateVertexBuffer(node, batch.format, bytes / batch.stride, VERTEX_BUFFER_DYNAMIC);
  // Without a device, or when creation fails, there is no device buffer and the node is dropped.
  if (node->buffer == nullptr) {
    delete node;
    return nullptr;
  }
  // Appended at the tail, so the search above walks nodes in creation order from the current one.
  VertexBufferNode** tail = &ring.head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  ++ring.count;
  ring.current = node;
  return node;
}

bool GR_D3D_CreateVertexBuffer(VertexBufferNode* node, int32_t format, int32_t count,
                               int32_t flags) {
  node->format = format;
  node->stride = GR_D3D_FormatStride(format);
  node->flags = flags;
  node->size = count * node->stride;
  IGpuDevice* device = g_D3DDisplay.device;
  // Without a device only the node's fields are recorded.
  if (device == nullptr) return true;
  const GpuUsage usage =
      (flags & VERTEX_BUFFER_DYNAMIC) != 0 ? GPU_USAGE_DYNAMIC : GPU_USAGE_DEFAULT;
  GR_D3D_CheckHResult(device->CreateBuffer({node->size, GPU_BUFFER_VERTEX, usage}, &node->buffer),
                      "GR_D3D_Device->CreateBuffer", kSource, __LINE__);
  return true;
}

void GR_D3D_UploadVertexBuffer(VertexBufferNode* node, const void* data, int32_t bytes) {
  if (node->buffer == nullptr) return;
  // Uploads from offset 0, at most the node's size.
  const int32_t size = bytes < node->size ? bytes : node->size;
  g_D3DDisplay.device->UpdateBuffer(node->buffer, 0, size, data);
}

bool GR_D3D_VertexBufferValid(const VertexBufferNode*) { return true; }

void GR_D3D_CreateBuiltinShaders() {
  // The ring, custom layouts and previous shaders are released before the shaders are made again.
  GR_D3D_FreeVertexResources();
  BuiltinShaders_Create();
}

void GR_D3D_FreeVertexResources() {
  IGpuDevice* device = g_D3DDisplay.device;
  for (VertexBufferNode* node = g_VertexRing.head; node != nullptr;) {
    VertexBufferNode* next = node->next;
    // Device buffers are released only while a device exists; the nodes are deleted either way.
    if (device != nullptr) device->Release(node->buffer);
    delete node;
    node = next;
  }
  g_VertexRing = {nullptr, nullptr, 0};
  GR_D3D_FreeCustomLayouts();
  BuiltinShaders_Release();
}
