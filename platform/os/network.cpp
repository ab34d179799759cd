/*
 * Connection checks go through one swappable function pointer: by default it walks the system's
 * interface list, and tests may put their own answer in its place.
 */
#include "platform/os/network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace {

bool AskSystem() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (const ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    // Loopback counts as down even when up, so a machine with only lo reads as disconnected;
    // entries with no address were skipped above.
    const bool up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
    connected = up && (family == AF_INET || family == AF_INET6);
  }
  freeifaddrs(list);
  return connected;
}

bool (*g_probe)() = AskSystem;

}  // namespace

bool PlatNetwork_IsConnected() { return g_probe(); }

void PlatNetwork_SetProbe(bool (*probe)()) { g_probe = probe != nullptr ? probe : AskSystem; }
