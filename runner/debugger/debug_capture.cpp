// Console text kept for the debugger, within one 32 KiB block.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/debugger/debug_link.h"

namespace {

// The longest captured text; the block keeps one more byte spare beyond the
// terminating zero.
constexpr uint32_t kCaptureLimit = DEBUG_OUTPUT_CAPACITY - 2;

}  // namespace

void Debug_CaptureOutput(const char* text) {
  DebugLinkState& link = g_DebugLink;
  if (link.output == nullptr) {
    link.output = static_cast<char*>(MM_Alloc(DEBUG_OUTPUT_CAPACITY));
    link.outputCapacity = DEBUG_OUTPUT_CAPACITY;
  }
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  if (length > kCaptureLimit - link.outputLength) return;
  std::memcpy(link.output + link.outputLength, text, length);
  link.outputLength += uint32_t(length);
  link.output[link.outputLength] = '\0';
}
