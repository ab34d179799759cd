// The camera table and its slots.
#include "runner/views/screen/camera_manager.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/views/screen/camera.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room.h"

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;

namespace {

// The table is created with one slot on first use.
void EnsureTable() {
  CCameraManager& m = g_CameraManager;
  if (m.table != nullptr) return;
  m.capacity = 1;
  m.table = static_cast<CCamera**>(MM_Alloc(sizeof(CCamera*)));
}

// The existing entries are copied into a larger allocation and the old one is freed.
void Grow(int32_t capacity) {
  CCameraManager& m = g_CameraManager;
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

void ForgetScriptSelf() {
  CInstance* self = g_CameraManager.script_self;
  if (self == nullptr) return;
  g_CameraManager.script_self = nullptr;
  self->Detach();
  GCContainer_RemoveObject(self);
}

}  // namespace

// The camera is raw MM_Alloc memory with no constructor run; Init sets every field, then AddCamera
// assigns the id.
CCamera* CCameraManager::CreateCamera() {
  auto* camera = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
  camera->Init();
  AddCamera(camera, -1);
  return camera;
}

void CCameraManager::AddCamera(CCamera* camera, int32_t id) {
  if (camera == nullptr) return;
  EnsureTable();
  // With id -1 the first empty slot from search_start is used; a full table of capacity 4 puts the
  // camera at slot 4 and doubles capacity to 8.
  if (id == -1) {
    int32_t slot = -1;
    for (int32_t k = search_start < 0 ? 0 : search_start; k < capacity; ++k) {
      if (table[k] == nullptr) {
        slot = k;
        break;
      }
    }
    if (slot < 0) {
      slot = capacity;
      Grow(capacity * 2);
    }
    table[slot] = camera;
    camera->id = slot;
    last_found = slot;
    return;
  }
  // An explicit id grows the table to the larger of double and id + 16 (capacity 4, id 10 gives
  // 26). An existing camera at that id is destroyed. Past INT32_MAX the camera is not added.
  if (id < 0) return;
  if (id >= capacity) {
    int64_t grown = int64_t(capacity) * 2;
    if (grown <= id) grown = int64_t(id) + 16;
    if (grown > INT32_MAX) return;
    Grow(int32_t(grown));
  }
  if (table[id] != nullptr) DestroyCamera(id);
  table[id] = camera;
  camera->id = id;
}

int32_t CCameraManager::FindIndex(int32_t id) {
  if (id == -1 || table == nullptr) return -1;
  // last_found holds the previous hit and is checked before the full scan.
  if (last_found >= 0 && last_found < capacity && table[last_found] != nullptr &&
      table[last_found]->id == id) {
    return last_found;
  }
  for (int32_t k = 0; k < capacity; ++k) {
    if (table[k] != nullptr && table[k]->id == id) {
      last_found = k;
      return k;
    }
  }
  return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
  if (table == nullptr) return nullptr;
  if (last_found >= 0 && last_found < capacity && table[last_found] != nullptr &&
      table[last_found]->id == id) {
    return table[last_found];
  }
  // The view slots are checked before the full table search.
  for (CCamera* camera : view_slots) {
    if (camera != nullptr && camera->id == id) return camera;
  }
  const int32_t index = FindIndex(id);
  return index >= 0 ? table[index] : nullptr;
}

void CCameraManager::DestroyCamera(int32_t id) {
  const int32_t index = FindIndex(id);
  if (index < 0) return;
  CCamera* camera = table[index];
  // Clearing active and refreshing the slots keeps them from pointing at the freed camera.
  if (camera == active) active = nullptr;
  FreeCamera(camera);
  table[index] = nullptr;
  if (last_found == index) last_found = -1;
  RefreshViewSlots();
}

CCamera* CCameraManager::GetActiveCamera() { return active; }

CCamera* CCameraManager::SetActiveCamera(int32_t id) {
  active = id == -1 ? nullptr : GetCamera(id);
  return active;
}

// Slot 0 is the default camera; slot 1 + i is the camera of room view i.
void CCameraManager::RefreshViewSlots() {
  if (g_CurrentRoom == nullptr) return;
  const int32_t index = FindIndex(g_DefaultCameraId);
  view_slots[0] = index >= 0 ? table[index] : nullptr;
  for (int32_t i = 0; i < ROOM_SLOT_COUNT; ++i) {
    const int32_t camera = g_CurrentRoom->views[i].camera;
    const int32_t at = FindIndex(camera);
    view_slots[1 + i] = at >= 0 ? table[at] : nullptr;
  }
}

// script_self is only forgotten here; CameraManager_Free calls ForgetScriptSelf first.
void CCameraManager::Clear() {
  for (int32_t k = 0; k < capacity; ++k) {
    if (table[k] == nullptr) continue;
    FreeCamera(table[k]);
    table[k] = nullptr;
  }
  active = nullptr;
  script_self = nullptr;
  last_found = -1;
  for (CCamera*& slot : view_slots) slot = nullptr;
}

// An instance of the internal object is made once and rooted to act as self for camera scripts.
void CCameraManager::StartRoom() {
  if (script_self == nullptr) {
    script_self = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    GC_AddGlobalRoot(script_self);
  }
  RefreshViewSlots();
}

void CCameraManager::EndRoom() {
  ForgetScriptSelf();
  // Room copies without keep are destroyed; DestroyCamera empties the slot being visited, and the
  // loop goes on.
  for (int32_t k = search_start < 0 ? 0 : search_start; k < capacity; ++k) {
    CCamera* camera = table[k];
    if (camera != nullptr && camera->room_copy && !camera->keep) {
      DestroyCamera(camera->id);
    }
  }
  for (CCamera*& slot : view_slots) slot = nullptr;
}

int32_t CCameraManager::CopyCamera(int32_t id) {
  const CCamera* source = GetCamera(id);
  if (source == nullptr) return -1;
  // The copy gets a new id; the script setters give it its own proxy, and the matrix setters
  // recompute the inverses.
  CCamera* camera = CreateCamera();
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
  // room_copy makes EndRoom destroy this camera unless keep is set.
  camera->room_copy = true;
  camera->keep = source->keep;
  return camera->id;
}

int32_t CCameraManager::CreateCameraFromView(const RoomView* view) {
  if (view == nullptr) return -1;
  CCamera* camera = CreateCamera();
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
  // The camera is built orthographic around the view centre with angle 0.
  camera->BuildOrthoMatrices(camera->x + camera->width / 2.0f, camera->y + camera->height / 2.0f);
  return camera->id;
}

void View_InitDefaultCamera() {
  // Clearing first means the default camera goes into the first free slot.
  g_CameraManager.Clear();
  g_DefaultCameraId = g_CameraManager.CreateCamera()->id;
}

void View_SetDefaultCameraRegion(float x, float y, float w, float h, float angle) {
  // The default camera is made active even when it is missing, leaving active null.
  CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
  if (camera != nullptr) camera->SetViewRegion(x, y, w, h, angle);
  g_CameraManager.SetActiveCamera(g_DefaultCameraId);
}

void CameraManager_Free() {
  CCameraManager& m = g_CameraManager;
  ForgetScriptSelf();
  if (m.table != nullptr) {
    g_CameraManager.Clear();
    MM_Free(m.table);
  }
  // The manager is reset to a default-constructed state.
  m = CCameraManager{};
  g_DefaultCameraId = -1;
  CameraCache_Reset();
}
