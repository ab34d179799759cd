// The input layer's services and their defaults.
#include "runner/input/input_services.h"

#include "runner/instances/instance.h"

namespace {

bool ShapeHolds(CInstance* instance, float x, float y) {
  return instance->CollisionPoint(x, y, true);
}

constexpr InputServices kDefaults = {ShapeHolds};

}  // namespace

InputServices g_InputServices = kDefaults;

void InputServices_Reset() { g_InputServices = kDefaults; }
