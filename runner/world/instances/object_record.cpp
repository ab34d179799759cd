// Reading object records. The data file is untrusted: every place read is
// checked against the image, and a record that does not fit, an offset of 0
// where a list or entry must be, more event entries than the file can hold,
// or an event naming code outside the code table refuses the chunk.
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_walk.h"
#include "runner/data/game_header.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/object_table.h"

namespace {

// Format versions of the record layouts.
constexpr int32_t kPhysicsVersion = 6;
constexpr int32_t kFullPhysicsVersion = 9;
// Offsets in the record.
constexpr uint64_t kOldEventTable = 32;
constexpr uint64_t kPointCount = 64;
constexpr uint64_t kOldPoints = 68;
constexpr uint64_t kPoints = 80;
constexpr float kOldFriction = 0.2f;

// Reads the record's words; the first failed read sticks.
class Reader {
 public:
  Reader(const DataImage& image, uint64_t at) : image_(image), at_(at) {}

  uint32_t U32(uint64_t offset) {
    uint32_t v = 0;
    if (!DataImage_ReadU32(image_, at_ + offset, &v)) ok_ = false;
    return v;
  }
  int32_t I32(uint64_t offset) { return int32_t(U32(offset)); }
  bool Bool(uint64_t offset) { return U32(offset) != 0; }
  float F32(uint64_t offset) {
    const uint32_t bits = U32(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  bool Ok() const { return ok_; }

 private:
  DataImage image_;
  uint64_t at_;
  bool ok_ = true;
};

void SetFlag(uint32_t* flags, uint32_t bit, bool on) { *flags = on ? *flags | bit : *flags & ~bit; }

// Bit 31 belongs to the index only when bits 28 to 30 are set too, so -1
// stays -1.
int32_t SpriteIndex(uint32_t raw) {
  return int32_t((raw & 0x70000000u) == 0 ? raw & 0x7FFFFFFFu : raw);
}

const char* ReadEvents(CObjectClass* object, const DataImage& image, uint64_t table,
                       int64_t* entry_budget) {
  uint32_t type_count = 0;
  if (!DataImage_ReadU32(image, table, &type_count) ||
      !DataImage_Contains(image, table + 4, uint64_t(type_count) * 4)) {
    return "event table outside the data file";
  }
  for (uint32_t type = 0; type < type_count; ++type) {
    uint32_t list = 0, entry_count = 0;
    DataImage_ReadU32(image, table + 4 + uint64_t(type) * 4, &list);
    if (list == 0) return "event list offset 0";
    if (!DataImage_ReadU32(image, list, &entry_count) ||
        !DataImage_Contains(image, uint64_t(list) + 4, uint64_t(entry_count) * 4)) {
      return "event list outside the data file";
    }
    for (uint32_t k = 0; k < entry_count; ++k) {
      uint32_t entry = 0, number = 0;
      DataImage_ReadU32(image, uint64_t(list) + 4 + uint64_t(k) * 4, &entry);
      if (entry == 0) return "event entry offset 0";
      // Lists that share entries could make far more handlers than the
      // file holds.
      if (--*entry_budget < 0) return "more event entries than the data file holds";
      if (!DataImage_ReadU32(image, entry, &number)) return "event entry outside the data file";
      auto* handler = new ObjectEvent();
      handler->owner = object->index;
      if (const char* fault = handler->LoadFromChunk(image, uint64_t(entry) + 4)) {
        delete handler;
        return fault;
      }
      Object_KeepEvent(handler);
      object->AddEvent(int32_t(type), int32_t(number), handler);
    }
  }
  return nullptr;
}

}  // namespace

const char* CObjectClass::LoadFromChunk(const DataImage& image, uint64_t at,
                                        int64_t* entry_budget) {
  const int32_t version = g_GameHeader.format_version;
  Reader r(image, at);
  const uint32_t sprite_field = r.U32(4);
  sprite_index = SpriteIndex(sprite_field);
  if ((sprite_field & 0xF0000000u) == 0x80000000u) g_ObjectSpriteMarked = true;
  SetFlag(&flags, OBJECT_CLASS_VISIBLE, r.Bool(8));
  SetFlag(&flags, OBJECT_CLASS_SOLID, r.Bool(12));
  depth = r.I32(16);
  SetFlag(&flags, OBJECT_CLASS_PERSISTENT, r.Bool(20));
  parent_index = r.I32(24);
  mask_index = r.I32(28);
  uint64_t events_at = at + kOldEventTable;
  if (version >= kPhysicsVersion) {
    uses_physics = r.Bool(32);
    physics_sensor = r.Bool(36);
    physics_shape = r.I32(40);
    physics_density = r.F32(44);
    physics_restitution = r.F32(48);
    physics_group = r.I32(52);
    physics_linear_damping = r.F32(56);
    physics_angular_damping = r.F32(60);
    const int32_t points = r.I32(kPointCount);
    uint64_t points_at = kOldPoints;
    if (version >= kFullPhysicsVersion) {
      physics_friction = r.F32(68);
      physics_awake = r.Bool(72);
      physics_kinematic = r.Bool(76);
      points_at = kPoints;
    } else {
      physics_friction = kOldFriction;
      physics_awake = true;
      physics_kinematic = false;
    }
    if (!r.Ok()) return "record outside the data file";
    if (points < 0 || !DataImage_Contains(image, at + points_at, uint64_t(points) * 8)) {
      return "physics points outside the data file";
    }
    MM_Free(physics_points);
    physics_points = nullptr;
    physics_point_count = points;
    if (points > 0) {
      physics_points = static_cast<float*>(MM_Alloc(uint64_t(points) * 8));
      std::memcpy(physics_points, image.base + at + points_at, uint64_t(points) * 8);
    }
    events_at = at + points_at + uint64_t(points) * 8;
  }
  if (!r.Ok()) return "record outside the data file";
  return ReadEvents(this, image, events_at, entry_budget);
}
