// Helpers of the struct-runtime tests: a fixture that frees every object a
// test made, small builders of values and objects, and the capture of the
// runtime error that an operation raises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runner/base/console.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "tests/support/collected_test.h"

namespace structs_test {

using namespace test_support;

// Everything a test made is unreachable once the globals are cleared.
class StructsTest : public CollectedTest {
 protected:
};

// Defines an own property through the object's put callback.
inline int Define(KKObjectBase* object, const char* name, RValue value, uint32_t flags,
                  bool throw_flag = false) {
  value.flags = flags;
  return object->put_callback(object, name, &value, throw_flag);
}

// The own property as the default get callback sees it (a borrowed view).
inline RValue Own(KKObjectBase* object, const char* name) {
  RValue v;
  JS_Object_Get(object, &v, name);
  return v;
}

}  // namespace structs_test
