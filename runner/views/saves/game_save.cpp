// Saving the running game into a buffer or save-area file, and the queued
// load the frame step performs at its start.
#include "runner/views/saves/game_save.h"

#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/variable_access.h"
#include "runner/data/game_header.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/io/buffer.h"
#include "runner/io/load_save.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/views/screen/view_update.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/instances/save_stream.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"

namespace {

// Starting size in bytes of the growable buffer that SaveGame_ToFile writes into.
constexpr int32_t kSaveBufferSize = 131072;
// Longer than any path the system takes.
constexpr int32_t kPathCapacity = 4096;

// Index of the buffer the next frame step loads from, or -1 when no load is queued.
// LoadGame_QueueBuffer sets it, and LoadGame_RunQueued and LoadGame_Reset clear it.
int32_t g_queued = -1;
// Index of a buffer that LoadGame_FromFile made from a file's bytes, or -1. While it is set, every
// further queue request is refused. It is freed once the queued load has run, or on reset.
int32_t g_file_buffer = -1;

// The fields go in a fixed order that ReadHeader reads back one for one and the checker's Header
// skips, so adding, removing or moving one means changing both. A null caption is written as empty
// text.
void WriteHeader(SaveWriter& out) {
  const RunGlobals& g = g_RunGlobals;
  const auto caption = [](const RefCountedString* s) { return s != nullptr ? s->text : ""; };
  out.S32(SAVE_GAME_VERSION);
  out.S32(g_GameHeader.game_id);
  out.S32(g_CurrentRoomIndex);
  out.S32(PendingRoom);
  out.S32(g.transition_kind);
  out.S32(int32_t(g.score));
  out.Flag(g.show_score);
  out.Flag(g.show_score_assigned);
  out.Text(caption(g.caption_score));
  out.S32(int32_t(g.lives));
  out.Flag(g.show_lives);
  out.Text(caption(g.caption_lives));
  out.F64(g.health);
  out.Flag(g.show_health);
  out.Text(caption(g.caption_health));
  out.S32(g.cursor_sprite);
  out.S32(g_FrameCounter);
  out.Flag(g.draw_events_enabled);
}

// Writes the slot count and the two last-used ids, then a presence flag for each slot followed by
// that room's own data. Empty slots therefore keep their place: slots {room, null, room} give 3,
// the ids, true+room, false, true+room.
void WriteRooms(IBuffer* stream) {
  SaveWriter out(stream);
  out.S32(LiveRooms.count);
  out.S32(Room_LastInstanceId());
  out.S32(Room_LastTileId());
  for (int32_t k = 0; k < LiveRooms.count; ++k) {
    CRoom* room = LiveRooms.items[k];
    out.Flag(room != nullptr);
    if (room != nullptr) room->Serialise(stream);
  }
}

// Takes over text that ReadHeader read from the stream. The old caption is released, a counted
// string is built from the text (empty when it is null), and then the text is freed.
void SetCaption(RefCountedString** slot, char* text) {
  RefCountedString_ReleaseNull(*slot);
  *slot = RefCountedString_FromText(text != nullptr ? text : "");
  MM_Free(text);
}

// Reads the fields in WriteHeader's order. Only a version mismatch stops it before the globals
// change; the check pass that runs first is what keeps a short stream from reaching here.
bool ReadHeader(SaveReader& in) {
  if (in.S32() != SAVE_GAME_VERSION) return false;
  RunGlobals& g = g_RunGlobals;
  g_GameHeader.game_id = in.S32();
  g_CurrentRoomIndex = in.S32();
  PendingRoom = in.S32();
  g.transition_kind = in.S32();
  g.score = in.S32();
  g.show_score = in.Flag();
  g.show_score_assigned = in.Flag();
  SetCaption(&g.caption_score, in.Text());
  g.lives = in.S32();
  g.show_lives = in.Flag();
  SetCaption(&g.caption_lives, in.Text());
  g.health = in.F64();
  g.show_health = in.Flag();
  SetCaption(&g.caption_health, in.Text());
  g.cursor_sprite = in.S32();
  g_FrameCounter = in.S32();
  g.draw_events_enabled = in.Flag();
  return in.ok();
}

// Out of the collector's roots before the table deletes it.
void Unroot(CInstance* instance, void* kept) {
  // Instances are only gathered here; ReadRooms takes them out of the collector after
  // InstanceTable_ForEach has finished walking the table.
  static_cast<std::vector<CInstance*>*>(kept)->push_back(instance);
}

bool ReadRooms(IBuffer* stream) {
  if (g_CurrentRoom != nullptr) {
    // The teardown order is: the current room's instances are destroyed, the object lists are
    // cleared, then every instance in the table is unrooted and freed, all before any room is
    // read.
    g_CurrentRoom->DestroyActiveInstances();
    g_CurrentRoom->DestroyDeactivatedInstances();
  }
  Object_ClearAllInstanceLists();
  std::vector<CInstance*> kept;
  InstanceTable_ForEach(Unroot, &kept);
  for (CInstance* i : kept) GCContainer_RemoveObject(i);
  Instance_FreeAll();
  SaveReader in(stream);
  const int32_t count = in.S32();
  Room_SetLastInstanceId(in.S32());
  Room_SetLastTileId(in.S32());
  // Fails before any held room is deleted when the counts could not be read or the room count is
  // negative.
  if (!in.ok() || count < 0) return false;
  // Every room held before goes; the slots then start empty.
  for (int32_t k = 0; k < LiveRooms.count; ++k) {
    CRoom* room = LiveRooms.items[k];
    LiveRooms.items[k] = nullptr;
    delete room;
  }
  LiveRooms_SetLength(count);
  g_CurrentRoom = nullptr;
  bool ok = true;
  // Reading stops at the first room that fails, so the slots after it stay empty. A slot whose
  // flag is false holds no room.
  for (int32_t k = 0; k < count && ok; ++k) {
    if (!in.Flag()) continue;
    auto* room = new CRoom();
    LiveRooms.items[k] = room;
    // The current room's layer elements are resolved as they are read.
    if (k == g_CurrentRoomIndex) g_CurrentRoom = room;
    ok = room->Deserialise(stream, k == g_CurrentRoomIndex);
  }
  const bool inside = g_CurrentRoomIndex >= 0 && g_CurrentRoomIndex < LiveRooms.count;
  // Set again from the index after the loop, so an index outside the slots, or an empty slot,
  // leaves no current room.
  g_CurrentRoom = inside ? LiveRooms.items[g_CurrentRoomIndex] : nullptr;
  View_FitWindowToRoom();
  if (g_CurrentRoom != nullptr) {
    // Active instances that the current room's Deserialise already put in the table are skipped by
    // the id lookup; any other one is inserted and registered with the collision tree and the
    // layer manager.
    for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
      if (Instance_FindByID(i->id) == i) continue;
      InstanceTable_Insert(i);
      CollisionTree_RegisterInstance(i);
      LayerManager_AddInstance(g_CurrentRoom, i);
    }
  }
  // Rebuilt only after all registration, so the tree covers every loaded instance.
  CollisionTree_Rebuild(true);
  return ok && in.ok();
}

