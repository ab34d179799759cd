// Fuzz target of the data-structure texts: the first byte chooses the kind
// (stack, queue, list, map, priority queue, grid) and, for all but maps,
// the legacy encoding; the rest, up to its first zero byte, is the text.
// Reading must never crash, read outside the text or allocate beyond what
// the text can fill; what was read, written and read again must write the
// same text (a map only from its second writing on: the unversioned form
// keeps repeated keys that a versioned text gives once).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/foundation/gc.h"
#include "runner/structs/js_services.h"
#include "runner/vm/vm_services.h"

namespace {

DummyConsole g_quiet;

template <typename T>
std::string Written(const T& structure) {
  char* text = nullptr;
  structure.WriteToString(&text);
  std::string s = text != nullptr ? text : "";
  MM_Free(text);
  return s;
}

// An empty structure of the kind (a grid is made with its size).
template <typename T>
std::unique_ptr<T> Empty() {
  return std::make_unique<T>();
}
template <>
std::unique_ptr<CDS_Grid> Empty<CDS_Grid>() {
  return std::make_unique<CDS_Grid>(0, 0);
}

// Read, written, read again and written again: the two writings agree.
template <typename T, typename Read>
void RoundTrip(const char* text, Read&& read, int passes) {
  std::string written;
  {
    auto first = Empty<T>();
    if (!read(first.get(), text)) return;
    written = Written(*first);
  }
  for (int pass = 1; pass < passes; ++pass) {
    auto again = Empty<T>();
    if (!read(again.get(), written.c_str())) std::abort();
    std::string rewritten = Written(*again);
    if (pass == passes - 1 && rewritten != written) std::abort();
    written = rewritten;
  }
}

template <typename T>
void Structure(const char* text, bool legacy) {
  // The written text is in the current encoding: only the first read may
  // be legacy.
  bool first = true;
  RoundTrip<T>(
      text,
      [&](T* s, const char* t) {
        const bool use_legacy = first && legacy;
        first = false;
        return s->ReadFromString(t, use_legacy);
      },
      2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OutputConsole = &g_quiet;
  DebugOutputConsole = &g_quiet;
  GC_SetThreadedFreeing(false);
  JS_InstallServices();
  VM_InstallServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool legacy = (data[0] & 0x80) != 0;
  switch (data[0] % 6) {
    case 0:
      Structure<CDS_Stack>(text.c_str(), legacy);
      break;
    case 1:
      Structure<CDS_Queue>(text.c_str(), legacy);
      break;
    case 2:
      Structure<CDS_List>(text.c_str(), legacy);
      break;
    case 3:
      RoundTrip<CDS_Map>(
          text.c_str(), [](CDS_Map* m, const char* t) { return m->ReadFromString(t); }, 3);
      break;
    case 4:
      Structure<CDS_Priority>(text.c_str(), legacy);
      break;
    default:
      Structure<CDS_Grid>(text.c_str(), legacy);
      break;
  }
  // Arrays the texts made are garbage now.
  GC_CollectCore(4, 0, true);
  return 0;
}
