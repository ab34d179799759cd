// Nine-slice settings of a bitmap sprite: four insets cut each frame into
// a 3 x 3 grid whose corners keep their size while edges and centre fill
// the drawn size, stretched or tiled part by part. A script-visible struct
// of kind 20 ("NineSlice") with six native properties; tiled modes draw
// from a geometry cache rebuilt when the insets, modes, size, frame or
// sprite change.
#pragma once

#include <cstdint>

#include "runner/core/foundation/kk_object.h"

class CSprite;

// Tile modes.
enum NineSliceTileMode : int32_t {
  NINESLICE_STRETCH = 0,
  NINESLICE_REPEAT = 1,
  NINESLICE_MIRROR = 2,
  NINESLICE_BLANK = 3,
  NINESLICE_HIDE = 4,
};

// Modes are kept for the left, top, right and bottom edges and the centre.
constexpr int32_t NINESLICE_PARTS = 5;

// Cached vertices: positions local to the sprite's scaled layout and their
// texture coordinates, as float pairs. Capacity doubles from 1.
struct NineSliceGeometry {
  float* positions = nullptr;
  float* uvs = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;

  void AddVertex(float x, float y, float u, float v);
  void Free();
};

class CNineSliceData : public KKObjectBase {
 public:
  CNineSliceData();
  ~CNineSliceData() override;

  // Draws the frame (reduced modulo the frame count) at (x, y) in the size
  // asked for, rotated about the scaled origin; nothing for a sprite that
  // is missing, not a bitmap sprite or without frames.
  void Draw(float x, float y, float width, float height, float rotation, uint32_t colour,
            float alpha, int32_t frame, const CSprite* sprite);
  void DrawTiled(float x, float y, float width, float height, float rotation, uint32_t colour,
                 float alpha, int32_t frame, const CSprite* sprite);
  void DrawCached(float x, float y, float rotation, uint32_t colour, float alpha, int32_t frame,
                  const CSprite* sprite);
  void BuildGeometry(float width, float height, int32_t frame, const CSprite* sprite);

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool enabled = false;
  int32_t tile_modes[NINESLICE_PARTS] = {};
  // Geometry cache and its keys.
  bool changed = true;
  float cache_width = 0.0f;
  float cache_height = 0.0f;
  int32_t cache_sprite = -1;
  int32_t cache_frame = -1;
  float cache_origin_x = 0.0f;
  float cache_origin_y = 0.0f;
  NineSliceGeometry geometry;
};

// The shared prototype of nine-slice structs ("NineSlicePrototype").
extern KKObjectBase* g_NineSlicePrototype;
