// The surface table: 128 chained buckets by id, ids taken upwards from a
// counter that never goes back, and the surfaces' textures.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/surface.h"

// SURFACE_NONE means there is no application surface, and the -1 sizes mean it has not yet been
// created.
int32_t g_ApplicationSurface = SURFACE_NONE;
int32_t g_ApplicationSurfaceWidth = -1;
int32_t g_ApplicationSurfaceHeight = -1;

namespace {

// The count is a power of two, so the bucket can be picked with a mask instead of a modulo.
constexpr int32_t kBuckets = 128;

// The nodes form a doubly linked chain per bucket, so removal needs no search for the previous
// node.
struct Node {
  Node* previous;
  Node* next;
  int32_t key;
  CSurface* surface;
};

struct Bucket {
  Node* first;
  Node* last;
};

Bucket g_buckets[kBuckets];
int32_t g_count = 0;
// The id counter moves only upwards and goes back to 0 only in Surface_Reset, so ids freed earlier
// are not handed out again.
int32_t g_next_id = 0;

// The id is masked as unsigned: id 130 goes to bucket 2, and id -1 to bucket 127.
Bucket& BucketOf(int32_t id) { return g_buckets[uint32_t(id) & (kBuckets - 1)]; }

Node* FindNode(int32_t id) {
  for (Node* n = BucketOf(id).first; n != nullptr; n = n->next) {
    if (n->key == id) return n;
  }
  return nullptr;
}

// New nodes go at the tail, which gives Surface_ForEach the in-bucket order of addition.
void AddNode(int32_t id, CSurface* surface) {
  auto* node = static_cast<Node*>(MM_Alloc(sizeof(Node)));
  node->key = id;
  node->surface = surface;
  Bucket& bucket = BucketOf(id);
  node->previous = bucket.last;
  if (bucket.last != nullptr) {
    bucket.last->next = node;
  } else {
    bucket.first = node;
  }
  bucket.last = node;
  ++g_count;
}

// The first node of the id goes with its record.
void RemoveNode(int32_t id) {
  Node* node = FindNode(id);
  if (node == nullptr) return;
  Bucket& bucket = BucketOf(id);
  (node->previous != nullptr ? node->previous->next : bucket.first) = node->next;
  (node->next != nullptr ? node->next->previous : bucket.last) = node->previous;
  // The CSurface record is freed here along with the node, so any pointer from Surface_Find
  // becomes invalid.
  MM_Free(node->surface);
  MM_Free(node);
  --g_count;
}

// Only the application surface's cached size is touched; other ids are ignored.
void SetApplicationSize(int32_t id, int32_t width, int32_t height) {
  if (id != g_ApplicationSurface) return;
  g_ApplicationSurfaceWidth = width;
  g_ApplicationSurfaceHeight = height;
}

// The surface's texture goes (a current target is reset first); its record
// stays.
CSurface* FreeTexture(int32_t id) {
  CSurface* surface = Surface_Find(id);
  if (surface == nullptr) return nullptr;
  // A surface that is a current target is unbound before its texture goes. This is one pop, which
  // restores the state saved by the last push.
  if (Surface_IsCurrentTarget(id)) Surface_ResetTarget();
  GR_Texture_Free(surface->texture);
  return surface;
}

void EmptyBuckets() {
  for (Bucket& bucket : g_buckets) {
    // The next pointer is saved before the node is freed.
    for (Node *n = bucket.first, *next; n != nullptr; n = next) {
      next = n->next;
      MM_Free(n->surface);
      MM_Free(n);
    }
    bucket = Bucket{};
  }
  g_count = 0;
}

}  // namespace

CSurface* Surface_Find(int32_t id) {
  const Node* node = FindNode(id);
  return node != nullptr ? node->surface : nullptr;
}

bool Surface_Exists(int32_t id) { return Surface_Find(id) != nullptr; }

