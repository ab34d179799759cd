// The installable message pump.
#include "runner/base/message_pump.h"

#include "runner/base/hook_tables.h"

MessagePumpHook g_MessagePump = nullptr;
const Hook kMessagePumpHook("g_MessagePump", g_MessagePump, nullptr);

void ProcessMessages() {
  // Before a pump is installed, a pass does nothing instead of calling null.
  if (g_MessagePump != nullptr) g_MessagePump();
}
