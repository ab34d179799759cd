// Names of assets made at run time.
#include "runner/base/named_asset_table.h"

#include <cstdio>

char* AssetTable_NewName(const char* kind, int32_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "__new%s%d", kind, index);
  const size_t size = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(MM_Alloc(size));
  std::memcpy(copy, name, size);
  return copy;
}
