/*
 * Reads /proc/self/exe on the first call and keeps the result for the life of the process.
 */
#include "platform/os/executable_path.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string g_executable_path;
bool g_executable_path_known = false;

}  // namespace

const char* GetExecutablePath() {
  // A failed read stores the empty text as well, so the link is never read again.
  if (!g_executable_path_known) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    g_executable_path = error ? std::string() : path.string();
    g_executable_path_known = true;
  }
  return g_executable_path.c_str();
}
