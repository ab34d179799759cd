/*
 * Frees nothing, because no local notifications are ever scheduled on this platform.
 */
#include "runner/services/push_notifications.h"

void Push_FreeAll() {}
