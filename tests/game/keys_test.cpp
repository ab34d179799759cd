// The debug scripts over stand-ins of the keyboard: which keys key_combo
// asks about and in what order, its answers, and the hint draw_debug
// writes. (The played game drives them with real key events.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

struct Keys {
  std::vector<int32_t> pressed, held;
  std::vector<std::string> asked;  // "p82", "h16", ...
  int32_t restarts = 0;
} g_keys;

// Compares exactly, so a key code with a fraction never matches.
bool Has(const std::vector<int32_t>& keys, double key) {
  for (int32_t k : keys) {
    if (k == key) return true;
  }
  return false;
}

// The pressed query logs its key truncated to an integer, as "p82".
void Pressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double key = RValue_ToReal(&args[0]);
  g_keys.asked.push_back("p" + std::to_string(int32_t(key)));
  RValue_SetReal(&result, Has(g_keys.pressed, key) ? 1 : 0);
}
// std::to_string of a double gives six decimals, hence "h16.000000" in the expectations.
void Held(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const double key = RValue_ToReal(&args[0]);
  g_keys.asked.push_back("h" + std::to_string(key));
  RValue_SetReal(&result, Has(g_keys.held, key) ? 1 : 0);
}
void Restart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_keys.restarts; }

class KeysTest : public GameTest {
 protected:
  // The keyboard and restart builtins are replaced by the recorders above. g_keys is cleared
  // before the world starts so nothing from an earlier test is seen.
  void SetUp() override {
    GameTest::SetUp();
    g_keys = Keys{};
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign", "draw_text"});
    StandIn("keyboard_check_pressed", Pressed, 1);
    StandIn("keyboard_check", Held, 1);
    StandIn("game_restart", Restart, 0);
    StandInRows({kRow_obj_init_Create_0});
    ASSERT_TRUE(Start(BoardWorld(false)) && Game() != nullptr) << output.text;
  }

  // Calls key_combo with the game instance as self and other; only a result of exactly 1 counts as
  // true.
  bool Combo(std::vector<double> keys) {
    std::vector<RValue> values;
    for (double k : keys) values.push_back(vsl::Real(k));
    std::vector<RValue*> args;
    for (RValue& v : values) args.push_back(&v);
    ValueGuard result;
    vsl_Script_key_combo(Game(), Game(), result.value, int32_t(args.size()), args.data());
    return RValue_ToReal(&result.value) == 1;
  }
};

// The asked lists show the queries stop at the first failing check: R first, then each modifier in
// order. The last case shows 16.9 and 17.2 reach keyboard_check as 16 and 17.
TEST_F(KeysTest, KeyComboAsksForThePressThenEachModifierAsAWholeKey) {
  const struct Case {
    const char* name;
    std::vector<int32_t> pressed, held;
    std::vector<double> args;
    bool answer;
    std::vector<std::string> asked;
  } kCases[] = {
      {"R not pressed: no modifier asked", {}, {16, 17}, {82, 16, 17}, false, {"p82"}},
      {"Shift not held: Control not asked", {82}, {17}, {82, 16, 17}, false, {"p82", "h16.000000"}},
      {"no second modifier", {82}, {16}, {82, 16}, true, {"p82", "h16.000000"}},
      {"Control not held", {82}, {16}, {82, 16, 17}, false,
       {"p82", "h16.000000", "h17.000000"}},
      {"both held", {82}, {16, 17}, {82, 16, 17}, true, {"p82", "h16.000000", "h17.000000"}},
      {"fractions dropped", {82}, {16, 17}, {82, 16.9, 17.2}, true,
       {"p82", "h16.000000", "h17.000000"}},
  };
  for (const Case& c : kCases) {
    g_keys.pressed = c.pressed;
    g_keys.held = c.held;
    g_keys.asked.clear();
    EXPECT_EQ(Combo(c.args), c.answer) << c.name;
    EXPECT_EQ(g_keys.asked, c.asked) << c.name;
  }
}

// A restart needs R pressed this step with both 16 and 17 held. Once pressed is emptied, holding
// the keys restarts nothing.
TEST_F(KeysTest, DebugCommandsRestartOnlyOnControlShiftR) {
  g_keys.pressed = {82};
  g_keys.held = {16};
  Run(vsl_Script_debug_commands);
  EXPECT_EQ(g_keys.restarts, 0);
  g_keys.held = {16, 17};
  Run(vsl_Script_debug_commands);
  EXPECT_EQ(g_keys.restarts, 1);
  g_keys.pressed = {};
  Run(vsl_Script_debug_commands);
  EXPECT_EQ(g_keys.restarts, 1) << "R held from before";
}

TEST_F(KeysTest, DrawDebugWritesTheHintAtItsFirstLine) {
  // Calls made during SetUp are dropped, so the list holds only what draw_debug does.
  g_fakes.calls.clear();
  Run(vsl_Script_draw_debug);
  EXPECT_EQ(g_fakes.calls, (std::vector<Call>{{"draw_text", {32, 48, -1}}}));
}

}  // namespace
}  // namespace game_test
