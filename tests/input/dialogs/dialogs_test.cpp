// Modal and asynchronous dialogs through the scripted back end: the
// builtins' results, the result maps the request pump delivers as event
// (7, 63), one dialog at a time, ids shared with HTTP requests, a modal
// dialog over an asynchronous one, and the file dialogs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dialog/scripted/scripted_dialogs.h"
#include "platform/window/window.h"
#include "runner/base/file_support.h"
#include "runner/base/memory_manager.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/builtins_interaction.h"
#include "runner/input/dialogs/async_dialogs.h"
#include "runner/input/dialogs/file_dialogs.h"
#include "runner/input/dialogs/input_query.h"
#include "runner/io/allowed_paths.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// One delivered event: its number and its map's keys, numbers as text.
struct Delivery {
  // The event number handed to the perform_event hook; tests compare it with DIALOG_ASYNC_EVENT.
  int32_t number;
  // Holds only the six known keys the map had, plus "#keys" with the map's full size, so a stray
  // or missing key changes the comparison even when the known fields match.
  std::map<std::string, std::string> values;
};
// Filled by Record through the async event hook; Pump clears it first, so each pump's result holds
// only that pump's deliveries.
std::vector<Delivery> g_deliveries;

// Strings come back as their text and any other kind is printed from its real field with %g, so 1
// reads "1", 12 reads "12" and -150 reads "-150"; this is why the expected maps hold numbers as
// short text.
std::string ValueText(const RValue& v) {
  if (RValue_Kind(&v) == KIND_STRING) return TextOf(v);
  char number[32];
  std::snprintf(number, sizeof number, "%g", v.real);
  return number;
}

// Reads the map that g_AsyncLoad names at the moment of delivery; if it names no map, the delivery
// is still recorded, with an empty values map.
void Record(int32_t number) {
  Delivery delivery{number, {}};
  if (const CDS_Map* map = DsMap_Get(g_AsyncLoad)) {
    for (const char* key : {"id", "status", "result", "value", "username", "password"}) {
      // Each key is built as a string value for the lookup and freed straight after, whether or
      // not the key was found.
      RValue k = String(key);
      if (const CDS_MapPair* pair = map->Find(&k)) delivery.values[key] = ValueText(pair->value);
      RValue_Free(&k);
    }
    // Size counts every key in the map, not only the six read above.
    delivery.values["#keys"] = std::to_string(map->Size());
  }
  g_deliveries.push_back(delivery);
}

class DialogsTest : public ::testing::Test {
 protected:
  // The scripted back end goes in before any builtin can open a dialog, and the builtins are
  // registered so CallReal and CallRow find them by name.
  void SetUp() override {
    PlatDialog_SetBackend(&scripted);
    Interaction_RegisterFunctions();
    // The old services are copied before perform_event is replaced, so TearDown can put them back.
    saved_ = g_AsyncEventServices;
    g_AsyncEventServices.perform_event = Record;
    g_deliveries.clear();
  }
  void TearDown() override {
    // Requests a test leaves open go with it, not into the next test's pump.
    HttpRequests_FreeAll();
    g_AsyncEventServices = saved_;
    Code_Function_Free();
    Runtime_ResetForTests();
  }

  // Runs the frame's request pump; what it delivered.
  static std::vector<Delivery> Pump() {
    // Clearing first keeps deliveries from earlier calls out of this pump's result.
    g_deliveries.clear();
    HttpRequests_Process();
    return g_deliveries;
  }

  // Records each opened dialog's content in opened, answers with what Answer was given, and fails
  // to show any dialog while refuse is set.
  ScriptedDialogs scripted;

 private:
  AsyncEventServices saved_{};
};

