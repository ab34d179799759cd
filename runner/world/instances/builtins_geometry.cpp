// The point and rectangle geometry builtins: every argument is read as a
// single-precision number.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/geometry.h"

namespace {

// Reads the first N arguments into v; the caller must supply at least N. Each builtin's N equals
// its registered argument count.
template <int N>
struct Floats {
  // A number is read in place, as Arg_GetFloat reads it; other kinds go
  // through it.
  explicit Floats(const RValue* args) {
    for (int k = 0; k < N; ++k) {
      // Number arguments take the fast path: the stored double is narrowed straight to float.
      // Other kinds go through Arg_GetFloat with the same index.
      v[k] = RValue_Kind(&args[k]) == KIND_NUMBER ? float(args[k].real) : Arg_GetFloat(args, k);
    }
  }
  float v[N];
};

// The six values pass to the geometry call in argument order. The builtin adds no checks of its
// own and stores the answer as a real.
void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Floats<6> a(args);
  RValue_SetReal(&result, Geometry_PointInRectangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5]));
}

// Eight values in argument order, with no checks of its own.
void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Floats<8> a(args);
  RValue_SetReal(&result, Geometry_PointInTriangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5],
                                                   a.v[6], a.v[7]));
}

// Five values in argument order.
void F_PointInCircle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Floats<5> a(args);
  RValue_SetReal(&result, Geometry_PointInCircle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4]));
}

// Eight values in argument order; the answer is stored as a real.
void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Floats<8> a(args);
  RValue_SetReal(&result, Geometry_RectangleInRectangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4],
                                                        a.v[5], a.v[6], a.v[7]));
}

// Ten values, the largest Floats used here, in argument order.
void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Floats<10> a(args);
  RValue_SetReal(&result, Geometry_RectangleInTriangle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4],
                                                       a.v[5], a.v[6], a.v[7], a.v[8], a.v[9]));
}

// Seven values in argument order.
void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const Floats<7> a(args);
  RValue_SetReal(&result, Geometry_RectangleInCircle(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4],
                                                     a.v[5], a.v[6]));
}

}  // namespace

// Each count here must equal the N of the Floats its function builds. A smaller count would let
// Floats read past the supplied arguments.
void Function_Geometry_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"point_in_rectangle", F_PointInRectangle, 6},
      {"point_in_triangle", F_PointInTriangle, 8},
      {"point_in_circle", F_PointInCircle, 5},
      {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
      {"rectangle_in_triangle", F_RectangleInTriangle, 10},
      {"rectangle_in_circle", F_RectangleInCircle, 7},
  };
  BuiltinRows_Register(kRows);
}
