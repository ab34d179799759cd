// Asset identity over the asset tables of the world and the graphics layer.
#include "runner/graphics/sprites/asset_names.h"

#include "runner/core/script/script_table.h"
#include "runner/data/audio_services.h"
#include "runner/data/sequence_services.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/shader_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/rooms/room_table.h"

namespace {

// A search-order entry: the asset type, and its lookup, which answers an index of 0 or above, or a
// negative value when the name is absent.
struct NameTable {
  int32_t type;
  int32_t (*find)(const char* name);
};

// The sound table lies above this layer.
int32_t Sound_Find(const char* name) { return g_AudioServices.find_sound(name); }
// And so do the sequences and the curves.
int32_t Sequence_Find(const char* name) { return g_SequenceServices.find_sequence(name); }
// Sounds, sequences and curves are looked up through service tables rather than direct table
// calls.
int32_t Curve_Find(const char* name) { return g_SequenceServices.find_curve(name); }

// Search order decides which asset wins a shared name: objects first.
constexpr NameTable kSearchOrder[] = {
    {ASSET_OBJECT, Object_FindByName},   {ASSET_SPRITE, Sprite_Find},
    {ASSET_SOUND, Sound_Find},           {ASSET_BACKGROUND, Background_Find},
    {ASSET_PATH, Path_Find},             {ASSET_FONT, Font_Find},
    {ASSET_TIMELINE, TimeLine_Find},     {ASSET_SCRIPT, Script_FindPrefixed},
    {ASSET_ROOM, Room_Find},             {ASSET_SHADER, Shader_Find},
    {ASSET_SEQUENCE, Sequence_Find},     {ASSET_ANIMCURVE, Curve_Find},
};

}  // namespace

// The type is set to unknown before anything else, so a null name or a miss leaves it at -1.
int32_t Asset_FindByName(const char* name, int32_t* type) {
  *type = ASSET_UNKNOWN;
  if (name == nullptr) return -1;
  // The first table to answer ends the search, so a name shared by an object and a sprite always
  // resolves to the object.
  for (const NameTable& table : kSearchOrder) {
    const int32_t index = table.find(name);
    // Index 0 is a real asset, so only negative answers mean a miss.
    if (index >= 0) {
      *type = table.type;
      return index;
    }
  }
  return -1;
}

// Sounds are absent from the switch and fall to the default, so they always give null.
const char* Asset_GetName(int32_t index, int32_t type) {
  switch (type) {
    case ASSET_OBJECT:
      // Each table type checks that the slot exists before reading its name.
      return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_SPRITE:
      return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
    case ASSET_ROOM:
      return Room_Exists(index) ? Room_GetName(index) : nullptr;
    case ASSET_BACKGROUND:
      return Background_Exists(index) ? Background_GetName(index) : nullptr;
    case ASSET_PATH:
      return Path_Exists(index) ? Path_GetName(index) : nullptr;
    case ASSET_SCRIPT:
      return Script_Exists(index) ? Script_GetName(index) : nullptr;
    case ASSET_FONT:
      return Font_Exists(index) ? Font_GetName(index) : nullptr;
    case ASSET_TIMELINE:
      return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_SHADER:
      return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
    // Sequences and curves are passed to their services unchecked; what they answer for a missing
    // index is theirs to decide.
    case ASSET_SEQUENCE:
      return g_SequenceServices.sequence_name(index);
    case ASSET_ANIMCURVE:
      return g_SequenceServices.curve_name(index);
    default:
      return nullptr;
  }
}