TEST_F(DialogsTest, AsyncInputAnswersAsTheirMaps) {
  struct Row {
    bool accepted;
    const char* text;
    const char* result;
    const char* value;
    const char* status;
  };
  // Value is the leading number of the text: "12abc" gives 12, "abc" and "" give 0, "  -1.5e2x"
  // gives -150 with the spaces skipped and the exponent read; result keeps the raw text, and a
  // cancel gives an empty result with value and status 0.
  const Row rows[] = {
      {true, "12abc", "12abc", "12", "1"},
      {false, "ignored", "", "0", "0"},
      {true, "abc", "abc", "0", "1"},
      {true, "  -1.5e2x", "  -1.5e2x", "-150", "1"},
      {true, "", "", "0", "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const double id = CallReal("get_integer_async", {String("How many?"), Real(5)});
    ASSERT_FALSE(scripted.opened.empty());
    const PlatDialogContent& content = scripted.opened.back();
    EXPECT_EQ(content.kind, PLAT_DIALOG_INPUT);
    EXPECT_FALSE(content.modal);
    EXPECT_EQ(content.text, "How many?");
    EXPECT_EQ(content.default_text, "5");
    EXPECT_EQ(content.caption, Window_GetCaption());
    // Before an answer the request stays open and pumps deliver nothing.
    EXPECT_TRUE(Pump().empty()) << "not answered yet";
    scripted.Answer(row.accepted, row.text);
    const std::vector<Delivery> got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number, DIALOG_ASYNC_EVENT);
    // Four keys: an input answer carries exactly id, result, value and status.
    const std::map<std::string, std::string> expected = {
        {"id", std::to_string(int(id))}, {"result", row.result}, {"value", row.value},
        {"status", row.status}, {"#keys", "4"}};
    EXPECT_EQ(got[0].values, expected);
  }
}

TEST_F(DialogsTest, AsyncQuestionYesAndNo) {
  for (bool yes : {true, false}) {
    const double id = CallReal("show_question_async", {String("Sure?")});
    EXPECT_EQ(scripted.opened.back().kind, PLAT_DIALOG_QUESTION);
    scripted.Answer(yes);
    const std::vector<Delivery> got = Pump();
    ASSERT_EQ(got.size(), 1u);
    // Yes gives result "1"; no gives an empty result with value and status 0.
    const std::map<std::string, std::string> expected = {
        {"id", std::to_string(int(id))}, {"result", yes ? "1" : ""}, {"value", yes ? "1" : "0"},
        {"status", yes ? "1" : "0"}, {"#keys", "4"}};
    EXPECT_EQ(got[0].values, expected);
  }
}

TEST_F(DialogsTest, LoginRows) {
  struct Row {
    bool accepted;
    const char* user;
    const char* password;
    const char* status;
    const char* user_out;
    const char* password_out;
  };
  // Status is 4 only when accepted with a non-empty name; an empty name gives 0 yet keeps the
  // password, and a cancel empties both fields.
  const Row rows[] = {
      {true, "bob", "pw", "4", "bob", "pw"},
      {true, "", "pw", "0", "", "pw"},
      {false, "bob", "pw", "0", "", ""},
      {true, "a#b", "c#d", "4", "a#b", "c#d"},  // split at the name's length
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user);
    const double id = CallReal("get_login_async", {String("default"), String("secret")});
    EXPECT_EQ(scripted.opened.back().kind, PLAT_DIALOG_LOGIN);
    EXPECT_EQ(scripted.opened.back().default_text, "default");
    scripted.Answer(row.accepted, row.user, row.password);
    const std::vector<Delivery> got = Pump();
    ASSERT_EQ(got.size(), 1u);
    const std::map<std::string, std::string> expected = {
        {"id", std::to_string(int(id))}, {"username", row.user_out},
        {"password", row.password_out}, {"status", row.status}, {"#keys", "4"}};
    EXPECT_EQ(got[0].values, expected);
  }
  // Second holds nothing after the answers.
  EXPECT_TRUE(g_InputQueryState.second.empty()) << "the password is not kept";
}

