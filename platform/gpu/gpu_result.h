// Results of graphics device calls. The numbers are the Windows ones, so the
// rendering back end's failure texts and recovery branches work unchanged:
// negative values are failures, zero and positive values successes.
#pragma once

#include <cstdint>

constexpr int32_t GPU_OK = 0;
// Success, but a fullscreen request could not be met; the chain is windowed.
constexpr int32_t GPU_STATUS_OCCLUDED = 0x087A0001;

constexpr int32_t GPU_ERROR_OUT_OF_MEMORY = static_cast<int32_t>(0x8007000E);
constexpr int32_t GPU_ERROR_INVALID_ARG = static_cast<int32_t>(0x80070057);
constexpr int32_t GPU_ERROR_INVALID_CALL = static_cast<int32_t>(0x887A0001);
constexpr int32_t GPU_ERROR_NOT_FOUND = static_cast<int32_t>(0x887A0002);
constexpr int32_t GPU_ERROR_UNSUPPORTED = static_cast<int32_t>(0x887A0004);
constexpr int32_t GPU_ERROR_DEVICE_REMOVED = static_cast<int32_t>(0x887A0005);
constexpr int32_t GPU_ERROR_DEVICE_RESET = static_cast<int32_t>(0x887A0007);
constexpr int32_t GPU_ERROR_NOT_CURRENTLY_AVAILABLE = static_cast<int32_t>(0x887A0022);

inline bool Gpu_Failed(int32_t result) { return result < 0; }
