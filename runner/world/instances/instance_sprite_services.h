// What instances need of the sprite table, which lives above the world:
// the facts of a sprite that bounding boxes, collisions and the image
// index read, and the per-pixel tests of its collision masks. The sprites
// install the entries (Sprites_InstallServices); until then no index names
// a sprite.
#pragma once

#include <cstdint>

class KKObjectBase;

struct InstanceSprite {
  int32_t frame_count;
  int32_t x_origin, y_origin;
  // Inclusive frame pixels.
  int32_t bbox_left, bbox_top, bbox_right, bbox_bottom;
  bool precise;            // collision kind 1: per-pixel masks
  bool rotated_rectangle;  // collision kind 2
};

// A mask placed in the room: the frame (any number; the sprite wraps it),
// the position in whole pixels, the scales, the angle in degrees, and the
// instance's bounding box, outside which no pixel is tested.
struct MaskPlacement {
  float frame;
  int32_t x, y;
  float xscale, yscale, angle;
  int32_t left, top, right, bottom;
};

struct InstanceSpriteServices {
  // False when the index names no sprite.
  bool (*find)(int32_t sprite, InstanceSprite* out);
  // Whether a solid mask pixel of the placed frame lies at the point, in
  // the rectangle (inclusive bounds), in the ellipse inscribed in it, or on
  // the segment (x1 <= x2). A sprite without masks is solid.
  bool (*point)(int32_t sprite, const MaskPlacement& at, int32_t px, int32_t py);
  bool (*rectangle)(int32_t sprite, const MaskPlacement& at, int32_t left, int32_t top,
                    int32_t right, int32_t bottom);
  bool (*ellipse)(int32_t sprite, const MaskPlacement& at, int32_t left, int32_t top,
                  int32_t right, int32_t bottom);
  bool (*line)(int32_t sprite, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2,
               int32_t y2);
  // A pixel solid in both placed masks.
  bool (*overlap)(int32_t a, const MaskPlacement& at_a, int32_t b, const MaskPlacement& at_b);
  // The sprite's playback speed and its kind (0 frames per second, 1
  // frames per game frame); false when the index names no sprite.
  bool (*playback)(int32_t sprite, float* speed, int32_t* kind);
  // The sprite's own sequence (for its message events); null for none.
  KKObjectBase* (*sequence)(int32_t sprite);
  // Whether the index names a sprite of the game.
  bool (*exists)(int32_t sprite);
};
extern InstanceSpriteServices g_InstanceSpriteServices;

// Every entry back to its default.
void InstanceSpriteServices_Reset();

// The instance's mask index, or its sprite index when it has no mask,
// names a sprite.
bool Instance_HasMaskSprite(const class CInstance* instance);
