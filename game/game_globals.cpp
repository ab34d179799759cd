// The game's script-file initialisers, its globals and its struct
// constructors: board cells, menu buttons, times and best times.
#include <cmath>

#include "game/assets/asset_ids.h"
#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/method.h"

using namespace vsl;

namespace {

// Stores a method value for the function in the global slot id. Bound methods carry the global
// object as their self. Unbound ones, used for the constructors, carry none.
void BindGlobal(int32_t id, CompiledScriptFunction function, bool bound) {
  ValueGuard method;
  RValue_SetMethod(&method.value, function, bound ? JS_AsSelf(Global()) : nullptr);
  Write(Global(), id, method.value);
}

// Calls sprite_get_width or sprite_get_height on the cell sprite and returns the size as a real.
// All the cell and button geometry in this file is sized from this one sprite.
double SpriteSize(GameFunction which, CInstance* self, CInstance* other) {
  ValueGuard size;
  RValue sprite = Real(kSprite_cell);
  Call(which, self, other, size.value, {&sprite});
  return RValue_ToReal(&size.value);
}

// A struct literal: the body's method kept in the enclosing function's
// static struct, then `new` over it with the member values.
void NewLiteral(CInstance* self, CInstance* other, int32_t enclosing_row, int32_t slot_id,
                CompiledScriptFunction body, std::initializer_list<const RValue*> values,
                RValue* out) {
  // The method is first kept in the enclosing row's static struct under slot_id. It is then passed
  // as the first argument to NewVSLObject, with the member values after it. args holds the method
  // plus at most seven values: Summits passes seven and init_grid_cell passes six.
  ValueGuard method;
  RValue_SetMethod(&method.value, body, nullptr);
  Write(StaticOf(enclosing_row), slot_id, method.value);
  RValue* args[8] = {&method.value};
  int32_t n = 1;
  for (const RValue* v : values) args[n++] = const_cast<RValue*>(v);
  Call(kFn_NewVSLObject, self, other, *out, n, args);
}

// `new` with a named constructor: its script id, then the arguments.
void NewNamed(CInstance* self, CInstance* other, GameFunction constructor,
              std::initializer_list<double> values, RValue* out) {
  // The first argument is the constructor's script id, taken from its function record, and the
  // numbers follow it. numbers and args hold four entries, and init_time is given three values.
  RValue numbers[4] = {Real(g_function_records[constructor].index)};
  RValue* args[4] = {&numbers[0]};
  int32_t n = 1;
  for (double v : values) {
    numbers[n] = Real(v);
    args[n] = &numbers[n];
    ++n;
  }
  Call(kFn_NewVSLObject, self, other, *out, n, args);
}

// The hexagon's corners around (x, y), in the summits' member order:
// x_left, x_right, x_center_left, x_center_right, y_top, y_center, y_bottom.
void Corners(CInstance* self, CInstance* other, const RValue& x, const RValue& y,
             ValueGuard (&out)[7]) {
  // Worked example: a 50-wide, 44-tall cell at (100, 200) gives half_w 25 and half_h 22. That
  // yields x_left 100-25-1=74, x_right 125, x_center_left 87, x_center_right 112, y_top 178,
  // y_center 199 and y_bottom 200+22-1=221.
  RValue width = Real(SpriteSize(kFn_sprite_get_width, self, other));
  RValue height = Real(SpriteSize(kFn_sprite_get_height, self, other));
  ValueGuard half_w, half_h, t;
  RValue_Div_VR(&half_w.value, &width, 2.0);
  RValue_Div_VR(&half_h.value, &height, 2.0);
  RValue_Sub_VV(&t.value, &x, &half_w.value);
  RValue_Sub_VI(&out[0].value, &t.value, 1);
  RValue_Add_VV(&out[1].value, &x, &half_w.value);
  RValue_Sub_VI(&out[2].value, &x, 13);
  RValue_Add_VI(&out[3].value, &x, 12);
  RValue_Sub_VV(&out[4].value, &y, &half_h.value);
  RValue_Sub_VI(&out[5].value, &y, 1);
  // t is freed before it is reused, so the x - half_w value is released before y + half_h is
  // written into it.
  RValue_Free(&t.value);
  RValue_Add_VV(&t.value, &y, &half_h.value);
  RValue_Sub_VI(&out[6].value, &t.value, 1);
}

// Computes the seven corners around (x, y) and builds them into a literal struct through the given
// body. The struct is stored as the instance's summits member.
void Summits(CInstance* self, CInstance* other, int32_t row, int32_t slot_id,
             CompiledScriptFunction body, const RValue& x, const RValue& y) {
  ValueGuard c[7];
  Corners(self, other, x, y, c);
  ValueGuard summits;
  NewLiteral(self, other, row, slot_id, body,
             {&c[0].value, &c[1].value, &c[2].value, &c[3].value, &c[4].value, &c[5].value,
              &c[6].value},
             &summits.value);
  Write(Obj(self), kVar_summits, summits.value);
}

void AssignArguments(CInstance* self, int32_t argc, RValue** args,
                     std::initializer_list<int32_t> ids) {
  // Argument i goes to ids[i], in the order given, so each caller's id list must match the
  // argument order of its literal.
  int32_t i = 0;
  for (int32_t id : ids) Write(Obj(self), id, Arg(argc, args, i++));
}

}  // namespace

