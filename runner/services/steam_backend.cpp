#include "runner/services/steam_backend.h"

#include <cerrno>

namespace {

// The library is never loaded here (least of all by a bare name through
// the search path), so nothing past Load is ever asked of this back end.
class AbsentSteam final : public SteamBackend {
 public:
  bool Load(int32_t* error) override {
    *error = ENOENT;
    return false;
  }
  bool FindExport(const char*, int32_t* error) override {
    *error = ENOENT;
    return false;
  }
  void Free() override {}
  bool InitSafe() override { return false; }
  bool HasClient() override { return false; }
  int32_t GetHSteamUser() override { return 0; }
  int32_t GetHSteamPipe() override { return 0; }
  void* GetInterface(SteamInterfaceField, int32_t, int32_t, const char*) override {
    return nullptr;
  }
  void SetWarningMessageHook(void (*)(int32_t, const char*)) override {}
  void RunCallbacks() override {}
  void RegisterCallback(CCallbackBase*, int32_t) override {}
  void UnregisterCallback(CCallbackBase*) override {}
  void RegisterCallResult(CCallbackBase*, SteamAPICall_t) override {}
  void UnregisterCallResult(CCallbackBase*, SteamAPICall_t) override {}
  void ShutdownApi() override {}
};

AbsentSteam g_absent;
SteamBackend* g_backend = &g_absent;

}  // namespace

SteamBackend::~SteamBackend() = default;

SteamBackend* Steam_Backend() { return g_backend; }

void Steam_SetBackend(SteamBackend* backend) {
  g_backend = backend != nullptr ? backend : &g_absent;
}
