// Facts about the machine the game runs on, for the platform's builtin
// variables.
#pragma once

#include <cstdint>
#include <string>

// The directory for temporary files as the environment names it ("temp",
// else "tmp", else the system's own TMPDIR), else the C library's P_tmpdir. No separator is
// added.
std::string PlatSystem_TempDirectory();
// The home folder of the user the process runs as, from the user's
// password entry; empty when there is none or it is not an absolute path.
std::string PlatSystem_UserHomeFolder();
// The kernel release as major << 16 | minor ("6.1.0-13" gives 0x60001);
// -1 when it cannot be read.
int32_t PlatSystem_OSVersion();
// The same from a release text as uname gives it.
int32_t PlatSystem_OSVersionOf(const char* release);
// The machine id a file holds (its first line, white space trimmed, at most
// 1024 bytes read); empty when the file cannot be read or holds none.
std::string PlatSystem_ReadMachineId(const char* path);
// What Platform_GetDeviceId gives on a machine without an id.
constexpr const char* PLATFORM_NO_DEVICE_ID = "NOT SUPPORTED";
// The machine's identifier: the system's machine id, else the D-Bus copy of
// it, else PLATFORM_NO_DEVICE_ID. Containers made from one image may share
// it.
std::string Platform_GetDeviceId();
