// A room: one level of the game, with its size, caption, speed and colour,
// eight legacy background and view slots, legacy tiles, physics settings,
// the records it creates its instances and tiles from, and its two
// instance lists: the active list, ordered by depth, whose instances run,
// and the deactivated list. The size, persistence and lists are its
// InstanceRoom part, the one the instances read. Rooms are built from the
// data file's ROOM records as templates; a running room is a copy of its
// template.
#pragma once

#include <climits>
#include <cstdint>

#include "runner/world/instances/instance_list.h"
#include "runner/world/instances/pixel_rounding.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_index_map.h"

class CCode;
class CInstance;
class CPhysicsWorld;
class IBuffer;
struct DataImage;

constexpr int32_t ROOM_SLOT_COUNT = 8;
// The slot an index names for the slot variables: outside 0..7 (no index
// included), slot 0.
inline int32_t Room_SlotIndex(int32_t index) {
  return index >= 0 && index < ROOM_SLOT_COUNT ? index : 0;
}

// A legacy background slot.
struct RoomBackground {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;  // background asset, -1 none
  float x = 0.0f;
  float y = 0.0f;
  bool htiled = true;
  bool vtiled = true;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  float xscale = 1.0f;
  float yscale = 1.0f;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
};

// A view slot.
struct RoomView {
  bool visible = false;
  float xview = 0.0f;
  float yview = 0.0f;
  float wview = 640.0f;
  float hview = 480.0f;
  int32_t xport = 0;
  int32_t yport = 0;
  int32_t wport = 640;
  int32_t hport = 480;
  float angle = 0.0f;
  int32_t hborder = 32;
  int32_t vborder = 32;
  int32_t hspeed = -1;
  int32_t vspeed = -1;
  int32_t object = -1;  // instance id or object index to follow
  int32_t surface_id = -1;
  int32_t camera = -1;
};

// A legacy tile.
struct RoomTile {
  float x;
  float y;
  int32_t background;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  float depth;
  int32_t id;
  float xscale;
  float yscale;
  uint32_t blend;  // low 24 bits
  float alpha;
  bool visible;
};

// Where the room creates an instance each time it starts. The code fields
// are code-table indices, -1 for none.
struct RoomInstanceRecord {
  int32_t x;
  int32_t y;
  int32_t object_index;  // below 0: skipped
  int32_t id;
  int32_t creation_code;
  float xscale;
  float yscale;
  float image_speed;
  int32_t image_index;
  uint32_t colour;  // low 24 bits the blend, top byte the alpha times 255
  float angle;
  int32_t precreate_code;
};

// Where the room creates a legacy tile each time it starts.
struct RoomTileRecord {
  int32_t x;
  int32_t y;
  int32_t background;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t id;
  float xscale;
  float yscale;
  uint32_t colour;  // low 24 bits the blend, top byte the alpha times 255
};

class CRoom : public InstanceRoom {
 public:
  // Every view without surface and camera, then Reset.
  CRoom();
  // The room is the current one while it goes: in the layer mode the
  // clean-up event reaches its non-persistent live instances; instances
  // waiting to be carried to the next room leave it with their class kept;
  // then Reset. The current room is put back, or none when it was this one.
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // The defaults (640 x 480, speed 30, colour 0xC0C0C0 shown, every slot
  // reset), no caption, code text, creation code or physics; destroys the
  // instances of both lists and forgets the records, tiles, created ids and
  // layers.
  void Reset();
  // A copy of the text (null: none) as the room's name.
  void SetName(const char* text);
  // Builds the room from the ROOM record at image offset `at`: its fields,
  // slots, instance records (their code ids made code-table entries),
  // tiles and (record version 2 and up) layers. Every list entry read, and
  // every block copied, takes its words from the budget the file can hold.
  // Null, or the fault.
  const char* LoadFromRecord(const DataImage& image, uint64_t at, int64_t* entry_budget);
  // Makes this room a copy of the source (none: nothing after the reset):
  // fields and slots, copies of its layers, the records, and with
  // create_instances the instances (each on the layer whose element waits
  // for its id) and tiles of the source's records (an id waiting in the
  // carry list is not made again); then copies of the source's own
  // instances, on no layer.
  void CopyFrom(const CRoom* source, bool reset_first, bool create_instances);
  // An owned record of speed 30 without instance or tile records.
  void CreateOwnRecord();
  // An instance record at (x, y) of the object with the next instance id,
  // without creation code; gives the id. The room creates the instance
  // each time it starts from now on.
  int32_t AddInstanceRecord(float x, float y, int32_t object_index);
  // No more instance records.
  void ClearInstanceRecords();
  void AddSequenceElementId(int32_t id);
  // The last id takes the removed one's place.
  void RemoveSequenceElementId(int32_t id);
  // Every background slot moves by its speeds, visible or not.
  void ScrollBackgrounds();
  // Largest depth first; equal depths keep their order.
  void SortTilesByDepth();
  // In the layer mode, once a frame before Begin Step: layers move by their
  // speeds; backgrounds, sprites and tilemaps on them animate.
  void UpdateLayers();

