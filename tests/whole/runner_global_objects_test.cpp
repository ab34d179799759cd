// The whole runner on a writer-built game whose header enables the struct
// runtime: an instance's step reaches the standard objects, the builtin-name
// object and the "resource" struct through the global object start-up built.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/structs/js_object.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/small_game.h"
#include "tests/support/standard_objects.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/shader_chunk.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

using test_support::Construct;
using test_support::ElementTexts;
using test_support::GlobalMember;
using test_support::MemberObject;
using test_support::Real;
using test_support::String;
using test_support::TextOf;

// What the steps saw, by what they looked at.
struct Seen {
  std::vector<std::string> members;  // of the global object, "-" when absent
  bool global_is_itself = false;
  // This and the next flag start at the opposite of what the test expects, so the EXPECT_FALSE
  // checks fail if the first step never ran; the -1 defaults below serve the same end for the
  // numbers.
  bool global_has_prototype = true;
  bool global_inherits_to_string = true;
  std::string join;     // [1, hole, 3].join()
  double index = -1;    // "ñab".indexOf("a"), in UTF-16 units
  double search = -1;   // "ñab".search(/a/), in bytes
  std::vector<std::string> exec;  // /a(x)/.exec("1ax2")
  std::vector<std::string> split;  // "1ax2".split(/a(x)/)
  std::string deseret_upper;  // "\u{10428}a".toUpperCase(), beyond U+FFFF
  std::string replaced;       // "banana".replace(/(a)(n)?/g, "<$2$1>")
  std::vector<std::string> matched;  // "foo".match(/o/g)
  // Set to -2 when the value read after test differs from the one read after replace.
  double last_index = -1;     // /a/g after "banana".replace, and after test
  std::string source;         // String(/a+/gi)
  double max = 0;       // Math.max(1, 3)
  std::string upper;    // bl.string_upper("bee")
  double upper_length = -1;
  bool bl_has_global = true;
  double bl_room_before = -1, bl_room_after = -1;
  double sprite = -1, script = -1, shader = -1;
};
// Reset in SetUp, so each run starts from the defaults above.
Seen g_seen;
// Counts step events: the first gathers everything, the second reads the room member back and ends
// the game.
int32_t g_steps = 0;

// -999 marks a non-number, so a value of the wrong kind fails the numeric expectations.
double NumberOf(const RValue& v) { return RValue_Kind(&v) == KIND_NUMBER ? v.real : -999; }

// The member's value read as script code reads it (getters called).
double Read(KKObjectBase* object, const char* name) {
  // Starts undefined, so NumberOf gives -999 if JS_Get leaves it as it is.
  RValue v;
  RValue_SetUndefined(&v);
  JS_Get(object, &v, name);
  const double n = NumberOf(v);
  RValue_Free(&v);
  return n;
}

// Calls self.name as script code does: the method found along self's
// prototype chain, with self as this.
RValue CallMethod(const char* name, KKObjectBase* self, std::vector<RValue> args) {
  // Holds args for the whole call, so both returns below go through its release.
  test_support::ArgumentsRelease release{&args};
  RValue method;
  JS_GetProperty(self, &method, name);
  RValue result = test_support::Undefined();
  // With no callable method the result stays undefined; the callers then fill exec, split and
  // matched only when they get an object.
  if (RValue_Kind(&method) != KIND_OBJECT) return result;
  // The same instance is passed as both self and other.
  CInstance* as_self = JS_AsSelf(self);
  JS_CallFunction(as_self, as_self, &result, method.obj, int32_t(args.size()), args.data());
  return result;
}

