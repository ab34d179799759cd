// The surfaces' entries of the back end: none until the views install them.
#include "runner/render/surface_services.h"

#include "runner/base/hook_tables.h"

namespace {

constexpr SurfaceServices kNoSurfaces = {nullptr, nullptr};

}  // namespace

SurfaceServices g_SurfaceServices = kNoSurfaces;
const HookTable kSurfaceServicesHooks("g_SurfaceServices", g_SurfaceServices, kNoSurfaces,
                                      {"forget_all", "free_all"});
