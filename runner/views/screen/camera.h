// A camera: the view and projection matrices that turn room coordinates
// into the picture of one view, with their product and inverses, the view
// rectangle they express, a follow target with border and speed, and three
// optional scripts (begin, end, update). Cameras live in the manager's
// table (camera_manager.h).
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"
#include "runner/render/matrix.h"

class CInstance;
class Camera_GCProxy;

class CCamera {
 public:
  // P, V and their inverses identity, VP and its inverse zero, scripts -1,
  // target and id -1, 2-D.
  void Init();
  // Lets the collector proxy go and drops the scripts.
  void Destroy();

  void SetViewMat(const Matrix& m);
  void SetProjMat(const Matrix& m);
  // Plain orthographic and axis-aligned: no perspective, shear or depth
  // tilt in the two matrices.
  void UpdateIs2D();
  void BuildOrthoMatrices(float cx, float cy);
  void BuildPerspectiveMatrices(float cx, float cy);
  // At the view centre, perspective when P says so.
  void RebuildMatrices();
  // Makes the camera's region the current view region and its matrices the
  // device's (rebuilt first when out of date).
  void Apply();
  // The update script, or following the target; then a pending rebuild.
  void Update();
  // Runs the script of the slot; true when there was one.
  bool RunScript(const RValue* slot);
  bool RunBeginScript() { return RunScript(&begin_script); }
  bool RunEndScript() { return RunScript(&end_script); }
  void SetBeginScript(const RValue* value) { SetScript(&begin_script, value, "camera_set_begin_script"); }
  void SetEndScript(const RValue* value) { SetScript(&end_script, value, "camera_set_end_script"); }
  void SetUpdateScript(const RValue* value) {
    SetScript(&update_script, value, "camera_set_update_script");
  }
  // The six matrices and the region of another camera (the state cache).
  void CopyViewState(const CCamera& from);
  // Shows the region: a 2-D camera through the state cache, any other as
  // a perspective look at it with the camera's own region untouched.
  void SetViewRegion(float region_x, float region_y, float w, float h, float region_angle);

  Camera_GCProxy* proxy;
  Matrix projection;
  Matrix view;
  Matrix view_projection;
  Matrix inverse_projection;
  Matrix inverse_view;
  Matrix inverse_view_projection;
  float x, y, width, height;
  // Largest step per update when following; negative: no limit.
  float speed_x, speed_y;
  float border_x, border_y;
  float angle;  // degrees
  // -1 none, below 100000 an object index, else an instance id.
  int32_t target;
  int32_t id;
  RValue begin_script;
  RValue end_script;
  RValue update_script;
  bool is_2d;
  bool dirty;
  bool room_copy;
  bool keep;

 private:
  void SetScript(RValue* slot, const RValue* value, const char* builtin);
  void ApplyMatrices();
};

// A value scripts may give as a script: a number (script index) or a
// function; anything else is reported as "<name> :: invalid script
// reference" and false.
bool Graphics_CheckScriptRef(const RValue* value, const char* name);

// What a camera or a legacy view follows: an instance by id (100000 and
// up), or the first live instance of an object or its children; none for
// -1 or a deleted or deactivated instance.
CInstance* Camera_FollowedInstance(int32_t target);
// One axis of following: centred when the border is half the size or more,
// else the target kept border away from the edges; clamped into the room
// (the far edge last, so a view wider than the room ends negative); the
// step limited by a speed of 0 or more.
float Camera_FollowAxis(float position, float size, float border, float target, bool has_room,
                        float room_size, float speed);

// The 16 most recent 2-D camera states (target field: frame stamp, -1 free).
void CameraCache_Reset();