// The four script builtins pass argument 0 straight through and leave the result as it was.
void F_GameSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SaveGame_ToFile(Arg_GetString(args, 0));
}

void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadGame_FromFile(Arg_GetString(args, 0));
}

void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SaveGame_ToBuffer(Arg_GetInt32(args, 0));
}

void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  LoadGame_QueueBuffer(Arg_GetInt32(args, 0));
}

}  // namespace

// Writes the sections in the order that LoadGame_RunQueued reads them and SaveGame_CheckStream
// checks them: header, script globals, cameras, rooms, then virtual buttons.
bool SaveGame_ToBuffer(int32_t index) {
  IBuffer* stream = Buffer_Get(index);
  if (stream == nullptr) return false;
  SaveWriter out(stream);
  WriteHeader(out);
  Variable_WriteGlobals(stream);
  g_CameraManager.WriteState(stream);
  WriteRooms(stream);
  IO_WriteVirtualButtons(stream);
  return true;
}

void SaveGame_ToFile(const char* name) {
  // The save goes into a fresh growable buffer. Its position bytes, meaning everything written
  // since it was made, go to the file, and the buffer is freed whether or not the save succeeded.
  const int32_t index = Buffer_Create(kSaveBufferSize, BUFFER_GROW, 1);
  if (SaveGame_ToBuffer(index)) {
    const IBuffer* stream = Buffer_Get(index);
    LoadSave_WriteSaveFile(name, stream->data, stream->position);
  }
  Buffer_Free(index);
}

