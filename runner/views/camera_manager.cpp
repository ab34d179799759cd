// The camera table and its slots.
#include "runner/views/camera_manager.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/gc_container.h"
#include "runner/instances/current_room.h"
#include "runner/instances/instance.h"
#include "runner/instances/object_table.h"
#include "runner/rooms/room.h"
#include "runner/views/camera.h"

// The table owns the camera pointers, indexed by slot. last_found caches the slot of the latest
// hit. view_slots holds the default camera at 0 and one camera per room view after it.
CameraManager g_CameraManager;
// Stays -1 until View_InitDefaultCamera creates the default camera.
int32_t g_DefaultCameraId = -1;

namespace {

// The table is created lazily with a single slot; Grow enlarges it after that.
void EnsureTable() {
  CameraManager& m = g_CameraManager;
  if (m.table != nullptr) return;
  m.capacity = 1;
  m.table = static_cast<CCamera**>(MM_Alloc(sizeof(CCamera*)));
}

// Old pointers keep their indices, so a camera's id stays the number of its slot.
void Grow(int32_t capacity) {
  CameraManager& m = g_CameraManager;
  auto* table = static_cast<CCamera**>(MM_Alloc(uint64_t(capacity) * sizeof(CCamera*)));
  std::memcpy(table, m.table, size_t(m.capacity) * sizeof(CCamera*));
  MM_Free(m.table);
  m.table = table;
  m.capacity = capacity;
}

void FreeCamera(CCamera* camera) {
  camera->Destroy();
  MM_Free(camera);
}

// The field is cleared first, then the instance is detached and removed from the collector's
// container.
void ForgetScriptSelf() {
  CInstance* self = g_CameraManager.script_self;
  if (self == nullptr) return;
  g_CameraManager.script_self = nullptr;
  self->Detach();
  GCContainer_RemoveObject(self);
}

}  // namespace

// The new camera takes the first free slot, and that slot number becomes its id.
CCamera* CameraManager_CreateCamera() {
  auto* camera = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
  camera->Init();
  CameraManager_AddCamera(camera, -1);
  return camera;
}

void CameraManager_AddCamera(CCamera* camera, int32_t id) {
  if (camera == nullptr) return;
  EnsureTable();
  CameraManager& m = g_CameraManager;
  // With id -1 the search for a free slot starts at search_start. If no slot is free, the camera
  // takes the old capacity and the table doubles: with capacity 4 all full, it gets slot 4 and the
  // capacity becomes 8.
  if (id == -1) {
    int32_t slot = -1;
    for (int32_t k = m.search_start < 0 ? 0 : m.search_start; k < m.capacity; ++k) {
      if (m.table[k] == nullptr) {
        slot = k;
        break;
      }
    }
    if (slot < 0) {
      slot = m.capacity;
      Grow(m.capacity * 2);
    }
    m.table[slot] = camera;
    camera->id = slot;
    // Caching the new slot lets an immediate lookup of this id hit at once.
    m.last_found = slot;
    return;
  }
  // Any other negative id is ignored. Growth doubles the capacity, or goes to id + 16 when
  // doubling is not enough: capacity 4 with id 20 gives 8 ≤ 20, so 36. A size above INT32_MAX adds
  // nothing.
  if (id < 0) return;
  if (id >= m.capacity) {
    int64_t capacity = int64_t(m.capacity) * 2;
    if (capacity <= id) capacity = int64_t(id) + 16;
    if (capacity > INT32_MAX) return;
    Grow(int32_t(capacity));
  }
  // A camera already in that slot is destroyed first, found through its own id.
  if (m.table[id] != nullptr) CameraManager_DestroyCamera(id);
  m.table[id] = camera;
  camera->id = id;
}

// Returns the slot holding a camera with this id, or -1. It checks the cached slot first, then
// scans every slot and caches the hit. An id of -1 never matches.
int32_t CameraManager_FindIndex(int32_t id) {
  CameraManager& m = g_CameraManager;
  if (id == -1 || m.table == nullptr) return -1;
  if (m.last_found >= 0 && m.last_found < m.capacity && m.table[m.last_found] != nullptr &&
      m.table[m.last_found]->id == id) {
    return m.last_found;
  }
  for (int32_t k = 0; k < m.capacity; ++k) {
    if (m.table[k] != nullptr && m.table[k]->id == id) {
      m.last_found = k;
      return k;
    }
  }
  return -1;
}

// Looks in the cached slot first, then in the view slots, then in a full search of the table.
CCamera* CameraManager_GetCamera(int32_t id) {
  CameraManager& m = g_CameraManager;
  if (m.table == nullptr) return nullptr;
  if (m.last_found >= 0 && m.last_found < m.capacity && m.table[m.last_found] != nullptr &&
      m.table[m.last_found]->id == id) {
    return m.table[m.last_found];
  }
  for (CCamera* camera : m.view_slots) {
    if (camera != nullptr && camera->id == id) return camera;
  }
  const int32_t index = CameraManager_FindIndex(id);
  return index >= 0 ? m.table[index] : nullptr;
}

// Clears the active camera if it is this one, frees the camera, empties its slot and drops a stale
// cache, then refreshes the view slots.
void CameraManager_DestroyCamera(int32_t id) {
  CameraManager& m = g_CameraManager;
  const int32_t index = CameraManager_FindIndex(id);
  if (index < 0) return;
  CCamera* camera = m.table[index];
  if (camera == m.active) m.active = nullptr;
  FreeCamera(camera);
  m.table[index] = nullptr;
  if (m.last_found == index) m.last_found = -1;
  CameraManager_RefreshViewSlots();
}

