#include "platform/os/url_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace {

int SpawnOpener(const char* url, std::string* reason) {
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(url), nullptr};
  pid_t child = 0;
  const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  if (error != 0) {
    *reason = std::string("xdg-open could not be started: ") + std::strerror(error);
    return 1;
  }
  // The opener hands the URL on and ends; reaped aside so the game never
  // waits on the browser.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return 0;
}

int (*g_launcher)(const char*, std::string*) = SpawnOpener;

}  // namespace

int PlatUrl_Launch(const char* url, std::string* reason) { return g_launcher(url, reason); }

void PlatUrl_SetLauncher(int (*launcher)(const char* url, std::string* reason)) {
  g_launcher = launcher != nullptr ? launcher : SpawnOpener;
}
