/*
 * Reads machine facts from the environment, the password database, uname and the machine-id files;
 * each function stands alone and answers empty, -1 or a fixed text when its source fails.
 */
#include "platform/os/system_info.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::string PlatSystem_TempDirectory() {
  for (const char* name : {"temp", "tmp", "TMPDIR"}) {
    const char* dir = std::getenv(name);
    if (dir != nullptr && dir[0] != '\0') return dir;
  }
  return P_tmpdir;
}

std::string PlatSystem_UserHomeFolder() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may answer -1 when it knows no limit, so 1024 bytes is then the starting size.
  std::vector<char> scratch(suggested > 0 ? size_t(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  // A directory service may need more room than the system suggests.
  while (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == ERANGE &&
         scratch.size() < (size_t(1) << 20)) {
    // Doubling from 1024 reaches the 1 MiB cap after ten tries; an error other than ERANGE, or
    // ERANGE at the cap, leaves found null.
    scratch.resize(scratch.size() * 2);
  }
  if (found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] != '/') return {};
  return entry.pw_dir;
}

int32_t PlatSystem_OSVersion() {
  utsname name{};
  if (uname(&name) != 0) return -1;
  return PlatSystem_OSVersionOf(name.release);
}

int32_t PlatSystem_OSVersionOf(const char* release) {
  int major = 0;
  int minor = 0;
  if (release == nullptr || std::sscanf(release, "%d.%d", &major, &minor) != 2) return -1;
  // The limits keep major << 16 inside int32 and minor in its 16 bits: "5.15.0" gives 5 << 16 | 15
  // = 0x5000F.
  if (major < 0 || major > 0x7FFF || minor < 0 || minor > 0xFFFF) return -1;
  return (major << 16) | minor;
}

std::string PlatSystem_ReadMachineId(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return {};
  char bytes[1025];
  const size_t count = std::fread(bytes, 1, sizeof bytes - 1, file);
  std::fclose(file);
  // fread stores at most 1024 bytes, so the terminator always fits; a NUL byte in the file ends
  // the id early through strcspn.
  bytes[count] = '\0';
  std::string id(bytes, std::strcspn(bytes, "\r\n"));
  const size_t first = id.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return id.substr(first, id.find_last_not_of(" \t") - first + 1);
}

std::string Platform_GetDeviceId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = PlatSystem_ReadMachineId(path);
    if (!id.empty()) return id;
  }
  return PLATFORM_NO_DEVICE_ID;
}
