// Event handlers: reading one from the data file and running it.
#include "runner/world/instances/object_event.h"

#include "runner/base/data_image.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_object.h"
#include "runner/world/instances/object_table.h"

namespace {

constexpr uint64_t kActionCodeEntry = 32;

// The handler's result is released however the code ends.
struct ResultValue {
  ResultValue() { RValue_SetUndefined(&value); }
  ~ResultValue() { RValue_Free(&value); }
  ResultValue(const ResultValue&) = delete;
  ResultValue& operator=(const ResultValue&) = delete;
  RValue value;
};

}  // namespace

ObjectEvent::~ObjectEvent() { delete code; }

// A cleared handler stays in its map without code, so the event no longer
// runs it. The code is kept to the end of the game rather than freed: the
// clear may come from that very code while it runs.
void ObjectEvent::Clear() {
  if (code == nullptr) return;
  auto* kept = new ObjectEvent();
  kept->code = code;
  code = nullptr;
  Object_KeepEvent(kept);
}

const char* ObjectEvent::LoadFromChunk(const DataImage& image, uint64_t at) {
  uint32_t action = 0;
  if (!DataImage_ReadU32(image, at + 4, &action) || action == 0) {
    return "event action list outside the data file";
  }
  uint32_t entry = 0;
  if (!DataImage_ReadU32(image, uint64_t(action) + kActionCodeEntry, &entry)) {
    return "event action outside the data file";
  }
  if (!g_GameHeaderFlags.has_code_chunk && !g_GameHeaderFlags.compiled_mode) return nullptr;
  // A code object for an entry outside the table has no body: the event
  // would silently do nothing, so such a file is refused.
  if (int32_t(entry) < 0 || int32_t(entry) >= Code_EntryCount()) {
    return "event code entry outside the code table";
  }
  delete code;
  code = new CCode(int32_t(entry));
  return nullptr;
}

bool ObjectEvent::Execute(CInstance* self, CInstance* other) {
  if (code == nullptr) return false;
  ResultValue result;
  return Code_ExecuteChecked(self, other, code, &result.value);
}