// These six scripts become methods bound to the global object, so they run with the global object
// as their self wherever they are called from.
GAME_ROW(vsl_GlobalScript_Functions) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_GlobalScript_Functions], self);
  BindGlobal(kVar_save_highscore, vsl_Script_save_highscore, true);
  BindGlobal(kVar_load_highscore, vsl_Script_load_highscore, true);
  BindGlobal(kVar_check_victory, vsl_Script_check_victory, true);
  BindGlobal(kVar_mine_map, vsl_Script_mine_map, true);
  BindGlobal(kVar_check_empty_neighbors, vsl_Script_check_empty_neighbors, true);
  BindGlobal(kVar_check_highscore, vsl_Script_check_highscore, true);
  return result;
}

// The constructors are bound with no self, so `new` runs them with the struct being built as their
// self.
GAME_ROW(vsl_GlobalScript_Constructors) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_GlobalScript_Constructors], self);
  BindGlobal(kVar_init_menu_button, vsl_Script_init_menu_button, false);
  BindGlobal(kVar_init_grid_cell, vsl_Script_init_grid_cell, false);
  BindGlobal(kVar_init_time, vsl_Script_init_time, false);
  BindGlobal(kVar_init_highscore, vsl_Script_init_highscore, false);
  return result;
}

GAME_ROW(vsl_GlobalScript_Macros_and_Globals) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_GlobalScript_Macros_and_Globals], self);
  ValueGuard value;
  // The high-score struct is built first. Its constructor in turn builds three time structs
  // through init_time's function record.
  NewNamed(self, other, kFn_script_init_highscore, {}, &value.value);
  Write(Global(), kVar_highscore, value.value);
  scope.SetLine(1);
  // The arguments are hours, minutes and seconds in init_time's order, so the time starts at
  // 0:0:0.
  NewNamed(self, other, kFn_script_init_time, {0, 0, 0}, &value.value);
  Write(Global(), kVar_time, value.value);
  scope.SetLine(2);
  Write(Global(), kVar_mute, Real(0));
  return result;
}

GAME_ROW(vsl_GlobalScript_Debug_Functions) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_GlobalScript_Debug_Functions], self);
  BindGlobal(kVar_key_combo, vsl_Script_key_combo, true);
  BindGlobal(kVar_draw_debug, vsl_Script_draw_debug, true);
  BindGlobal(kVar_debug_commands, vsl_Script_debug_commands, true);
  return result;
}

// Body of the neighbour literal. Its six slots receive the six undefined values init_grid_cell
// passes.
GAME_ROW(vsl_Script_struct1_init_grid_cell) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_struct1_init_grid_cell], self);
  ConstructorScope constructor(self, kRow_struct1_init_grid_cell);
  AssignArguments(self, argc, args,
                  {kVar_upper_left, kVar_upper_right, kVar_upper_center, kVar_bottom_left,
                   kVar_bottom_right, kVar_bottom_center});
  return result;
}

// Body of the cell's summits literal. It receives the seven corners in Corners' order.
GAME_ROW(vsl_Script_struct2_init_grid_cell) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_struct2_init_grid_cell], self);
  ConstructorScope constructor(self, kRow_struct2_init_grid_cell);
  AssignArguments(self, argc, args,
                  {kVar_x_left, kVar_x_right, kVar_x_center_left, kVar_x_center_right, kVar_y_top,
                   kVar_y_center, kVar_y_bottom});
  return result;
}

// Same seven corner members as the cell's summits literal, used for a menu button's summits.
GAME_ROW(vsl_Script_struct0_init_menu_button) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_struct0_init_menu_button], self);
  ConstructorScope constructor(self, kRow_struct0_init_menu_button);
  AssignArguments(self, argc, args,
                  {kVar_x_left, kVar_x_right, kVar_x_center_left, kVar_x_center_right, kVar_y_top,
                   kVar_y_center, kVar_y_bottom});
  return result;
}

