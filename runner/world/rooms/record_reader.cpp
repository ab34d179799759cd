// Lists of the room and layer records and the budget of what they copy.
#include "runner/world/rooms/record_reader.h"

bool RecordBudget_Take(int64_t* budget, int64_t words) {
  // A negative request is refused, so the budget can only shrink.
  if (words < 0 || words > *budget) return false;
  *budget -= words;
  return true;
}

const char* RecordList_Check(const DataImage& image, uint32_t list, uint64_t record_size,
                             int64_t* budget, uint32_t* count) {
  *count = 0;
  if (list == 0) return nullptr;
  // The whole offset table is bounds-checked before any entry is read. The size count * 4 is
  // formed in 64 bits.
  if (!DataImage_ReadU32(image, list, count) ||
      !DataImage_Contains(image, uint64_t(list) + 4, uint64_t(*count) * 4)) {
    return "list outside the data file";
  }
  // Each entry costs one word of the budget. The words stay spent even if a later entry fails.
  if (!RecordBudget_Take(budget, *count)) return "more list entries than the data file holds";
  for (uint32_t k = 0; k < *count; ++k) {
    uint32_t record = 0;
    DataImage_ReadU32(image, uint64_t(list) + 4 + uint64_t(k) * 4, &record);
    // Offset 0 marks an empty list, so it is refused as an entry.
    if (record == 0) return "list entry offset 0";
    if (!DataImage_Contains(image, record, record_size)) return "record outside the data file";
  }
  return nullptr;
}

RecordReader RecordList_Entry(const DataImage& image, uint32_t list, uint32_t k) {
  uint32_t record = 0;
  // Entry k's offset sits at list + 4 + 4k; for example, k = 2 reads at list + 12.
  DataImage_ReadU32(image, uint64_t(list) + 4 + uint64_t(k) * 4, &record);
  return RecordReader(image, record);
}
