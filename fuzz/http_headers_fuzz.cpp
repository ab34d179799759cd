// Fuzz target of the response header lines: the input is the raw header
// text a server sends. Every pair the request's map gets must be a line of
// the input split at its first ": ", with no line break in it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/request_context.h"

namespace {


std::string TextOf(const RValue& value) {
  if (RValue_Kind(&value) != KIND_STRING || value.str == nullptr || value.str->text == nullptr) {
    std::abort();
  }
  return value.str->text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
  request->SetResponseHeaders(text.data(), text.size());
  CDS_Map* map = DsMap_Get(request->map_id);
  if (map == nullptr) std::abort();
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const std::string name = TextOf(*key);
    const std::string value = TextOf(map->Find(key)->value);
    const std::string line = name + ": " + value;
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    if (name.find(": ") != std::string::npos) std::abort();
    if (text.find(line) == std::string::npos) std::abort();
  }
  HttpRequests_FreeAll();
  return 0;
}
