// The guard of a compiled function's own buffer.
#include "game/jsons/jsons_work_buffer.h"

#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/script_exception.h"

void JsonsWorkBuffer::Delete() {
  Local ignored;
  RValue held = index;
  RValue_SetUndefined(&index);
  Jsons_Call(jsons_fn::buffer_delete, self_, ignored.value, {&held});
  RValue_Free(&held);
}

JsonsWorkBuffer::~JsonsWorkBuffer() {
  // A failed decode of base64 made no buffer (-1).
  if (RValue_Kind(&index) != KIND_NUMBER || index.real < 0) {
    RValue_Free(&index);
    return;
  }
  try {
    Delete();
  } catch (KKVSLException& error) {
    RValue_Free(&error.value);
  }
}
