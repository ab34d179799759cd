// The input layer's services and their defaults.
#include "runner/input/devices/input_services.h"

#include "runner/base/hook_tables.h"
#include "runner/world/instances/instance.h"

namespace {

// The default hit test defers to the instance's own CollisionPoint.
bool ShapeHolds(CInstance* instance, float x, float y) {
  return instance->CollisionPoint(x, y, true);
}

// The text defaults draw nothing and measure every text as 0 wide.
void NoText(float, float, const char*) {}
int32_t NoWidth(const char*) { return 0; }

constexpr InputServices kDefaults = {ShapeHolds, NoText, NoWidth};

}  // namespace

InputServices g_InputServices = kDefaults;
const HookTable kInputServicesHooks("g_InputServices", g_InputServices, kDefaults,
                                    {"collision_point", "draw_text", "text_width"},
                                    "collision_point",
                                    "the hit test's default is the world's own answer; tests "
                                    "replace it");

// Puts back every default, dropping any table a test or a higher layer installed.
void InputServices_Reset() { g_InputServices = kDefaults; }