int32_t Surface_GetWidth(int32_t id) {
  if (id == g_ApplicationSurface) return g_ApplicationSurfaceWidth;
  const CSurface* surface = Surface_Find(id);
  return surface != nullptr ? surface->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
  if (id == g_ApplicationSurface) return g_ApplicationSurfaceHeight;
  const CSurface* surface = Surface_Find(id);
  return surface != nullptr ? surface->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
  const CSurface* surface = Surface_Find(id);
  return surface != nullptr ? surface->texture : -1;
}

int32_t Surface_Count() { return g_count; }

void Surface_ForEach(void (*visit)(int32_t id, void* context), void* context) {
  for (const Bucket& bucket : g_buckets) {
    for (const Node* n = bucket.first; n != nullptr; n = n->next) visit(n->key, context);
  }
}

int32_t Surface_Create(int32_t width, int32_t height, int32_t id) {
  CSurface* surface = nullptr;
  if (id < 0) {
    // The id scan goes upwards from the counter. If the counter is 5 and ids 5 and 6 exist, the
    // new id is 7 and the counter becomes 8.
    id = g_next_id;
    while (Surface_Exists(id)) ++id;
    surface = static_cast<CSurface*>(MM_Alloc(sizeof(CSurface)));
    surface->id = id;
    g_next_id = id + 1;
    AddNode(id, surface);
  } else {
    surface = Surface_Find(id);
    if (surface == nullptr) return -1;
  }
  const int32_t texture = GR_Texture_CreateBlank(width, height, true, false, 4);
  if (texture >= 0) {
    surface->texture = texture;
    surface->width = width;
    surface->height = height;
    SetApplicationSize(id, width, height);
    return id;
  }
  // On failure, the application surface's cached size becomes 1 x 1, and the record is removed
  // even for an existing id. So a failed resize also deletes the surface.
  SetApplicationSize(id, 1, 1);
  RemoveNode(id);
  return -1;
}

void Surface_Free(int32_t id, bool force) {
  // The application surface survives an unforced free.
  if (!force && id == g_ApplicationSurface) return;
  GR_D3D_FlushVerts();
  FreeTexture(id);
  RemoveNode(id);
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
  // A surface that is on the stack or is a current target cannot be resized, because its texture
  // would be freed while it is still saved or bound.
  if (Surface_IsOnStack(id)) {
    VM_ReportError(
        "Surface in use via surface_set_target(). It can not be resized until it has been "
        "removed from the surface stack.");
    return false;
  }
  GR_D3D_FlushVerts();
  CSurface* surface = FreeTexture(id);
  if (surface == nullptr) return false;
  // The record is cleared before recreation, so a failure in Surface_Create leaves no stale
  // texture id.
  surface->texture = -1;
  surface->width = 0;
  surface->height = 0;
  SetApplicationSize(id, 1, 1);
  return Surface_Create(width, height, id) >= 0;
}

void Surface_FreeAll() {
  // Every surface goes, so the whole target stack goes with it: a surface
  // pushed under the current one would otherwise still be bound when its
  // texture is freed, and the back end refuses that.
  while (Surface_StackDepth() > 0 && Surface_ResetTarget()) {
  }
  // The loop stops if a pop fails, so the stack is cleared here regardless.
  SurfaceStack_Reset();
  for (Bucket& bucket : g_buckets) {
    for (Node* n = bucket.first; n != nullptr; n = n->next) {
      // The texture table is told to free each surface's texture before the records go.
      if (n->surface == nullptr) continue;
      GR_Texture_Free(n->surface->texture);
    }
  }
  EmptyBuckets();
  // The cached size and the id counter are kept; only Surface_Reset clears them.
  g_ApplicationSurface = SURFACE_NONE;
}

void Surface_ForgetAll() { EmptyBuckets(); }

void Surface_Reset() {
  SurfaceStack_Reset();
  EmptyBuckets();
  g_next_id = 0;
  g_ApplicationSurface = SURFACE_NONE;
  g_ApplicationSurfaceWidth = -1;
  g_ApplicationSurfaceHeight = -1;
}
