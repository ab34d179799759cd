// Readable names of events and key codes for error reports. Each function
// answers from its own static buffer, valid until its next call.
#pragma once

#include <cstdint>

const char* Event_GetName(int32_t type, int32_t number);
const char* Event_GetKeyName(int32_t key);
const char* Event_GetMouseName(int32_t number);
const char* Event_GetOtherName(int32_t number);
const char* Event_GetAsyncName(int32_t number);