void FirstStep() {
  KKObjectBase* global = g_JSGlobalObject;
  // An absent name is recorded as "-", which keeps the list in order, so the expectation shows
  // which name was missing.
  for (const char* name : {"Object", "Function", "Array", "String", "Math", "JSON", "RegExp",
                           "Date", "TypeError", "isNaN", "parseInt", "bl", "resource"}) {
    g_seen.members.push_back(global->HasMember(name) ? name : "-");
  }
  g_seen.global_is_itself = GlobalMember("global") == global;
  g_seen.global_has_prototype = global->GetPrototype() != nullptr;
  g_seen.global_inherits_to_string = JS_HasProperty(global, "toString");

  // Builds [1, 2, 3], then turns slot 1 into a hole: the old value is freed before it is
  // overwritten. The test expects join to give "1,3".
  RValue array = Construct(GlobalMember("Array"), {Real(1), Real(2), Real(3)});
  KKObjectBase* store = JS_Array_GetStore(array.obj);
  RValue_Free(&store->slots[1]);
  store->slots[1] = test_support::Unset();
  RValue join = CallMethod("join", array.obj, {});
  g_seen.join = TextOf(join);
  RValue_Free(&join);
  RValue_Free(&array);

  // One String object serves indexOf and search, so the two results differ only in their unit: "a"
  // is at 1 in UTF-16 units but at 2 in bytes.
  RValue text = Construct(GlobalMember("String"), {String("ñab")});
  RValue index = CallMethod("indexOf", text.obj, {String("a")});
  g_seen.index = NumberOf(index);
  RValue_Free(&index);
  RValue a = Construct(GlobalMember("RegExp"), {String("a")});
  RValue search = CallMethod("search", text.obj, {test_support::ObjectValue(a.obj)});
  g_seen.search = NumberOf(search);
  RValue_Free(&search);
  RValue_Free(&a);
  RValue_Free(&text);

  // The same pattern object is used by exec and then as split's separator; split is expected to
  // keep the captured "x" between "1" and "2".
  RValue pattern = Construct(GlobalMember("RegExp"), {String("a(x)")});
  RValue exec = CallMethod("exec", pattern.obj, {String("1ax2")});
  if (RValue_Kind(&exec) == KIND_OBJECT) g_seen.exec = ElementTexts(exec);
  RValue_Free(&exec);
  RValue subject = Construct(GlobalMember("String"), {String("1ax2")});
  RValue split = CallMethod("split", subject.obj,
                               {test_support::ObjectValue(pattern.obj)});
  if (RValue_Kind(&split) == KIND_OBJECT) g_seen.split = ElementTexts(split);
  RValue_Free(&split);
  RValue_Free(&subject);
  RValue_Free(&pattern);

  RValue deseret = Construct(GlobalMember("String"), {String("\xF0\x90\x90\xA8" "a")});
  RValue upper_text = CallMethod("toUpperCase", deseret.obj, {});
  g_seen.deseret_upper = TextOf(upper_text);
  RValue_Free(&upper_text);
  RValue_Free(&deseret);
  // Worked example: the global (a)(n)? finds "an" at 1 and at 3, then a lone "a" at 5, whose
  // missing second group gives empty text. The result is "b<na><na><a>".
  RValue banana = Construct(GlobalMember("String"), {String("banana")});
  RValue groups = Construct(GlobalMember("RegExp"), {String("(a)(n)?"), String("g")});
  RValue replaced = CallMethod("replace", banana.obj,
                               {test_support::ObjectValue(groups.obj), String("<$2$1>")});
  g_seen.replaced = TextOf(replaced);
  RValue_Free(&replaced);
  g_seen.last_index = Read(groups.obj, "lastIndex");
  // Its result is dropped; only its effect on lastIndex is compared.
  RValue tested = CallMethod("test", groups.obj, {String("banana")});
  RValue_Free(&tested);
  if (Read(groups.obj, "lastIndex") != g_seen.last_index) g_seen.last_index = -2;
  RValue_Free(&groups);
  RValue_Free(&banana);
  RValue foo = Construct(GlobalMember("String"), {String("foo")});
  RValue o = Construct(GlobalMember("RegExp"), {String("o"), String("g")});
  RValue matched = CallMethod("match", foo.obj, {test_support::ObjectValue(o.obj)});
  if (RValue_Kind(&matched) == KIND_OBJECT) g_seen.matched = ElementTexts(matched);
  RValue_Free(&matched);
  RValue_Free(&o);
  RValue_Free(&foo);
  // The source check expects toString to give the pattern with its flags, "/a+/gi".
  RValue plus = Construct(GlobalMember("RegExp"), {String("a+"), String("gi")});
  RValue source = CallMethod("toString", plus.obj, {});
  g_seen.source = TextOf(source);
  RValue_Free(&source);
  RValue_Free(&plus);

  RValue max = test_support::CallMember(GlobalMember("Math"), "max", {Real(1), Real(3)});
  g_seen.max = NumberOf(max);
  RValue_Free(&max);

  KKObjectBase* names = GlobalMember("bl");
  RValue upper = test_support::CallMember(names, "string_upper", {String("bee")});
  g_seen.upper = TextOf(upper);
  RValue_Free(&upper);
  // length of the function object itself, read through its getter; the test expects 1.
  g_seen.upper_length = Read(MemberObject(names, "string_upper"), "length");
  g_seen.bl_has_global = names->HasMember("global");
  g_seen.bl_room_before = Read(names, "room");
  RValue next = Real(1);
  // Written as a script assignment would be; the second step reads the member back.
  JS_PutProperty(names, &next, "room", false);

  KKObjectBase* resources = GlobalMember("resource");
  // Each resource reads as its index in its chunk. spr_bee is 2 because an empty slot sits between
  // it and spr_plain, scr_hum is 0 as the only script, and sh_glow is 1 after sh_plain.
  g_seen.sprite = Read(resources, "spr_bee");
  g_seen.script = Read(resources, "scr_hum");
  g_seen.shader = Read(resources, "sh_glow");
}

RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (++g_steps == 1) {
    FirstStep();
  } else {
    g_seen.bl_room_after = Read(GlobalMember("bl"), "room");
    Command_GameEnd();
  }
  return result;
}

// Does nothing; it exists so that the script row has code to link to.
RValue& Hum(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }

// Each row ties a code entry's name in the game file to its function.
const std::array<CompiledCodeRow, 2> kRows = {
    CompiledCodeRow{"vsl_Object_obj_bee_Step_0", OnStep, nullptr},
    CompiledCodeRow{"vsl_Script_scr_hum", Hum, nullptr}};
class RunnerGlobalObjectsTest : public test_support::WholeRunnerTest {
 protected:
  // The globals outlive a test, so they are reset here before each run.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_steps = 0;
    // The only frame stage performs every instance's step event, which calls OnStep.
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header = test_support::SmallHeader(64, 48, 100002);
    header.room_order = {0, 1};
    header.flag_word = 0x8000;
    w.Gen8(header);
    w.Strg();
    datafile::SpriteRecord plain;
    plain.name = "spr_plain";
    datafile::SpriteRecord bee = plain;
    bee.name = "spr_bee";
    // The nullopt leaves the empty middle slot that puts spr_bee at index 2.
    datafile::WriteSprt(w, {plain, std::nullopt, bee});
    w.Scpt({{"vsl_Script_scr_hum", 1}});
    datafile::ShaderRecord glow;
    glow.name = "sh_glow";
    datafile::ShaderRecord plain_shader = glow;
    plain_shader.name = "sh_plain";
    datafile::WriteShdr(w, {plain_shader, glow});
    w.Objt({test_support::ObjectOf("obj_bee", {{EVENT_STEP, 0, 0}})});
    // Two rooms, so that writing the room member in the first step has a room to move to.
    w.Room({test_support::SmallRoom("rm_first", 64, 48, {test_support::Placed(100001)}),
            test_support::SmallRoom("rm_second", 64, 48, {test_support::Placed(100002)})});
    return WriteGameFile("global.win", w.Finish());
  }
};

TEST_F(RunnerGlobalObjectsTest, StartUpBuildsTheStandardObjectsOnTheGlobalObject) {
  // Run returns 0 once OnStep's second call has ended the game.
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ((std::vector<std::string>{"Object", "Function", "Array", "String", "Math", "JSON",
                                      "RegExp", "Date", "TypeError", "isNaN", "parseInt", "bl",
                                      "resource"}),
            g_seen.members);
  EXPECT_TRUE(g_seen.global_is_itself);
  EXPECT_FALSE(g_seen.global_has_prototype);
  EXPECT_FALSE(g_seen.global_inherits_to_string);

  EXPECT_EQ("1,3", g_seen.join);
  EXPECT_EQ(1, g_seen.index);
  EXPECT_EQ(2, g_seen.search);  // "ñ" is two bytes
  EXPECT_EQ((std::vector<std::string>{"ax", "x"}), g_seen.exec);
  EXPECT_EQ((std::vector<std::string>{"1", "x", "2"}), g_seen.split);
  EXPECT_EQ("\xF0\x90\x90\x80" "A", g_seen.deseret_upper);  // U+10428 -> U+10400
  EXPECT_EQ("b<na><na><a>", g_seen.replaced);
  EXPECT_EQ(0, g_seen.last_index);  // the global replace's last search found nothing
  EXPECT_EQ((std::vector<std::string>{"o", "o"}), g_seen.matched);
  EXPECT_EQ("/a+/gi", g_seen.source);
  EXPECT_EQ(3, g_seen.max);

  EXPECT_EQ("BEE", g_seen.upper);
  EXPECT_EQ(1, g_seen.upper_length);
  EXPECT_FALSE(g_seen.bl_has_global);
  EXPECT_EQ(0, g_seen.bl_room_before);
  EXPECT_EQ(1, g_seen.bl_room_after);  // the setter moved the game on

  EXPECT_EQ(2, g_seen.sprite);
  EXPECT_EQ(0, g_seen.script);
  EXPECT_EQ(1, g_seen.shader);
}

}  // namespace
