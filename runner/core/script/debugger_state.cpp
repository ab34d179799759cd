// The debugger connection state, the messages queued for the link and the
// overlay flags.
#include "runner/core/script/debugger_state.h"

#include "runner/base/hook_tables.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

DebuggerState g_DebuggerState;
// Every hook starts null. The HookTable is given g_DebugBreakHooks, its all-null defaults and the
// names of its four fields.
constexpr DebugBreakHooks kDebugBreakHooksDefaults = {};
DebugBreakHooks g_DebugBreakHooks = kDebugBreakHooksDefaults;
const HookTable kDebugBreakHooksHooks("g_DebugBreakHooks", g_DebugBreakHooks,
                                      kDebugBreakHooksDefaults,
                                      {"enter", "leave", "service", "code_freed"},
                                      "enter leave service code_freed",
                                      "filled only while a debugger is connected");
uint32_t DebugOverlayFlags = 0;

namespace {
std::vector<DebugMessage> g_DebugMessages;
bool g_messages_overflowed = false;
}  // namespace

void Debug_AddMessage(int32_t type, const char* format, ...) {
  // A null format adds nothing and leaves the overflow flag as it was.
  if (format == nullptr) return;
  // Once the log is full, new messages are dropped and the flag is set, while earlier ones are
  // kept. Only Debug_ClearMessages resets this.
  if (int32_t(g_DebugMessages.size()) >= DEBUG_MESSAGE_LIMIT) {
    g_messages_overflowed = true;
    return;
  }
  DebugMessage& message = g_DebugMessages.emplace_back();
  message.type = type;
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text to 511 bytes plus the terminator.
  std::vsnprintf(message.text, sizeof message.text, format, args);
  va_end(args);
}

int32_t Debug_MessageCount() { return int32_t(g_DebugMessages.size()); }

bool Debug_MessagesOverflowed() { return g_messages_overflowed; }

const DebugMessage* Debug_GetMessage(int32_t index) {
  if (index < 0 || index >= int32_t(g_DebugMessages.size())) return nullptr;
  return &g_DebugMessages[size_t(index)];
}

void Debug_ClearMessages() {
  g_DebugMessages.clear();
  // Releases the vector's storage, not only its elements.
  g_DebugMessages.shrink_to_fit();
  g_messages_overflowed = false;
}
