// The installable message pump.
#include "runner/core/script/message_pump.h"

namespace {

// Null until the window layer installs a pump; setting a new hook replaces the old one outright.
MessagePumpHook g_message_pump = nullptr;

}  // namespace

void ProcessMessages() {
  if (g_message_pump != nullptr) g_message_pump();
}

void ProcessMessages_SetHook(MessagePumpHook hook) { g_message_pump = hook; }
