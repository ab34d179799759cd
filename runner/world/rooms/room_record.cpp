// Building a room from its ROOM record. The data file is untrusted: the
// record, its texts, every list and every record a list names are checked
// to lie inside the image, lists together may not name more records than
// the file can hold, and code ids must name entries of the code table. The
// records are read into the room's own arrays; the image is not written.
// Records of version 2 and up carry the room's layers.
#include <algorithm>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/code_object.h"
#include "runner/data/game_header.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/record_reader.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_view_services.h"

namespace {

// Record sizes by what the record holds: the fields every record has; the
// physics fields of format versions above 5; the layer list of record
// version 2; the sequence list of version 3.
constexpr uint64_t kBaseRecord = 56;
constexpr uint64_t kPhysicsRecord = 88;
constexpr uint64_t kLayerRecord = 92;
constexpr uint64_t kSequenceRecord = 96;
constexpr int32_t kPhysicsFormat = 6;

constexpr uint64_t kBackgroundRecord = 40;
constexpr uint64_t kViewRecord = 56;
constexpr uint64_t kInstanceRecord = 48;
constexpr uint64_t kTileRecord = 48;

constexpr uint16_t kFlagViews = 0x1;
constexpr uint16_t kFlagClearWindow = 0x2;
constexpr uint16_t kFlagKeepDisplay = 0x4;

bool HasCodeTable() {
  return g_GameHeaderFlags.has_code_chunk || g_GameHeaderFlags.compiled_mode;
}

bool IsCodeEntry(int32_t id) { return id >= 0 && id < Code_EntryCount(); }

// -1 (or a game without code) is no code; an entry of the code table
// becomes a new code-table index.
bool CodeIndexFor(int32_t id, int32_t* index) {
  *index = -1;
  if (id == -1 || !HasCodeTable()) return true;
  if (!IsCodeEntry(id)) return false;
  *index = Code_Add(id);
  return true;
}

// More records than slots: the first eight fill the slots.
uint32_t SlotsFilled(const char* room, const char* what, uint32_t count) {
  if (count <= uint32_t(ROOM_SLOT_COUNT)) return count;
  DebugOutputConsole->Output("Room %s: %u %s records for %d slots, the last %u ignored\n",
                             room != nullptr ? room : "", count, what, ROOM_SLOT_COUNT,
                             count - uint32_t(ROOM_SLOT_COUNT));
  return uint32_t(ROOM_SLOT_COUNT);
}

// A stretched background fills the room: the scales make its size the
// room's (an axis of a background without size keeps 1).
void ReadBackground(const RecordReader& r, int32_t room_width, int32_t room_height,
                    RoomBackground* b) {
  b->visible = r.Bool(0);
  b->foreground = r.Bool(4);
  b->index = r.I32(8);
  b->x = float(r.I32(12));
  b->y = float(r.I32(16));
  b->htiled = r.Bool(20);
  b->vtiled = r.Bool(24);
  b->hspeed = float(r.I32(28));
  b->vspeed = float(r.I32(32));
  b->blend = 0xFFFFFF;
  b->alpha = 1.0f;
  int32_t width = 0, height = 0;
  if (r.Bool(36) && g_LayerServices.background_size(b->index, &width, &height)) {
    if (width > 0) b->xscale = float(room_width) / float(width);
    if (height > 0) b->yscale = float(room_height) / float(height);
  }
}

void ReadView(const RecordReader& r, RoomView* v) {
  v->visible = r.Bool(0);
  v->xview = float(r.I32(4));
  v->yview = float(r.I32(8));
  v->wview = float(r.I32(12));
  v->hview = float(r.I32(16));
  v->xport = r.I32(20);
  v->yport = r.I32(24);
  v->wport = r.I32(28);
  v->hport = r.I32(32);
  v->angle = 0.0f;
  v->hborder = r.I32(36);
  v->vborder = r.I32(40);
  v->hspeed = r.I32(44);
  v->vspeed = r.I32(48);
  v->object = r.I32(52);
}

const char* ReadInstance(const RecordReader& r, RoomInstanceRecord* out) {
  out->x = r.I32(0);
  out->y = r.I32(4);
  out->object_index = r.I32(8);
  out->id = r.I32(12);
  out->xscale = r.F32(20);
  out->yscale = r.F32(24);
  out->image_speed = r.F32(28);
  out->image_index = r.I32(32);
  out->colour = r.U32(36);
  out->angle = r.F32(40);
  if (!CodeIndexFor(r.I32(16), &out->creation_code) ||
      !CodeIndexFor(r.I32(44), &out->precreate_code)) {
    return "instance code outside the code table";
  }
  return nullptr;
}

void ReadTile(const RecordReader& r, RoomTileRecord* out) {
  out->x = r.I32(0);
  out->y = r.I32(4);
  out->background = r.I32(8);
  out->left = r.I32(12);
  out->top = r.I32(16);
  out->width = r.I32(20);
  out->height = r.I32(24);
  out->depth = r.I32(28);
  out->id = r.I32(32);
  out->xscale = r.F32(36);
  out->yscale = r.F32(40);
  out->colour = r.U32(44);
}

// A copy of the text at offset (0: none) into *out; false when the text
// does not end inside the image.
bool CopyText(const DataImage& image, uint32_t offset, char** out) {
  *out = nullptr;
  if (offset == 0) return true;
  const char* text = DataImage_Text(image, offset);
  if (text == nullptr) return false;
  *out = String_Duplicate(text);
  return true;
}

// The list of sequences to place: a count, then as many indices (offset 0:
// none); each index counts against the entry budget.
const char* ReadSequenceList(const DataImage& image, uint32_t list, int64_t* entry_budget,
                             CRoom* room) {
  if (list == 0) return nullptr;
  uint32_t count = 0;
  if (!DataImage_ReadU32(image, list, &count)) return "sequence list outside the data file";
  if (int32_t(count) < 0 || !DataImage_Contains(image, uint64_t(list) + 4, uint64_t(count) * 4)) {
    return "sequence list outside the data file";
  }
  *entry_budget -= int64_t(count);
  if (*entry_budget < 0) return "more list entries than the data file can hold";
  if (count == 0) return nullptr;
  room->sequence_list = static_cast<int32_t*>(MM_Alloc(uint64_t(count) * sizeof(int32_t)));
  room->sequence_list_count = int32_t(count);
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t index = 0;
    DataImage_ReadU32(image, uint64_t(list) + 4 + 4 * uint64_t(k), &index);
    room->sequence_list[k] = int32_t(index);
  }
  return nullptr;
}

}  // namespace

