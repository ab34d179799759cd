// The header text of a request, and the response's header lines into the
// request's own map.
#include "runner/io/http_headers.h"

#include <charconv>
#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/request_context.h"

namespace {

// True when the text before its first zero byte holds a CR or LF.
bool BreaksLine(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

char* Http_BuildHeaderText(int32_t map_id, int32_t* body_length) {
  // The lock is held for the whole walk, so the map cannot change between FindFirst, FindNext and
  // Find.
  DsLock lock;
  CDS_Map* map = DsMap_Get(map_id);
  // An id that names no map gives the empty text, not null, so the request still goes ahead, just
  // without extra lines.
  if (map == nullptr) return String_Duplicate("");
  std::string text;
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const CDS_MapPair* pair = map->Find(key);
    const std::string name = Arg_GetString(key, 0);
    const std::string value = Arg_GetString(&pair->value, 0);
    if (name.empty() || name.find(':') != std::string::npos || BreaksLine(name.c_str()) ||
        BreaksLine(value.c_str())) {
      return nullptr;
    }
    text += name;
    text += ": ";
    // Only a string key spelled exactly "Content-Length" is rewritten. With a 100-byte body, "40"
    // gives 40, "500" leaves 100 and "-3" gives 0. An unparsable value leaves v at 0, so the body
    // length becomes 0.
    if (RValue_Kind(key) == KIND_STRING && name == "Content-Length") {
      int64_t v = 0;
      std::from_chars(value.data(), value.data() + value.size(), v);
      if (v < 0) v = 0;
      if (v < *body_length) *body_length = int32_t(v);
      text += std::to_string(*body_length);
    } else {
      text += value;
    }
    text += "\r\n";
  }
  return String_Duplicate(text.c_str());
}

void HTTP_REQ_CONTEXT::SetResponseHeaders(const char* text, size_t length) {
  DsLock lock;
  CDS_Map* map = DsMap_Get(map_id);
  if (map == nullptr) return;
  const char* end = text + length;
  for (const char* line = text; line < end;) {
    const char* stop = line;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    const std::string row(line, stop);
    // Only one break character is skipped, so a CR LF pair yields an empty row, which has no ": "
    // and is skipped.
    line = stop + 1;
    const size_t colon = row.find(": ");
    // Zero bytes would cut the strings short; such a line is not a header.
    if (colon == std::string::npos || row.find('\0') != std::string::npos) continue;
    // The name ends at the first ": ", so "A: b: c" stores "b: c" under "A".
    map->AddCString(row.substr(0, colon).c_str(), 0, row.c_str() + colon + 2);
  }
}