  // A new instance with the next id at the depth: a collector root, in the
  // active list by depth, in the id map, on a layer (layer mode: the one it
  // records, else a dynamic layer at its depth); its class is kept in the
  // collision tree when an ancestor is. The caller runs its Pre-Create and
  // Create.
  CInstance* AddInstanceAtDepth(float x, float y, int32_t depth, int32_t object_index);
  // As AddInstanceAtDepth at the layer's depth, on that layer; none
  // without a layer.
  CInstance* AddInstanceOnLayer(float x, float y, CLayer* layer, int32_t object_index);
  // Links an instance the caller built, as above.
  void AddExistingInstance(CInstance* instance);
  // Takes the instance off its layer, out of the id map, its class and the
  // pending lists, then (remove_from_collector) out of the collector's
  // roots, then out of the list that holds it. The collector frees it once nothing refers to
  // it.
  void RemoveInstance(CInstance* instance, bool remove_from_collector);
  // As RemoveInstance, staying a collector root, with its class pointer put
  // back: for the persistent instances carried to the next room.
  void RemoveInstanceKeepObject(CInstance* instance);
  // Out of the collector's roots and whichever list holds it.
  void UnlinkInstance(CInstance* instance);
  // Removes every instance of the list as RemoveInstance does.
  void DestroyActiveInstances();
  void DestroyDeactivatedInstances();
  // Both, the active list first.
  void DestroyAllInstances();
  // Moves instances whose deactivated flag changed between the lists,
  // re-activated ones first (back in their class's lists, their elements
  // to the head of their layers), then the deactivated ones (out of them,
  // their elements to the tail).
  void ApplyActivationChanges();
  // Removes the instances marked deleted from both lists.
  void PurgeDeletedInstances();
  // The clean-up event on every persistent instance of the active list.
  void CleanUpPersistentInstances();
  // The room record of saved games: fields, slots, tiles, layers and both
  // instance lists. A room with physics cannot be saved: a runtime error.
  // Both live with the saved game (runner/views/saves/room_stream.cpp), above
  // the instances they write.
  void Serialise(IBuffer* stream);
  // Reads a room record into this new room. The current room's instances
  // also join the id map and their layers. False when the stream ends
  // first.
  bool Deserialise(IBuffer* stream, bool is_current);

  int32_t last_tile_index = -1;
  char* caption = nullptr;
  int32_t speed = 30;
  // width, height, persistent, active, deactivated: the InstanceRoom part.
  uint32_t background_colour = 0xC0C0C0;  // 0xBBGGRR
  bool show_background_colour = true;
  RoomBackground backgrounds[ROOM_SLOT_COUNT];
  bool views_enabled = false;
  // With views enabled the draw pass clears the window before the views.
  bool clear_window_before_views = false;
  bool clear_display = false;
  RoomView views[ROOM_SLOT_COUNT];
  // Empty for a room of the data file, none for a room made at run time.
  char* code_text = nullptr;
  // An entry of the code table, shared by the room's copies.
  CCode* creation_code = nullptr;
  bool physics_enabled = false;
  int32_t gravity_x = 0;
  int32_t gravity_y = 0;
  float pixels_to_metres = 0.0f;
  // Owned; made by the physics layer for a room that uses physics.
  CPhysicsWorld* physics_world = nullptr;
  // Ids of the instances CopyFrom made from the records, in their order.
  int32_t* created_ids = nullptr;
  int32_t created_id_count = 0;
  // The room was built from a record (of the data file, its template's or
  // its own); owns_record: made by Room_Add or Room_Duplicate.
  bool has_record = false;
  bool owns_record = false;
  int32_t record_speed = 0;
  int32_t tile_count = 0;
  int32_t tile_capacity = 0;
  RoomTile* tiles = nullptr;
  RoomTileRecord* tile_records = nullptr;
  int32_t tile_record_count = 0;
  RoomInstanceRecord* instance_records = nullptr;
  int32_t instance_record_count = 0;
  // The sequences a record of version 3 asks to place, as given; the
  // sequences place them once they are loaded.
  int32_t* sequence_list = nullptr;
  int32_t sequence_list_count = 0;
  char* name = nullptr;
  int32_t* sequence_element_ids = nullptr;
  int32_t sequence_element_count = 0;
  int32_t sequence_element_capacity = 0;

  // The layers in ascending depth, and the index of them and their
  // elements: by layer id, by element id (with the element the last
  // look-up by id found), and by instance id for instance elements.
  LayerList layers;
  LayerIndexMap layer_map{kLayerMapCapacity};
  LayerIndexMap element_map{kLayerMapCapacity};
  CLayerElement* last_element = nullptr;
  LayerIndexMap instance_element_map{kLayerMapCapacity};

 private:
  static constexpr int32_t kLayerMapCapacity = 128;

  // The tile array becomes a tile of each record, or a copy of the tiles.
  void SetTilesFromRecords(const RoomTileRecord* records, int32_t count);
  void SetTiles(const RoomTile* from, int32_t count);
  // Frees the record lists, the tiles and the created ids.
  void FreeRecordsAndTiles();
  // The physics layer's world of the room's scale and gravity, or none
  // while it is not installed.
  void CreatePhysicsWorld(int32_t update_speed);
};

// The instance's class stays in the collision tree when the class takes
// no part in collisions but an ancestor does or is kept there.
void Instance_KeepClassInTreeForAncestors(const CInstance* instance);
