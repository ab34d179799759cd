// The installable message box.
#include "runner/base/message_box.h"

#include "runner/base/hook_tables.h"

MessageBoxHook g_MessageBox = nullptr;
const Hook kMessageBoxHook("g_MessageBox", g_MessageBox, nullptr);

int32_t MessageBox_Show(const char* text, const char* caption) {
  // With no box installed, or no text, nothing is shown and 0 is returned, the value callers treat
  // as no box.
  if (g_MessageBox == nullptr || text == nullptr) return 0;
  return g_MessageBox(text, caption);
}

int32_t Support_ShowMessageBox(const char* text) { return MessageBox_Show(text, nullptr); }
