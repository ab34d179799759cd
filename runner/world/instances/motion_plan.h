// Steering an instance toward a goal one step at a time, straight
// (linear) or around what blocks it (potential field), and paths made by
// simulating those steps. The potential-field settings are global.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

struct PotentialSettings {
  float max_rotation = 30.0f;
  float rotation_step = 10.0f;
  float ahead = 3.0f;
  bool on_spot = true;
};
extern PotentialSettings g_PotentialSettings;

// obj -3 (all): the point is tested with place_empty when checkall, else
// place_free; any other obj: free when the instance would not meet it.
bool MotionPlan_LinearStep(CInstance* self, float x, float y, float step, int32_t obj,
                           bool checkall);
bool MotionPlan_PotentialStep(CInstance* self, float x, float y, float step, int32_t obj,
                              bool checkall);
// The paths simulate the steps and put the instance back.
bool MotionPlan_LinearPath(CInstance* self, CPath* path, float x, float y, float step,
                           int32_t obj, bool checkall);
bool MotionPlan_PotentialPath(CInstance* self, CPath* path, float x, float y, float step,
                              float factor, int32_t obj, bool checkall);
// Numbers below 1 become 1.
void MotionPlan_SetPotentialSettings(float max_rotation, float rotation_step, float ahead,
                                     bool on_spot);
void MotionPlan_Reset();