TEST_F(DialogsTest, TwoMessagesShowOneAtATimeOldestFirst) {
  const double first = CallReal("show_message_async", {String("one")});
  // A real argument is shown as text, so the second dialog shows "2".
  const double second = CallReal("show_message_async", {Real(2)});
  // Asynchronous dialogs take consecutive ids.
  EXPECT_EQ(second, first + 1);
  ASSERT_EQ(scripted.opened.size(), 1u) << "only the first shows";
  EXPECT_EQ(scripted.opened[0].text, "one");
  scripted.Answer(true);
  std::vector<Delivery> got = Pump();
  ASSERT_EQ(got.size(), 1u);
  // A message's map carries only id and status, hence two keys.
  EXPECT_EQ(got[0].values, (std::map<std::string, std::string>{
                               {"id", std::to_string(int(first))}, {"status", "1"}, {"#keys", "2"}}));
  // The queued dialog opens during the pump that delivers the one before it.
  ASSERT_EQ(scripted.opened.size(), 2u) << "the second opens with the first's delivery";
  EXPECT_EQ(scripted.opened[1].text, "2");
  scripted.Answer(true);
  got = Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].values["id"], std::to_string(int(second)));
}

TEST_F(DialogsTest, AnHttpRequestBetweenTwoDialogsTakesTheIdBetween) {
  const double first = CallReal("show_message_async", {String("a")});
  // The HTTP request takes its id from the same counter as the dialogs; deleting it at the end
  // keeps it out of later pumps.
  auto* http = new HTTP_REQ_CONTEXT("http://example.invalid/", 0, nullptr, nullptr, nullptr, false);
  const double third = CallReal("show_question_async", {String("b")});
  EXPECT_EQ(http->id, first + 1);
  EXPECT_EQ(third, first + 2);
  LoadSave_DeleteHttpRequest(http);
}

TEST_F(DialogsTest, AModalDialogOverAnAsyncOneAnswersOnlyItsCaller) {
  const double id = CallReal("get_string_async", {String("async"), String("")});
  // The one queued answer is taken by the modal call made next, not by the asynchronous dialog
  // already open.
  scripted.Answer(true, "modal answer");
  RValue modal = CallRow("get_string", {String("modal"), String("")});
  EXPECT_EQ(TextOf(modal), "modal answer");
  RValue_Free(&modal);
  EXPECT_TRUE(Pump().empty()) << "the asynchronous request stays open";
  scripted.Answer(true, "late");
  std::vector<Delivery> got = Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].values["id"], std::to_string(int(id)));
  EXPECT_EQ(got[0].values["result"], "late");
}

TEST_F(DialogsTest, ModalRows) {
  scripted.Answer(true, "abc");
  RValue text = CallRow("get_string", {String("Name?"), String("abc")});
  EXPECT_EQ(TextOf(text), "abc");
  RValue_Free(&text);
  EXPECT_TRUE(scripted.opened.back().modal);
  EXPECT_EQ(scripted.opened.back().default_text, "abc");
  scripted.Answer(false);
  text = CallRow("get_string", {String("Name?"), String("abc")});
  EXPECT_EQ(TextOf(text), "");
  RValue_Free(&text);

  scripted.Answer(true, "12abc");
  // The integer is the text's leading number, and 0 when the text starts with none.
  EXPECT_EQ(CallReal("get_integer", {String("n"), Real(0)}), 12);
  scripted.Answer(true, "abc");
  EXPECT_EQ(CallReal("get_integer", {String("n"), Real(0)}), 0);
  scripted.Answer(false);
  RValue none = CallRow("get_integer", {String("n"), Real(0)});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED) << "cancelled: no result";

  scripted.Answer(true);
  EXPECT_EQ(CallReal("show_question", {Real(0.5)}), 1);
  // A real prompt is shown with two decimals.
  EXPECT_EQ(scripted.opened.back().text, "0.50");
  scripted.Answer(false);
  EXPECT_EQ(CallReal("show_question", {String("q")}), 0);
}

TEST_F(DialogsTest, ADialogThatCannotBeShownIsCancelled) {
  // With showing refused, the modal calls answer as cancelled and the asynchronous one is
  // delivered on the next pump with status 0.
  scripted.refuse = true;
  EXPECT_EQ(CallReal("show_question", {String("q")}), 0);
  RValue text = CallRow("get_string", {String("p"), String("default")});
  EXPECT_EQ(TextOf(text), "");
  RValue_Free(&text);
  const double id = CallReal("show_message_async", {String("m")});
  std::vector<Delivery> got = Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].values["id"], std::to_string(int(id)));
  EXPECT_EQ(got[0].values["status"], "0");
}

