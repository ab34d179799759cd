// What the layer system needs of the subsystems above the world: the
// frames tracks and playheads of sprites that carry a sequence, the
// tilesets' animation
// and the sequence instances that sequence elements play. Those subsystems
// install their entries at start-up; until then no sprite carries frames,
// no tileset animates and no sequence instance can be made.
#pragma once

#include <cstdint>

struct CLayerSequenceElement;
struct CLayerSpriteElement;

struct LayerServices {
  // Keyframes of the sprite's sequence when its first track is a
  // sprite-frames track; 0 when the sprite has none.
  int32_t (*sprite_frame_key_count)(int32_t sprite);
  // Frame (start) and length of keyframe k of that track.
  void (*sprite_frame_key)(int32_t sprite, int32_t k, float* frame, float* length);
  // The frame's playhead advance of a sprite element whose sprite carries
  // a sequence; false, doing nothing, for any other sprite.
  bool (*advance_sprite_sequence)(CLayerSpriteElement* element, double fps);
  // The tileset's animation: microseconds a frame and frames per tile;
  // false when the index names no tileset.
  bool (*tileset_animation)(int32_t tileset, int64_t* frame_time, int32_t* frames);
  // The background's size in pixels; false when the index names no
  // background (a room's stretched legacy backgrounds scale by it).
  bool (*background_size)(int32_t background, int32_t* width, int32_t* height);
  // A new sequence instance playing the element's sequence from its head
  // position at its speed scale; its index, or -1 when none can be made.
  int32_t (*create_sequence_instance)(const CLayerSequenceElement* element);
  // The lifecycle event (0 create, 12 clean-up) to a sequence instance.
  void (*sequence_lifecycle_event)(int32_t instance_index, int32_t event);
  void (*remove_sequence_instance)(int32_t instance_index);
  // At shutdown, before the collector's last collection: every sequence,
  // sequence instance and curve leaves its table.
  void (*free_sequences)();
};
extern LayerServices g_LayerServices;

// Every entry back to its default.
void LayerServices_Reset();