// Refused while a file load is queued. A buffer index queued earlier without a file is simply
// replaced by the new one.
bool LoadGame_QueueBuffer(int32_t index) {
  if (g_file_buffer != -1) {
    OutputConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  if (Buffer_Get(index) == nullptr) {
    OutputConsole->Output("WARNING: No buffer available for %d\n", index);
    return false;
  }
  g_queued = index;
  return true;
}

// The save area is searched before the bundle. The mapped path is used only in the warning text.
void LoadGame_FromFile(const char* name) {
  if (name == nullptr) {
    OutputConsole->Output("WARNING: Game load failed, null filename passed\n");
    return;
  }
  std::vector<char> path(kPathCapacity, '\0');
  int32_t size = 0;
  uint8_t* bytes = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_MapToSavePath(path.data(), kPathCapacity, name);
    bytes = LoadSave_ReadSaveFile(name, &size);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_MapToBundlePath(path.data(), kPathCapacity, name);
    bytes = LoadSave_ReadBundleFile(name, &size);
  }
  if (bytes == nullptr) {
    OutputConsole->Output("WARNING: Game load failed, %s not found\n", path.data());
    return;
  }
  // The file's bytes become a new buffer. If it is queued, it is remembered in g_file_buffer so it
  // is freed after the load; if queuing is refused, it is freed at once.
  const int32_t index = Buffer_CreateFromMemory(bytes, size, true, BUFFER_GROW, 1);
  if (LoadGame_QueueBuffer(index)) {
    g_file_buffer = index;
  } else {
    Buffer_Free(index);
  }
}

// The queue is cleared before anything is read, so a failed load is not retried on the next frame.
// The whole stream is checked from its raw bytes, then seeked to its start for the real read.
// Sections are read in save order, and the && chain stops at the first that fails.
bool LoadGame_RunQueued() {
  if (g_queued == -1) return false;
  IBuffer* stream = Buffer_Get(g_queued);
  g_queued = -1;
  bool ok = false;
  if (stream != nullptr && SaveGame_CheckStream(stream)) {
    stream->Seek(BUFFER_SEEK_START, 0);
    SaveReader in(stream);
    ok = ReadHeader(in);
    if (ok) Variable_ReadGlobals(stream);
    ok = ok && g_CameraManager.ReadState(stream) && ReadRooms(stream) &&
         IO_ReadVirtualButtons(stream);
  }
  // The file buffer is freed whether the load succeeded or not. A buffer queued by index is left
  // to whoever made it.
  if (g_file_buffer != -1) {
    Buffer_Free(g_file_buffer);
    g_file_buffer = -1;
  }
  return ok;
}

// Drops any queued load and frees a file buffer that was still waiting.
void LoadGame_Reset() {
  g_queued = -1;
  if (g_file_buffer != -1) Buffer_Free(g_file_buffer);
  g_file_buffer = -1;
}

// Each row gives the script name, the function and the argument count it is registered with.
void GameSave_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"game_save", F_GameSave, 1},
      {"game_load", F_GameLoad, 1},
      {"game_save_buffer", F_GameSaveBuffer, 1},
      {"game_load_buffer", F_GameLoadBuffer, 1},
  };
  BuiltinRows_Register(kRows);
}