CCamera* CameraManager_GetActiveCamera() { return g_CameraManager.active; }

CCamera* CameraManager_SetActiveCamera(int32_t id) {
  g_CameraManager.active = id == -1 ? nullptr : CameraManager_GetCamera(id);
  return g_CameraManager.active;
}

// Without a current room the slots are left as they are. Slot 0 gets the default camera and slot 1
// + i gets room view i's camera; an unknown id gives null.
void CameraManager_RefreshViewSlots() {
  CameraManager& m = g_CameraManager;
  if (g_CurrentRoom == nullptr) return;
  const int32_t index = CameraManager_FindIndex(g_DefaultCameraId);
  m.view_slots[0] = index >= 0 ? m.table[index] : nullptr;
  for (int32_t i = 0; i < ROOM_SLOT_COUNT; ++i) {
    const int32_t camera = g_CurrentRoom->views[i].camera;
    const int32_t at = CameraManager_FindIndex(camera);
    m.view_slots[1 + i] = at >= 0 ? m.table[at] : nullptr;
  }
}

// Every camera is freed, but the table and its capacity stay. script_self is only nulled here;
// ForgetScriptSelf, which CameraManager_Free calls first, is what detaches it.
void CameraManager_Clear() {
  CameraManager& m = g_CameraManager;
  for (int32_t k = 0; k < m.capacity; ++k) {
    if (m.table[k] == nullptr) continue;
    FreeCamera(m.table[k]);
    m.table[k] = nullptr;
  }
  m.active = nullptr;
  m.script_self = nullptr;
  m.last_found = -1;
  for (CCamera*& slot : m.view_slots) slot = nullptr;
}

// The script instance is created and rooted only once. It lasts across rooms until EndRoom forgets
// it.
void CameraManager_StartRoom() {
  if (g_CameraManager.script_self == nullptr) {
    g_CameraManager.script_self = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    GC_AddGlobalRoot(g_CameraManager.script_self);
  }
  CameraManager_RefreshViewSlots();
}

// Destroys the room copies not flagged keep; each destroy also refreshes the view slots, which are
// then all cleared.
void CameraManager_EndRoom() {
  CameraManager& m = g_CameraManager;
  ForgetScriptSelf();
  for (int32_t k = m.search_start < 0 ? 0 : m.search_start; k < m.capacity; ++k) {
    CCamera* camera = m.table[k];
    if (camera != nullptr && camera->room_copy && !camera->keep) {
      CameraManager_DestroyCamera(camera->id);
    }
  }
  for (CCamera*& slot : m.view_slots) slot = nullptr;
}

// The copy gets a fresh slot and id and is marked as a room copy, so EndRoom destroys it unless
// keep is set.
int32_t CameraManager_CopyCamera(int32_t id) {
  const CCamera* source = CameraManager_GetCamera(id);
  if (source == nullptr) return -1;
  CCamera* camera = CameraManager_CreateCamera();
  camera->x = source->x;
  camera->y = source->y;
  camera->width = source->width;
  camera->height = source->height;
  camera->speed_x = source->speed_x;
  camera->speed_y = source->speed_y;
  camera->border_x = source->border_x;
  camera->border_y = source->border_y;
  camera->angle = source->angle;
  camera->target = source->target;
  camera->SetBeginScript(&source->begin_script);
  camera->SetEndScript(&source->end_script);
  camera->SetUpdateScript(&source->update_script);
  camera->SetViewMat(source->view);
  camera->SetProjMat(source->projection);
  camera->room_copy = true;
  camera->keep = source->keep;
  return camera->id;
}

// The matrices are built around the view's centre: xview 0 with wview 640 gives x 320.
int32_t CameraManager_CreateCameraFromView(const RoomView* view) {
  if (view == nullptr) return -1;
  CCamera* camera = CameraManager_CreateCamera();
  camera->x = view->xview;
  camera->y = view->yview;
  camera->width = view->wview;
  camera->height = view->hview;
  camera->border_x = float(view->hborder);
  camera->border_y = float(view->vborder);
  camera->speed_x = float(view->hspeed);
  camera->speed_y = float(view->vspeed);
  camera->target = view->object;
  camera->angle = 0.0f;
  camera->BuildOrthoMatrices(camera->x + camera->width / 2.0f, camera->y + camera->height / 2.0f);
  return camera->id;
}

// Frees every camera before creating the default one.
void View_InitDefaultCamera() {
  CameraManager_Clear();
  g_DefaultCameraId = CameraManager_CreateCamera()->id;
}

// The region is set only when the default camera exists. It is made active either way, which gives
// a null active camera when there is no default.
void View_SetDefaultCameraRegion(float x, float y, float w, float h, float angle) {
  CCamera* camera = CameraManager_GetCamera(g_DefaultCameraId);
  if (camera != nullptr) camera->SetViewRegion(x, y, w, h, angle);
  CameraManager_SetActiveCamera(g_DefaultCameraId);
}

// Resetting m to a fresh CameraManager makes the next AddCamera create a new table.
void CameraManager_Free() {
  CameraManager& m = g_CameraManager;
  ForgetScriptSelf();
  if (m.table != nullptr) {
    CameraManager_Clear();
    MM_Free(m.table);
  }
  m = CameraManager{};
  g_DefaultCameraId = -1;
  CameraCache_Reset();
}
