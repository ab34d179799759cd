// The input layer's services and their defaults.
#include "runner/input/input_services.h"

#include "runner/instances/instance.h"

namespace {

bool BoxHolds(CInstance* instance, float x, float y) {
  return x >= float(instance->bbox_left) && x <= float(instance->bbox_right) &&
         y >= float(instance->bbox_top) && y <= float(instance->bbox_bottom);
}

constexpr InputServices kDefaults = {BoxHolds};

}  // namespace

InputServices g_InputServices = kDefaults;

void InputServices_Reset() { g_InputServices = kDefaults; }