const char* CRoom::LoadFromRecord(const DataImage& image, uint64_t at, int64_t* entry_budget) {
  Reset();
  if (!DataImage_Contains(image, at, kBaseRecord)) return "record outside the data file";
  const RecordReader r(image, at);
  const int32_t format = g_GameHeader.format_version;
  const int16_t version = int16_t(r.U32(36) >> 16);
  uint64_t record_size = format >= kPhysicsFormat ? kPhysicsRecord : kBaseRecord;
  if (version >= 3) {
    record_size = kSequenceRecord;
  } else if (version >= 2) {
    record_size = std::max(record_size, kLayerRecord);
  }
  if (!DataImage_Contains(image, at, record_size)) return "record outside the data file";
  has_record = true;

  char* text = nullptr;
  if (!CopyText(image, r.U32(0), &text)) return "name outside the data file";
  SetName(text);
  MM_Free(text);
  if (!CopyText(image, r.U32(4), &caption)) return "caption outside the data file";
  width = r.I32(8);
  height = r.I32(12);
  speed = r.I32(16);
  record_speed = speed;
  persistent = r.Bool(20);
  background_colour = r.U32(24);
  show_background_colour = r.Bool(28);

  const int32_t code = r.I32(32);
  code_text = String_Duplicate("");
  if (code != -1 && HasCodeTable()) {
    if (!IsCodeEntry(code)) return "creation code outside the code table";
    creation_code = Code_GetByIndex(Code_Add(code));
  }

  const uint16_t flags = uint16_t(r.U32(36));
  views_enabled = (flags & kFlagViews) != 0;
  clear_window_before_views = (flags & kFlagClearWindow) != 0;
  clear_display = (flags & kFlagKeepDisplay) == 0;

  if (format >= kPhysicsFormat) {
    physics_enabled = r.Bool(56);
    gravity_x = Room_TruncToInt32(r.F32(76));
    gravity_y = Room_TruncToInt32(r.F32(80));
    pixels_to_metres = r.F32(84);
  }
  if (physics_enabled) {
    // The template's world is never stepped; running copies take its
    // settings.
    CreatePhysicsWorld(g_GameHeaderFlags.newer_runtime ? int32_t(g_GameHeader.frames_per_second)
                                                       : speed);
  }

  uint32_t count = 0;
  const uint32_t backgrounds_list = r.U32(40);
  if (const char* fault =
          RecordList_Check(image, backgrounds_list, kBackgroundRecord, entry_budget, &count)) {
    return fault;
  }
  const uint32_t background_count = SlotsFilled(name, "background", count);
  for (uint32_t k = 0; k < background_count; ++k) {
    ReadBackground(RecordList_Entry(image, backgrounds_list, k), width, height, &backgrounds[k]);
  }

  const uint32_t views_list = r.U32(44);
  if (const char* fault = RecordList_Check(image, views_list, kViewRecord, entry_budget, &count)) {
    return fault;
  }
  const uint32_t view_count = SlotsFilled(name, "view", count);
  for (uint32_t k = 0; k < view_count; ++k) {
    ReadView(RecordList_Entry(image, views_list, k), &views[k]);
    if (g_GameHeaderFlags.newer_runtime) {
      views[k].camera = g_RoomViewServices.camera_from_view(&views[k]);
    }
  }

  const uint32_t instances_list = r.U32(48);
  if (const char* fault =
          RecordList_Check(image, instances_list, kInstanceRecord, entry_budget, &count)) {
    return fault;
  }
  if (count > 0) {
    instance_records =
        static_cast<RoomInstanceRecord*>(MM_Alloc(uint64_t(count) * sizeof(RoomInstanceRecord)));
    instance_record_count = int32_t(count);
    for (uint32_t k = 0; k < count; ++k) {
      const RecordReader record = RecordList_Entry(image, instances_list, k);
      if (const char* fault = ReadInstance(record, &instance_records[k])) {
        return fault;
      }
    }
  }

  const uint32_t tiles_list = r.U32(52);
  if (const char* fault =
          RecordList_Check(image, tiles_list, kTileRecord, entry_budget, &count)) {
    return fault;
  }
  if (count > 0) {
    tile_records = static_cast<RoomTileRecord*>(MM_Alloc(uint64_t(count) * sizeof(RoomTileRecord)));
    tile_record_count = int32_t(count);
    for (uint32_t k = 0; k < count; ++k) {
      ReadTile(RecordList_Entry(image, tiles_list, k), &tile_records[k]);
    }
    SetTilesFromRecords(tile_records, tile_record_count);
  }

  if (version >= 3) {
    if (const char* fault = ReadSequenceList(image, r.U32(92), entry_budget, this)) return fault;
  }
  if (version >= 2) return LayerManager_BuildRoomLayers(this, image, r.U32(88), entry_budget);
  return nullptr;
}
