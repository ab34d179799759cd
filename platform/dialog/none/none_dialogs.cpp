/*
 * Refuses every dialog and answers any poll at once as cancelled.
 */
#include "platform/dialog/none/none_dialogs.h"

int32_t NoneDialogs::Open(const PlatDialogContent&) { return -1; }

bool NoneDialogs::Poll(int32_t, bool, PlatDialogAnswer* answer) {
  *answer = PlatDialogAnswer{};
  return true;
}
