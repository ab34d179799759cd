// Local push notifications: this platform schedules none, so the list
// shutdown frees is always empty.
#pragma once

void Push_FreeAll();