GAME_ROW(vsl_Script_init_grid_cell) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_init_grid_cell], self);
  ConstructorScope constructor(self, kRow_init_grid_cell);
  const RValue& grid_x = Arg(argc, args, 0);
  const RValue& grid_y = Arg(argc, args, 1);
  Write(Obj(self), kVar_grid_x, grid_x);
  Write(Obj(self), kVar_grid_y, grid_y);
  scope.SetLine(1);
  // x = 50 + grid_x * (2 * W / 3)
  RValue width = Real(SpriteSize(kFn_sprite_get_width, self, other));
  ValueGuard t1, t2, t3, x;
  // Worked example: with W = 60 and grid_x = 3, 2*60 = 120, 120/3 = 40, 3*40 = 120, and x = 50+120
  // = 170.
  RValue_Mul_IV(&t1.value, 2, &width);
  RValue_Div_VR(&t2.value, &t1.value, 3.0);
  RValue_Mul_VV(&t3.value, &grid_x, &t2.value);
  RValue_Add_IV(&x.value, 50, &t3.value);
  WriteBuiltin(self, kNamed_x, WHOLE_VALUE_INDEX, x.value);
  scope.SetLine(2);
  // y = 90 + grid_y * H, half a cell higher on odd columns.
  const bool even = std::fabs(std::fmod(RValue_ToReal(&grid_x), 2.0)) <= g_MathEpsilon;
  RValue height = Real(SpriteSize(kFn_sprite_get_height, self, other));
  ValueGuard u1, u2, y;
  RValue_Mul_VV(&u1.value, &grid_y, &height);
  RValue_Add_IV(&u2.value, 90, &u1.value);
  if (even) {
    RValue_Copy(&y.value, &u2.value);
  } else {
    RValue half = Real(SpriteSize(kFn_sprite_get_height, self, other) / 2.0);
    RValue_Sub_VV(&y.value, &u2.value, &half);
  }
  WriteBuiltin(self, kNamed_y, WHOLE_VALUE_INDEX, y.value);
  scope.SetLine(3);
  // The cell starts unmined, with no mined neighbours counted, covered and unflagged.
  for (int32_t id : {kVar_mined, kVar_mined_neighbors, kVar_uncovered, kVar_flagged}) {
    Write(Obj(self), id, Real(0));
  }
  scope.SetLine(4);
  const RValue undefined = Undefined();
  ValueGuard neighbors;
  // The six neighbour slots start as undefined values inside a literal whose body is kept in the
  // static struct under struct_1.
  NewLiteral(self, other, kRow_init_grid_cell, kVar_struct_1,
             vsl_Script_struct1_init_grid_cell,
             {&undefined, &undefined, &undefined, &undefined, &undefined, &undefined},
             &neighbors.value);
  Write(Obj(self), kVar_neighbors, neighbors.value);
  scope.SetLine(5);
  ValueGuard own_x, own_y;
  // x and y are read back from the builtins just written, so the corners are centred on the cell's
  // placed position.
  ReadBuiltin(self, kNamed_x, WHOLE_VALUE_INDEX, &own_x.value);
  ReadBuiltin(self, kNamed_y, WHOLE_VALUE_INDEX, &own_y.value);
  Summits(self, other, kRow_init_grid_cell, kVar_struct_2, vsl_Script_struct2_init_grid_cell,
          own_x.value, own_y.value);
  constructor.RestorePrototype();
  return result;
}

GAME_ROW(vsl_Script_init_menu_button) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_init_menu_button], self);
  ConstructorScope constructor(self, kRow_init_menu_button);
  // The button is placed at the given x and y and takes its sprite index from argument 2. Its
  // corners are centred on those same argument values.
  const RValue& x = Arg(argc, args, 0);
  const RValue& y = Arg(argc, args, 1);
  WriteBuiltin(self, kNamed_x, WHOLE_VALUE_INDEX, x);
  WriteBuiltin(self, kNamed_y, WHOLE_VALUE_INDEX, y);
  Write(Obj(self), kVar_spr_index, Arg(argc, args, 2));
  scope.SetLine(1);
  Summits(self, other, kRow_init_menu_button, kVar_struct_0,
          vsl_Script_struct0_init_menu_button, x, y);
  constructor.RestorePrototype();
  return result;
}

GAME_ROW(vsl_Script_init_time) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_init_time], self);
  ConstructorScope constructor(self, kRow_init_time);
  // Arguments come as hours, minutes, seconds: argument 0 is hours, 1 is minutes and 2 is seconds.
  Write(Obj(self), kVar_seconds, Arg(argc, args, 2));
  Write(Obj(self), kVar_minutes, Arg(argc, args, 1));
  Write(Obj(self), kVar_hours, Arg(argc, args, 0));
  return result;
}

GAME_ROW(vsl_Script_init_highscore) {
  CompiledCallScope scope(kGameCodeRowNames[kRow_init_highscore], self);
  ConstructorScope constructor(self, kRow_init_highscore);
  // Each difficulty gets its own time struct, set to 0 hours, 59 minutes and 59 seconds.
  for (int32_t id : {kVar_easy, kVar_norm, kVar_hard}) {
    ValueGuard best;
    NewNamed(self, other, kFn_script_init_time, {0, 59, 59}, &best.value);
    Write(Obj(self), id, best.value);
  }
  return result;
}
