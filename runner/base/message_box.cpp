// The installable message box.
#include "runner/base/message_box.h"

namespace {

MessageBoxHook g_hook = nullptr;

}  // namespace

void MessageBox_SetHook(MessageBoxHook hook) { g_hook = hook; }

int32_t MessageBox_Show(const char* text, const char* caption) {
  if (g_hook == nullptr || text == nullptr) return 0;
  return g_hook(text, caption);
}

int32_t Support_ShowMessageBox(const char* text) { return MessageBox_Show(text, nullptr); }
