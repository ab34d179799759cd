// The readers' checked cursor.
#include "runner/sequences/tracks/sequence_cursor.h"

#include <cstring>

#include "runner/base/data_image.h"
#include "runner/core/foundation/ref_string.h"

SequenceCursor SequenceCursor_At(const DataImage& image, uint64_t at, uint64_t end) {
  SequenceCursor cursor;
  cursor.image = &image;
  cursor.position = at;
  cursor.end = end;
  // When end is below at, end - at would wrap around, so that case is tested first.
  if (end < at || !DataImage_Contains(image, at, end - at)) cursor.fault = "records outside the file";
  return cursor;
}

// Once a fault is set every later read fails, so a reader can check Failed once after a run of
// reads. The test subtracts from end rather than adding to position, so a huge byte count cannot
// overflow the sum.
bool SequenceCursor::Need(uint64_t bytes, const char* what) {
  if (fault != nullptr) return false;
  if (position > end || bytes > end - position) {
    fault = what;
    return false;
  }
  return true;
}

namespace {

// A failed read returns a value-initialised T and leaves the position where it was. memcpy reads
// from any byte position, aligned or not.
template <typename T>
T Read(SequenceCursor* cursor, const char* what) {
  T value{};
  if (!cursor->Need(sizeof(T), what)) return value;
  std::memcpy(&value, cursor->image->base + cursor->position, sizeof(T));
  cursor->position += sizeof(T);
  return value;
}

}  // namespace

int32_t SequenceCursor::I32(const char* what) { return Read<int32_t>(this, what); }
uint32_t SequenceCursor::U32(const char* what) { return Read<uint32_t>(this, what); }
float SequenceCursor::F32(const char* what) { return Read<float>(this, what); }
uint8_t SequenceCursor::U8(const char* what) { return Read<uint8_t>(this, what); }

void SequenceCursor::Skip(uint64_t bytes, const char* what) {
  if (Need(bytes, what)) position += bytes;
}

void SequenceCursor::Align4() {
  // Position 5 becomes 8 and 8 stays 8; the position does not move once a fault is set.
  if (fault == nullptr) position = (position + 3) & ~uint64_t(3);
}

bool SequenceCursor::CountFits(int32_t count, uint64_t each, const char* what) {
  if (fault != nullptr) return false;
  // The negative test comes before the 64-bit multiply, so for example count 1000 with each 12
  // needs 12000 bytes left.
  if (count < 0 || position > end || uint64_t(count) * each > end - position) {
    fault = what;
    return false;
  }
  return true;
}

const char* SequenceCursor::Text(uint32_t offset, const char* what) {
  if (offset == 0 || fault != nullptr) return nullptr;
  const char* text = DataImage_Text(*image, offset);
  if (text == nullptr) fault = what;
  return text;
}

// For offset 0 the result is true with a null copy. Any copy made belongs to the caller.
bool SequenceCursor::CopyText(uint32_t offset, char** out, const char* what) {
  *out = nullptr;
  const char* text = Text(offset, what);
  if (fault != nullptr) return false;
  if (text != nullptr) *out = String_Duplicate(text);
  return true;
}
