// Event types: the first half of an event (type, number).
#pragma once

#include <cstdint>

constexpr int32_t EVENT_CREATE = 0;
constexpr int32_t EVENT_DESTROY = 1;
constexpr int32_t EVENT_ALARM = 2;
constexpr int32_t EVENT_STEP = 3;
constexpr int32_t EVENT_COLLISION = 4;
constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t EVENT_DRAW = 8;
constexpr int32_t EVENT_CLEANUP = 12;
constexpr int32_t EVENT_PRE_CREATE = 14;
constexpr int32_t EVENT_TYPE_COUNT = 15;