TEST_F(DialogsTest, DefaultsAreCutAtACharacterBoundary) {
  std::string long_default(10000, 'x');
  EXPECT_EQ(InputQuery_CutDefault(long_default.c_str()).size(), INPUTQUERY_DEFAULT_LIMIT);
  std::string accented(8192, 'x');
  // The character whose bytes would cross the limit is dropped whole rather than split.
  accented += "\xC3\xA9";  // two bytes across the limit
  EXPECT_EQ(InputQuery_CutDefault(accented.c_str()), std::string(8192, 'x'));
  std::string long_answer(20000, 'y');
  scripted.Answer(true, long_answer);
  char* answer = nullptr;
  // The answer comes back in a buffer the caller frees with MM_Free.
  ASSERT_TRUE(InputQuery_GetString("c", "p", long_default.c_str(), &answer));
  EXPECT_EQ(std::string(answer), long_answer) << "answers are not cut";
  MM_Free(answer);
}

TEST_F(DialogsTest, SaveDialogsAddTheDefaultExtensionAndWhitelistThePath) {
  // Kept to check that none of the file dialogs below leaves the current directory changed.
  char* before = Platform_GetCurrentDirectory();
  scripted.Answer(true, "/home/p/picture");
  // The default extension comes from the filter's first pattern and is added to a chosen path that
  // has none; the result is put on the write-allowed list.
  RValue path = CallRow("get_save_filename", {String("Images|*.png;*.jpg"), String("pic")});
  EXPECT_EQ(TextOf(path), "/home/p/picture.png");
  RValue_Free(&path);
  ASSERT_NE(g_WriteAllowedPaths, nullptr);
  EXPECT_STREQ(g_WriteAllowedPaths->path, "/home/p/picture.png");
  const PlatDialogContent& content = scripted.opened.back();
  EXPECT_EQ(content.kind, PLAT_DIALOG_SAVE_FILE);
  EXPECT_EQ(content.default_text, "pic");
  ASSERT_EQ(content.filters.size(), 1u);
  EXPECT_EQ(content.filters[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));

  scripted.Answer(true, "/home/p/notes.txt");
  path = CallRow("get_save_filename_ext",
                 {String("Images|*.png"), String(""), String("/home/p"), String("Save")});
  EXPECT_EQ(TextOf(path), "/home/p/notes.txt") << "an extension of its own stays";
  RValue_Free(&path);
  EXPECT_EQ(scripted.opened.back().directory, "/home/p");
  EXPECT_EQ(scripted.opened.back().caption, "Save");

  // An open dialog puts its path on the read-allowed list instead.
  scripted.Answer(true, "/home/p/level.dat");
  path = CallRow("get_open_filename", {String("Levels|*.dat"), String("")});
  EXPECT_EQ(TextOf(path), "/home/p/level.dat");
  RValue_Free(&path);
  ASSERT_NE(g_ReadAllowedPaths, nullptr);
  EXPECT_STREQ(g_ReadAllowedPaths->path, "/home/p/level.dat");

  scripted.Answer(false);
  // A cancel gives an empty path, and an empty filter string gives no filters.
  path = CallRow("get_open_filename_ext", {String(""), String(""), String(""), String("")});
  EXPECT_EQ(TextOf(path), "");
  RValue_Free(&path);
  EXPECT_TRUE(scripted.opened.back().filters.empty());
  char* after = Platform_GetCurrentDirectory();
  EXPECT_STREQ(after, before);
  MM_Free(before);
  MM_Free(after);
}

TEST(DialogDefaultExtension, Rows) {
  struct Row {
    const char* filter;
    const char* extension;
  };
  // The extension comes from the first pattern of the first filter; "*.*", a filter without a bar,
  // and an empty filter give none.
  const Row rows[] = {
      {"Text|*.txt", "txt"},         {"Images|*.png;*.jpg", "png"}, {"All|*.*", ""},
      {"Text|*.txt|Images|*.png", "txt"}, {"no bar", ""},          {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(Dialog_DefaultExtension(row.filter), row.extension) << row.filter;
  EXPECT_EQ(Dialog_DefaultExtension(nullptr), "");
}

}  // namespace
