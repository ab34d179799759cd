// The game's asset description: every sprite, object, room, path, sound
// and header value the asset tool writes into the data file. Indices are
// the numbers the compiled code uses; the pictures are drawn by the tool
// from the picture kind and the labels given here. Plain data: the tool
// reads it without linking the runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

enum class Picture {
  kBlank,
  kDigits,
  kLife,
  kBeeFlying,
  kBee,
  kArrow,
  kToggle,
  kMute,
  kBeeHit,
  kPanel,
  kFlag,
  kColon,
  kCell,
  kFaces,
  kFacesLit,
  kCaptions,
  kMenuBackdrop,
  kBoardBackdrop,
  kBanner,
};

struct SpriteAsset {
  int32_t index = 0;
  std::string name;
  Picture picture = Picture::kBlank;
  int32_t width = 1, height = 1;
  int32_t frames = 1;
  // Centred unless given.
  int32_t x_origin = -1, y_origin = -1;
  bool box_mask = false;
  // A state sprite's frames are picked by code, never animated.
  bool states = false;
  float speed = 30.0f;  // frames per second
  std::vector<std::string> labels;  // one per frame; empty: no label
};

struct EventAsset {
  int32_t type = 0;
  int32_t number = 0;
  int32_t row = 0;
};

struct ObjectAsset {
  std::string name;
  int32_t sprite = -1;
  std::vector<EventAsset> events;
};

struct InstanceAsset {
  int32_t object = 0;
  float x = 0, y = 0;
  float xscale = 1.0f;
  int32_t precreate_row = -1;
};

struct LayerAsset {
  std::string name;
  int32_t depth = 0;
  int32_t backdrop = -1;  // a sprite: a background layer
  std::vector<InstanceAsset> instances;
};

struct RoomAsset {
  int32_t index = 0;
  std::string name;
  uint32_t colour = 0;  // 0xBBGGRR
  std::vector<LayerAsset> layers;  // top first
};

struct PathAsset {
  std::string name;
  float centre_x = 0, centre_y = 0, radius_x = 0, radius_y = 0;
  int32_t points = 16;
};

enum class Sound {
  kArpeggio,
  kChime,
  kMinorFigure,
  kPop,
  kBuzz,
  kTick,
  kChord,
};

struct SoundAsset {
  int32_t index = 0;
  std::string name;
  Sound kind = Sound::kPop;
  int32_t group = 0;
  bool ogg = false;  // a jingle; clicks are WAV
  float seconds = 0.1f;
};

struct HeaderAsset {
  std::string game_name;
  std::string display_name;
  uint8_t debug_byte = 0;
  int32_t runtime_generation = 2;
  float frames_per_second = 60.0f;
  uint64_t feature_mask = 0;
  int32_t window_width = 0, window_height = 0;
  std::vector<int32_t> room_order;
};

struct FontAsset {
  std::string name;
  std::string face;  // the family the record names
  int32_t pixels = 12;
  int32_t first = 32, last = 126;
};

struct Inventory {
  HeaderAsset header;
  std::vector<SpriteAsset> sprites;  // by index, no gaps
  FontAsset font;
  std::vector<ObjectAsset> objects;  // by index
  std::vector<RoomAsset> rooms;      // by index
  PathAsset path;
  std::vector<SoundAsset> sounds;  // by index
  // Audio-group names by group, the default group 0 first; the sounds of
  // every other group go into that group's own file.
  std::vector<std::string> audio_groups;
  std::vector<int32_t> global_scripts;
  std::vector<std::string> function_references;
  int32_t room_width = 0, room_height = 0, room_speed = 0;
  int32_t port_width = 0, port_height = 0;
  int32_t first_instance_id = 0;
};

// The game's inventory.
Inventory Inventory_Game();

}  // namespace assets
