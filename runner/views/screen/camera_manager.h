// The camera manager: the table of cameras (ids are table indices), the
// default camera, the active camera, the nine view slots (0 the default
// camera, 1-8 the current room's views) and the instance camera scripts
// run on.
#pragma once

#include <cstdint>

class CCamera;
class CInstance;
struct RoomView;

class IBuffer;

struct CCameraManager {
  CCamera* CreateCamera();
  // id -1: the first free slot from the search start (the table doubles when
  // none is free); id >= 0: that slot, replacing its camera. Null: nothing.
  void AddCamera(CCamera* camera, int32_t id);
  CCamera* GetCamera(int32_t id);
  int32_t FindIndex(int32_t id);
  void DestroyCamera(int32_t id);
  CCamera* GetActiveCamera();
  CCamera* SetActiveCamera(int32_t id);
  void RefreshViewSlots();
  // Every camera destroyed, nothing active, no script instance held.
  void Clear();
  void StartRoom();
  // Lets the script instance go and destroys the room copies not kept.
  void EndRoom();
  // A room-copy camera with the source's region, follow values, scripts and
  // matrices; -1 when the source does not exist.
  int32_t CopyCamera(int32_t id);
  // A camera over a room record's view; its id.
  int32_t CreateCameraFromView(const RoomView* view);
  // Saved games: the table with every camera's id, matrices, region, follow
  // values, target, scripts (a method as -1) and flags. Reading replaces
  // every camera; it stops at the first entry the stream does not hold
  // whole or whose id is not its slot, keeping the cameras read before it
  // (false).
  void WriteState(IBuffer* buffer);
  bool ReadState(IBuffer* buffer);

  CCamera* active = nullptr;
  CInstance* script_self = nullptr;
  CCamera** table = nullptr;
  int32_t capacity = 0;
  CCamera* view_slots[9] = {};
  // Cameras added without an id look for a free slot from here up.
  int32_t search_start = 0;
  int32_t last_found = -1;
};
extern CCameraManager g_CameraManager;
extern int32_t g_DefaultCameraId;

// Game data preparation: Clear, then the default camera.
void View_InitDefaultCamera();
// SetViewRegion on the default camera, which becomes the active one.
void View_SetDefaultCameraRegion(float x, float y, float w, float h, float angle);
// Program exit and test resets: every camera and the table freed.
void CameraManager_Free();
