// The cameras in saved games: the table written slot by slot through the
// buffer's typed writes, and read back over an untrusted stream.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/views/screen/camera.h"
#include "runner/views/screen/camera_manager.h"

namespace {

// A method cannot be saved: it goes as no script.
int32_t ScriptNumber(const RValue* script) {
  // On reading, the -1 comes back as the real -1 through the script reads below, so a saved method
  // is restored as no script index.
  return RValue_Kind(script) == KIND_OBJECT ? -1 : RValue_ToInt32(script);
}

// Typed reads that turn false, and read nothing more, once one fails.
class StateReader {
 public:
  explicit StateReader(IBuffer* buffer) : buffer_(buffer) {}
  bool ok() const { return ok_; }
  // A fresh undefined RValue takes each read and is freed once its real is taken; after Read
  // returns non-zero, ok_ stays false, so a whole entry can be read and checked once.
  double Next(int32_t type) {
    if (!ok_) return 0.0;
    RValue value;
    RValue_SetUndefined(&value);
    ok_ = buffer_->Read(type, &value) == 0;
    const double v = ok_ ? RValue_ToReal(&value) : 0.0;
    RValue_Free(&value);
    return v;
  }
  int32_t S32() { return int32_t(Next(BUFFER_S32)); }
  float F32() { return float(Next(BUFFER_F32)); }

 private:
  IBuffer* buffer_;
  bool ok_ = true;
};

// This order is the stream's layout for both WriteState and ReadState; i runs from 0 to
// kMatrixCount - 1.
Matrix* Matrices(CCamera* camera, int32_t i) {
  Matrix* order[] = {&camera->projection,         &camera->view,
                     &camera->view_projection,    &camera->inverse_projection,
                     &camera->inverse_view,       &camera->inverse_view_projection};
  return order[i];
}

float* Fields(CCamera* camera, int32_t i) {
  float* order[] = {&camera->x,       &camera->y,       &camera->width,
                    &camera->height,  &camera->speed_x, &camera->speed_y,
                    &camera->border_x, &camera->border_y, &camera->angle};
  return order[i];
}

constexpr int32_t kMatrixCount = 6;
constexpr int32_t kFieldCount = 9;

}  // namespace

// Example: capacity 2 with a camera only in slot 1 writes 2, then 0, then 1 followed by that
// camera's entry.
void CCameraManager::WriteState(IBuffer* buffer) {
  buffer->WriteNumber(BUFFER_S32, capacity);
  for (int32_t k = 0; k < capacity; ++k) {
    CCamera* camera = table[k];
    buffer->WriteNumber(BUFFER_S32, camera != nullptr ? 1 : 0);
    if (camera == nullptr) continue;
    buffer->WriteNumber(BUFFER_S32, camera->id);
    for (int32_t m = 0; m < kMatrixCount; ++m) {
      for (float v : Matrices(camera, m)->m) buffer->WriteNumber(BUFFER_F32, v);
    }
    for (int32_t f = 0; f < kFieldCount; ++f) buffer->WriteNumber(BUFFER_F32, *Fields(camera, f));
    buffer->WriteNumber(BUFFER_S32, camera->target);
    buffer->WriteNumber(BUFFER_S32, ScriptNumber(&camera->begin_script));
    buffer->WriteNumber(BUFFER_S32, ScriptNumber(&camera->end_script));
    buffer->WriteNumber(BUFFER_S32, ScriptNumber(&camera->update_script));
    buffer->WriteNumber(BUFFER_S32, camera->is_2d ? 1 : 0);
    buffer->WriteNumber(BUFFER_S32, camera->dirty ? 1 : 0);
  }
}

bool CCameraManager::ReadState(IBuffer* buffer) {
  for (int32_t k = 0; k < capacity; ++k) {
    // Old cameras go first, so after a failed load the table holds only cameras read from this
    // stream.
    if (table[k] != nullptr) DestroyCamera(table[k]->id);
  }
  StateReader in(buffer);
  const int32_t count = in.S32();
  // A camera's id is its slot, so the table grows only as far as the
  // stream holds cameras, whatever count it claims.
  for (int32_t k = 0; in.ok() && k < count; ++k) {
    // A zero flag, or a failed flag read, allocates nothing; after a failure the loop ends on
    // ok().
    if (in.S32() == 0) continue;
    // Any member the stream does not carry keeps the value Init gives it.
    auto* camera = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
    camera->Init();
    const int32_t id = in.S32();
    for (int32_t m = 0; m < kMatrixCount; ++m) {
      for (float& v : Matrices(camera, m)->m) v = in.F32();
    }
    for (int32_t f = 0; f < kFieldCount; ++f) *Fields(camera, f) = in.F32();
    camera->target = in.S32();
    RValue_SetReal(&camera->begin_script, in.S32());
    RValue_SetReal(&camera->end_script, in.S32());
    RValue_SetReal(&camera->update_script, in.S32());
    camera->is_2d = in.S32() != 0;
    camera->dirty = in.S32() != 0;
    // One check covers every read of the entry; the half-built camera is destroyed and freed
    // before returning.
    if (!in.ok() || id != k) {
      camera->Destroy();
      MM_Free(camera);
      return false;
    }
    AddCamera(camera, id);
  }
  // False also when the count could not be read: count is then 0 and the table stays empty.
  return in.ok();
}
