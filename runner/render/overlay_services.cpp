// The back end's overlay entries and their defaults.
#include "runner/render/overlay_services.h"

#include "runner/base/hook_tables.h"

namespace {

// Does nothing; it is the entry every overlay service has until one is installed.
void Nothing() {}

}  // namespace

// All four entries start as the function that does nothing, so each can be called before the
// overlay installs its own.
constexpr OverlayServices kOverlayServicesDefaults = {Nothing, Nothing, Nothing, Nothing};
OverlayServices g_OverlayServices = kOverlayServicesDefaults;
// The four names follow the order of the struct's fields.
const HookTable kOverlayServicesHooks("g_OverlayServices", g_OverlayServices,
                                      kOverlayServicesDefaults,
                                      {"init", "scene_begin", "scene_end", "release"});
