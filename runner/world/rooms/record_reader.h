// Reading the room and layer records of the data file: little-endian
// fields at offsets within one record, and lists (a u32 count, then that
// many non-zero u32 record offsets) checked whole against the image before
// any entry is read. Every list entry, and every other block a record
// makes the runner copy, takes its size in 4-byte words from a budget of
// what the file can hold, so records that share blocks cannot multiply
// what the runner allocates.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/base/data_image.h"

class RecordReader {
 public:
  RecordReader(const DataImage& image, uint64_t at) : image_(image), at_(at) {}

  uint32_t U32(uint64_t offset) const {
    uint32_t v = 0;
    DataImage_ReadU32(image_, at_ + offset, &v);
    return v;
  }
  int32_t I32(uint64_t offset) const { return int32_t(U32(offset)); }
  bool Bool(uint64_t offset) const { return U32(offset) != 0; }
  float F32(uint64_t offset) const {
    const uint32_t bits = U32(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  uint64_t at() const { return at_; }

 private:
  DataImage image_;
  uint64_t at_;
};

// A list whose records are record_size bytes; offset 0 is an empty list.
// Null, or the fault.
const char* RecordList_Check(const DataImage& image, uint32_t list, uint64_t record_size,
                             int64_t* budget, uint32_t* count);
// Entry k of a checked list.
RecordReader RecordList_Entry(const DataImage& image, uint32_t list, uint32_t k);
// Takes words from the budget; false when it does not hold them.
bool RecordBudget_Take(int64_t* budget, int64_t words);
