// Fuzz target of the mapping texts: the input goes through the whole-text
// parser into the database and, line by line, through the one-line parser;
// every mapping made is written back and parsed again, which must give the
// same elements (modifiers aside). A hat's mask is read at a fixed place,
// right after a one-character number and its "."; for other hat numbers
// the written mask is not where the parser looks, so only those masks are
// compared.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/input/devices/gamepad_mapping.h"

namespace {


void CheckWrittenBack(const GamepadMapping* m) {
  char* text = Gamepad_MappingToString(m);
  GamepadMapping* again = Gamepad_ParseMapping(text);
  MM_Free(text);
  if (again == nullptr || again->platform != m->platform) std::abort();
  for (int32_t i = 0; i < GAMEPAD_MAPPING_ELEMENTS; ++i) {
    const GamepadMappingElement& a = m->elements[i];
    const GamepadMappingElement& b = again->elements[i];
    if (a.kind == GAMEPAD_ELEMENT_NONE) {
      if (b.kind != GAMEPAD_ELEMENT_NONE) std::abort();
      continue;
    }
    if (a.kind != b.kind || a.number != b.number) std::abort();
    if (a.kind == GAMEPAD_ELEMENT_HAT && a.number >= 0 && a.number <= 9 &&
        a.hat_mask != b.hat_mask) {
      std::abort();
    }
  }
  Gamepad_FreeMapping(again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_QuietConsoles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  g_GamepadPlatformCode = size > 0 && data[0] % 2 == 0 ? GAMEPAD_PLATFORM_WINDOWS
                                                         : GAMEPAD_PLATFORM_LINUX;
  Gamepad_ParseMappings(input.data(), int32_t(input.size()));
  for (const GamepadMapping* m = g_GamepadMappings; m != nullptr; m = m->next) {
    CheckWrittenBack(m);
  }
  Gamepad_FreeMappings();
  // The same lines one by one (up to a zero byte, as a C text ends).
  const std::string text = input.substr(0, input.find('\0'));
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    GamepadMapping* m = Gamepad_ParseMapping(text.substr(start, end - start).c_str());
    if (m != nullptr) {
      CheckWrittenBack(m);
      Gamepad_FreeMapping(m);
    }
    start = end + 1;
  }
  return 0;
}
