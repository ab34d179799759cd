// The installable message box.
#include "runner/base/message_box.h"

namespace {

MessageBoxHook g_hook = nullptr;

}  // namespace

void MessageBox_SetHook(MessageBoxHook hook) { g_hook = hook; }

void MessageBox_Show(const char* text, const char* caption) {
  if (g_hook != nullptr && text != nullptr) g_hook(text, caption);
}

void Support_ShowMessageBox(const char* text) { MessageBox_Show(text, nullptr); }
