// The constants table: two parallel arrays grown one row at a time, the
// name lookups, and the checks of game and extension names.
#include "runner/core/script/code_constant.h"

#include <cstring>

#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/base/text_buffer.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"

// Stays null until the asset tables install a lookup; while it is null, FindValue skips the asset
// step.
ConstantAssetLookup g_ConstantAssetLookup = nullptr;
const Hook kConstantAssetLookupHook("g_ConstantAssetLookup", g_ConstantAssetLookup, nullptr);

namespace {

// Row i is g_names[i] with g_values[i]; both arrays always hold exactly g_count rows.
char** g_names = nullptr;
RValue* g_values = nullptr;
int32_t g_count = 0;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only ASCII A to Z is folded; bytes above 127 compare unchanged.
unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
    // Reaching the terminator after all earlier bytes matched means both strings ended together.
    if (*a == 0) return true;
  }
}

void Append(TextBuffer* buffer, const char* text) {
  buffer->Append(text, int32_t(std::strlen(text)));
}

}  // namespace

void Code_Constant_Add(const char* name, const RValue* value) {
  MemoryManager::PushTag("Files/Code/Code_Constant");
  // Both arrays are reallocated to count + 1 rows on every add, so n adds cost n reallocations of
  // each array.
  const uint64_t rows = uint64_t(g_count) + 1;
  g_names = static_cast<char**>(MM_ReAlloc(g_names, rows * sizeof(char*)));
  g_values = static_cast<RValue*>(MM_ReAlloc(g_values, rows * sizeof(RValue)));
  MemoryManager::PopTag();
  const int32_t row = g_count++;
  g_names[row] = String_Duplicate(name);
  // The new row is given a defined value before the copy into it.
  RValue_SetUndefined(&g_values[row]);
  GCOwnerScope owner(nullptr);
  RValue_CopyConstruct(&g_values[row], value);
}

void Code_Constant_AddReal(const char* name, double value) {
  RValue v;
  RValue_SetReal(&v, value);
  Code_Constant_Add(name, &v);
}

bool Code_Constant_IsValidName(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // A null text and an empty text both fail at the first byte.
  if (p == nullptr || (!IsLetter(*p) && *p != '_')) return false;
  for (++p; *p != 0; ++p) {
    if (!IsLetter(*p) && !(*p >= '0' && *p <= '9') && *p != '_') return false;
  }
  return true;
}

char* Code_Constant_Trim(const char* text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  while (*begin != 0 && *begin <= 32) ++begin;
  const unsigned char* end = begin + std::strlen(reinterpret_cast<const char*>(begin));
  while (end > begin && end[-1] <= 32) --end;
  const size_t length = size_t(end - begin);
  char* copy = static_cast<char*>(MM_Alloc(length + 1));
  std::memcpy(copy, begin, length);
  return copy;
}

bool Code_Constant_Define(const char* text) {
  char* name = Code_Constant_Trim(text);
  const bool valid = Code_Constant_IsValidName(name);
  if (valid) {
    Code_Constant_AddReal(name, 0.0);
  } else {
    // The trimmed name is reported, and the trimmed copy is freed on both paths.
    Code_Constant_ReportInvalidName(name);
  }
  MM_Free(name);
  return valid;
}

void Code_Constant_ReportInvalidName(const char* name) {
  TextBuffer message;
  Append(&message, "Constant name ");
  Append(&message, name != nullptr ? name : "");
  Append(&message, "  is not valid.");
  Support_ShowMessageBox(message.Data());
}

bool Code_Constant_FindValue(const char* name, RValue* out) {
  // The output is released and set to -1 first, so a miss leaves -1.
  RValue_Free(out);
  RValue_SetReal(out, -1.0);
  // An asset of the name wins over any constant of the same name.
  const int32_t asset = g_ConstantAssetLookup != nullptr ? g_ConstantAssetLookup(name) : -1;
  if (asset >= 0) {
    RValue_SetReal(out, double(asset));
    return true;
  }
  // The search runs from the last row, so a name registered twice answers with its latest value.
  for (int32_t row = g_count - 1; row >= 0; --row) {
    if (std::strcmp(g_names[row], name) == 0) {
      RValue_Free(out);
      RValue_CopyConstruct(out, &g_values[row]);
      return true;
    }
  }
  return false;
}

const RValue* Code_Constant_FindNoCase(const char* name) {
  for (int32_t row = g_count - 1; row >= 0; --row) {
    if (EqualNoCase(g_names[row], name)) return &g_values[row];
  }
  return nullptr;
}

int32_t Code_Constant_Count() { return g_count; }

const char* Code_Constant_Name(int32_t row) {
  return row >= 0 && row < g_count ? g_names[row] : nullptr;
}

const RValue* Code_Constant_Value(int32_t row) {
  return row >= 0 && row < g_count ? &g_values[row] : nullptr;
}

void Code_Constant_Free() {
  // Returns at once when nothing was ever added, with the count already 0.
  if (g_names == nullptr) return;
  for (int32_t row = 0; row < g_count; ++row) {
    MM_Free(g_names[row]);
    RValue_Free(&g_values[row]);
  }
  MM_Free(g_names);
  MM_Free(g_values);
  g_names = nullptr;
  g_values = nullptr;
  g_count = 0;
}
