// The back end's overlay entries and their defaults.
#include "runner/render/overlay_services.h"

namespace {

void Nothing() {}

}  // namespace

OverlayServices g_OverlayServices = {Nothing, Nothing, Nothing, Nothing};
