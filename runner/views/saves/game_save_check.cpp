// The saved-game stream checked whole before a load changes anything:
// every count is bounded by the bytes left, every text ends inside the
// stream, the object, sprite and layer indices name what exists, and a
// room's layer ids differ.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/views/saves/game_save.h"
#include "runner/world/instances/object_table.h"

namespace {

// The deepest array nesting that Value accepts, which bounds its recursion.
constexpr int32_t kMaxNesting = 256;
// Byte sizes of fixed records, each a count of four-byte fields plus any one-byte text end. For
// example, kCameraRecordBytes is 4 + 105*4 + 6*4 = 448.
constexpr int64_t kCameraRecordBytes = 4 + (6 * 16 + 9) * 4 + 6 * 4;
constexpr int64_t kBackgroundSlotBytes = 13 * 4;
constexpr int64_t kViewSlotBytes = 17 * 4;
constexpr int64_t kTileBytes = 14 * 4;
constexpr int64_t kLayerElementBytes[] = {13 * 4, 0, 10 * 4, 13 * 4};  // tilemaps vary
constexpr int64_t kLayerLeastBytes = 11 * 4 + 1 + 4 * 4;
constexpr int64_t kInstanceLeastBytes = 31 * 4 + 12 * 4 + 3 * 4;
constexpr int64_t kButtonBytes = 2 * 2 + 10 * 4;

// A bounds-checked read position over raw bytes. Once a read fails, ok_ stays false, Left reports
// 0 and every later read fails too, so a run of reads can be tested with one ok() at the end.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, int64_t size) : at_(bytes), end_(bytes + size) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  int64_t Left() const { return ok_ ? end_ - at_ : 0; }
  // Rejects negative lengths and any length beyond what is left.
  bool Skip(int64_t n) {
    if (!ok_ || n < 0 || n > Left()) return ok_ = false;
    at_ += n;
    return true;
  }
  // Returns 0 and fails when fewer than four bytes remain.
  int32_t S32() {
    int32_t v = 0;
    if (Skip(4)) std::memcpy(&v, at_ - 4, 4);
    return v;
  }
  // Passes one zero-terminated text, and fails when no zero byte lies in what is left.
  bool Text() {
    if (!ok_) return false;
    const void* zero = std::memchr(at_, 0, size_t(Left()));
    if (zero == nullptr) return ok_ = false;
    at_ = static_cast<const uint8_t*>(zero) + 1;
    return true;
  }
  // A count of records of at least `least` bytes each.
  int32_t Count(int64_t least) {
    const int32_t n = S32();
    // Compares by division so a huge n cannot overflow: with least 4 and 10 bytes left, at most 2
    // records fit, so n = 3 fails.
    if (n < 0 || (least > 0 && n > Left() / least)) Fail();
    return ok_ ? n : 0;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  bool ok_ = true;
};

// Passes one saved value by its kind word. Each array element counts as at least four bytes, and
// arrays nest at most kMaxNesting deep. A kind not listed is accepted with no payload.
bool Value(Cursor& in, int32_t depth) {
  switch (uint32_t(in.S32())) {
    case KIND_NUMBER:
    case KIND_BOOL:
    case KIND_PTR:
    case KIND_INT64:
      return in.Skip(8);
    case KIND_STRING:
      return in.Text();
    case KIND_INT32:
      return in.Skip(4);
    case KIND_ARRAY: {
      if (depth >= kMaxNesting) return false;
      const int32_t n = in.Count(4);
      for (int32_t k = 0; k < n && in.ok(); ++k) Value(in, depth + 1);
      return in.ok();
    }
    default:
      return in.ok();
  }
}

bool SpriteOrNone(int32_t index) { return index < 0 || Sprite_Exists(index); }

// Mirrors WriteHeader field by field, counting each flag as four bytes and the health value as
// eight.
bool Header(Cursor& in) {
  if (in.S32() != SAVE_GAME_VERSION) return false;
  in.Skip(7 * 4);
  in.Text();
  in.Skip(2 * 4);
  in.Text();
  in.Skip(8 + 4);
  in.Text();
  in.Skip(3 * 4);
  return in.ok();
}

// The saved global count must equal the current one, with a negative current count taken as 0.
// After the values, a second count of four-byte entries is skipped.
bool Globals(Cursor& in) {
  const int32_t count = in.S32();
  if (!in.ok()) return false;
  if (count != std::max(g_GlobalVariableCount, 0)) {
    VM_ReportError("Save game format has changed");
    return false;
  }
  for (int32_t k = 0; k < count && in.ok(); ++k) Value(in, 0);
  in.Skip(int64_t(in.Count(4)) * 4);
  return in.ok();
}

// Each camera slot starts with a presence word. A present slot must then carry its own slot index,
// followed by the rest of its 448-byte record.
bool Cameras(Cursor& in) {
  const int32_t count = in.Count(4);
  for (int32_t k = 0; k < count && in.ok(); ++k) {
    if (in.S32() == 0) continue;
    if (in.S32() != k) return false;
    in.Skip(kCameraRecordBytes - 4);
  }
  return in.ok();
}

bool Layer(Cursor& in, std::unordered_set<int32_t>* ids) {
  // A room indexes its layers by id: each id once.
  const int32_t id = in.S32();
  if (!ids->insert(id).second) return false;
  in.Text();
  in.Skip(10 * 4);
  // The four element kinds come in the order Layer_Serialise writes them. A tilemap is at least 29
  // bytes: seven fields plus an empty name.
  for (int32_t kind = 0; kind < 4 && in.ok(); ++kind) {
    const int32_t n = in.Count(kind == 1 ? 7 * 4 + 1 : kLayerElementBytes[kind]);
    for (int32_t k = 0; k < n && in.ok(); ++k) {
      if (kind == 1) {
        in.S32();
        in.Text();
        in.Skip(2 * 4);
        const int32_t w = in.S32();
        const int32_t h = in.S32();
        in.Skip(4);
        // The cell count is checked against the bytes left before skipping. A 100 by 100 map needs
        // 40000 bytes, so with 30000 left it fails.
        if (w < 0 || h < 0 || int64_t(w) * h > in.Left() / 4) return false;
        in.Skip(int64_t(w) * h * 4 + 4);
      } else if (kind == 2) {
        if (!SpriteOrNone(in.S32())) return false;
        in.Skip(kLayerElementBytes[kind] - 4);
      } else {
        in.Skip(kLayerElementBytes[kind]);
      }
    }
  }
  return in.ok();
}

// Checks an instance's object, its two sprite indices and its layer id. The layer id is tested
// against the layers of its own room, which Room has read before any instance. Each variable is at
// least an eight-byte id and kind.
bool Instance(Cursor& in, const std::unordered_set<int32_t>& layers) {
  in.Skip(8);
  const int32_t object = in.S32();
  if (!Object_Exists(object) && object != Object_InternalIndex()) return false;
  if (!SpriteOrNone(in.S32())) return false;
  in.Skip(7 * 4);
  if (!SpriteOrNone(in.S32())) return false;
  in.Skip(14 * 4 + 4 * 4 + 4 + 12 * 4);
  if (in.S32() != 0) in.Skip(13 * 4);
  const int32_t layer = in.S32();
  if (in.ok() && layer != -1 && layers.count(layer) == 0) return false;
  const int32_t n = in.Count(8);
  for (int32_t k = 0; k < n && in.ok(); ++k) {
    in.S32();
    Value(in, 0);
  }
  return in.ok();
}

// Mirrors CRoom::Serialise: caption, six fields, code text, eight background and eight view slots,
// legacy tiles, layers, then the active and deactivated instance lists. The set of layer ids is
// kept per room.
bool Room(Cursor& in) {
  in.Text();
  in.Skip(6 * 4);
  in.Text();
  in.Skip(8 * kBackgroundSlotBytes + 4 + 8 * kViewSlotBytes);
  in.Skip(int64_t(in.Count(kTileBytes)) * kTileBytes);
  std::unordered_set<int32_t> layers;
  const int32_t layer_count = in.Count(kLayerLeastBytes);
  for (int32_t k = 0; k < layer_count && in.ok(); ++k) {
    if (!Layer(in, &layers)) return false;
  }
  for (int32_t list = 0; list < 2 && in.ok(); ++list) {
    const int32_t n = in.Count(kInstanceLeastBytes);
    for (int32_t k = 0; k < n && in.ok(); ++k) {
      if (!Instance(in, layers)) return false;
    }
  }
  return in.ok();
}

// Each slot is at least its four-byte presence flag. The two last-used ids are skipped.
bool Rooms(Cursor& in) {
  const int32_t count = in.Count(4);
  in.Skip(2 * 4);
  for (int32_t k = 0; k < count && in.ok(); ++k) {
    if (in.S32() != 0 && !Room(in)) return false;
  }
  return in.ok();
}

// The tag must match, and at most IO_VIRTUAL_BUTTON_COUNT fixed-size button records may follow.
bool Buttons(Cursor& in) {
  if (in.S32() != IO_VIRTUAL_BUTTONS_TAG) return false;
  const int32_t n = in.Count(kButtonBytes);
  if (n > IO_VIRTUAL_BUTTON_COUNT) return false;
  return in.Skip(int64_t(n) * kButtonBytes);
}

}  // namespace

bool SaveGame_CheckStream(const IBuffer* stream) {
  if (stream == nullptr || stream->data == nullptr) return false;
  // Only used_size bytes are checked, pinned into 0..size. The sections are tried in save order
  // and the chain stops at the first that fails.
  Cursor in(stream->data, std::clamp(stream->used_size, 0, stream->size));
  return Header(in) && Globals(in) && Cameras(in) && Rooms(in) && Buttons(in);
}
