// The achievement queue's cache file, and the achievement, cloud,
// advertising and analytics rows with their errors and fixed results.
#include "runner/services/achievements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/io/request_context.h"
#include "runner/services/builtins_achievements.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using namespace test_support;

// Builds one cache record in the layout the tests expect the file to hold: the kind as four
// little-endian bytes, then the text with its terminating zero, then the value as four
// little-endian bytes. For example, Record(3, "", 7) is 9 bytes: 03 00 00 00, then 00, then 07 00
// 00 00.
std::string Record(uint32_t kind, const std::string& text, uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char(kind >> (8 * i));
  out += text;
  out += '\0';
  for (int i = 0; i < 4; ++i) out += char(value >> (8 * i));
  return out;
}

// Registers the achievement rows together with the data-structure rows that the cloud test reads
// its map through. TearDown calls Achievement_Reset before it frees the builtin table and resets
// the runtime.
class AchievementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform_RegisterAchievementFunctions();
    Function_Data_Structures_Register();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
  }
  void TearDown() override {
    Achievement_Reset();
    Code_Function_Free();
    Runtime_ResetForTests();
  }

  // Follows the queue from its head along the next links and renders each request as
  // "kind:text:value", so a whole queue compares as one vector. The value prints signed, so
  // 0xFFFFFFFF reads as -1.
  std::vector<std::string> Queued() const {
    std::vector<std::string> out;
    for (const AchievementRequest* r = Achievement_QueueHead(); r != nullptr; r = r->next) {
      out.push_back(std::to_string(r->kind) + ":" + r->text + ":" + std::to_string(r->value));
    }
    return out;
  }

  // The save area that holds the cache file, reached by name through SavePath, WriteSave and
  // ReadSave.
  SaveAreaFixture files;
};

TEST_F(AchievementsTest, CacheFiles) {
  // Three whole records that include an all-ones value and an empty text.
  const std::string three =
      Record(1, "ach_first", 100) + Record(2, "board", 0xFFFFFFFFu) + Record(3, "", 7);
  // file is what the cache holds before loading, and nullopt means there is no file at all. queued
  // is the queue after loading. after is the file's bytes both after loading and after the flush.
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::vector<std::string> queued;
    std::optional<std::string> after;
  };
  // The last two cases append a broken fourth record. Record(1, "tail", 5) is 13 bytes, so keeping
  // 12 drops the last byte of its value. The 7-byte tail is a kind followed by "abc" with no zero.
  // In both cases only the three whole records are queued, and after loading the file holds just
  // them.
  const Case cases[] = {
      {"no file", std::nullopt, {}, std::nullopt},
      {"empty file", std::string(), {}, std::string()},
      {"three records", three, {"1:ach_first:100", "2:board:-1", "3::7"}, three},
      {"value cut short", three + Record(1, "tail", 5).substr(0, 12),
       {"1:ach_first:100", "2:board:-1", "3::7"}, three},
      {"text without its zero", three + std::string("\1\0\0\0abc", 7),
       {"1:ach_first:100", "2:board:-1", "3::7"}, three},
  };
  for (const Case& c : cases) {
    const std::string name = AchievementCache_FileName();
    // Removed first so that a case with no file does not see the file left by the previous case.
    std::filesystem::remove(files.SavePath(name));
    if (c.file.has_value()) files.WriteSave(name, *c.file);
    AchievementCache_Load();
    EXPECT_EQ(Queued(), c.queued) << c.what;
    EXPECT_EQ(files.ReadSave(name), c.after) << c.what;
    // Never signed in: the frames leave the queue as it is, and shutdown
    // writes it back unchanged.
    for (int frame = 0; frame < 3; ++frame) Achievement_ProcessQueue();
    AchievementCache_Flush();
    EXPECT_EQ(files.ReadSave(name), c.after) << c.what;
    // Empties the queue so that the next case loads into an empty one.
    Achievement_Reset();
  }
  // The cache's name in the save area is fixed.
  EXPECT_STREQ(AchievementCache_FileName(), "playerachievementcache.dat");
}

TEST_F(AchievementsTest, RowsAnswerTheirFixedResultsAndErrors) {
  // result is the expected number; a negative result means the row must leave its result
  // undefined.
  struct Case {
    const char* row;
    std::vector<RValue> args;
    const char* error;  // null: the result below
    double result;
  };
  // Taken once, before any call: both cloud_string_save calls and cloud_synchronise are expected
  // to answer this same id, so none of them moves it on.
  const double next_id = HttpRequests_NextId();
  // Advertising slot 4 is accepted, while 5, 7 and -1 are refused. In analytics_event_ext a key
  // paired with a number passes and a lone trailing argument is ignored, but a key paired with a
  // string raises.
  Case cases[] = {
      {"achievement_available", {}, nullptr, 0},
      {"Vael_AchievementsAvailable", {}, nullptr, 0},
      {"achievement_login_status", {}, nullptr, 0},
      {"achievement_post", {String("a"), Real(50)}, nullptr, 0},
      {"achievement_post", {Real(1), Real(50)}, "Illegal argument type", 0},
      {"achievement_post", {String("a"), String("b")}, "Illegal argument type", 0},
      {"achievement_post", {String("a"), Real(1), Real(2)}, "Illegal argument count", 0},
      {"achievement_post_score", {String("board"), Real(10)}, nullptr, 0},
      {"achievement_increment", {String("a"), Real(1)}, nullptr, 0},
      {"achievement_get_info", {String("id")}, nullptr, 0},
      {"achievement_load_progress", {}, nullptr, 0},
      {"cloud_string_save", {String("data"), String("d")}, nullptr, next_id},
      {"cloud_string_save", {String("data"), String("d")}, nullptr, next_id},
      {"cloud_string_save", {Real(1), Real(2)}, "Illegal argument type", 0},
      {"cloud_synchronise", {}, nullptr, next_id},
      {"cloud_file_save", {String("absent.txt"), String("d")}, nullptr, 0},
      {"ads_get_display_width", {Real(4)}, nullptr, 0},
      {"ads_get_display_width", {Real(5)}, "Illegal advertising slot number", 0},
      {"ads_get_display_height", {Real(-1)}, "Illegal advertising slot number", 0},
      {"ads_move", {Real(0), Real(0), Real(5)}, "Illegal advertising slot number", 0},
      {"ads_disable", {Real(7)}, "Illegal advertising slot number", 0},
      {"ads_interstitial_available", {}, nullptr, 0},
      {"ads_engagement_active", {Real(0)}, nullptr, 0},
      {"analytics_event_ext", {String("e"), String("k"), Real(1), String("odd")}, nullptr, -1},
      {"analytics_event_ext",
       {String("e"), String("k"), String("v")},
       "malformed analytics parameter must be string, number pair",
       0},
  };
  for (Case& c : cases) {
    // VM_CallBuiltin takes an array of argument pointers, so these point into the case's own
    // values, which are freed only after the call.
    std::vector<RValue*> pointers;
    for (RValue& v : c.args) pointers.push_back(&v);
    // Starts undefined so that a row which sets nothing leaves it undefined, which the
    // negative-result cases check.
    RValue result{};
    RValue_SetUndefined(&result);
    // RaisedMessage answers the text of a raised error, or the empty string when nothing was
    // raised.
    const std::string message = RaisedMessage([&] {
      VM_CallBuiltin(nullptr, nullptr, result, int32_t(c.args.size()), RowOf(c.row),
                     pointers.data());
    });
    if (c.error != nullptr) {
      EXPECT_EQ(message, c.error) << c.row;
    } else {
      EXPECT_EQ(message, "") << c.row;
      if (c.result >= 0) {
        ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER) << c.row;
        EXPECT_EQ(result.real, c.result) << c.row;
      } else {
        EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED) << c.row;
      }
    }
    // Freed per case so that string results and arguments do not pile up across the table.
    RValue_Free(&result);
    for (RValue& v : c.args) RValue_Free(&v);
  }
  // Nothing was queued: the service is never signed in.
  EXPECT_EQ(Achievement_QueueCount(), 0);
  RValue accept = CallRow("openfeint_accept_challenge");
  EXPECT_EQ(TextOf(accept), "");
  RValue_Free(&accept);
}

TEST_F(AchievementsTest, AchievementEventWritesItsLine) {
  // Captures what the row writes to OutputConsole while out lives.
  RecordingConsole out(OutputConsole);
  EXPECT_EQ(CallReal("achievement_event", {String("e")}), 0);
  EXPECT_EQ(out.text, "Calling F_Vael_AchievementEvent\n");
}

// The buffer holds the description, then the result or error text; the
// line prints the buffer by its length (it has no terminator).
TEST_F(AchievementsTest, CloudCompletionMaps) {
  // status is the request's HTTP status. Each text names the expected value of errorString,
  // resultString or description, and null means that key is expected to hold a number.
  struct Case {
    int32_t status;
    const char* error;
    const char* result;
    const char* description;
  };
  // Status 0 fills description and resultString, -1 fills only errorString, and 2 fills only
  // description.
  const Case cases[] = {{0, nullptr, "rest", "desc"},
                        {-1, "rest", nullptr, nullptr},
                        {2, nullptr, nullptr, "desc"}};
  for (const Case& c : cases) {
    // The context carries an 8-byte buffer, which the printed nDownloadBufferSize of 8 shows.
    auto* context = new HTTP_REQ_CONTEXT("cloud", 8, CloudFuncAsync, nullptr, nullptr, true);
    std::memcpy(context->data, "descrest", 8);
    // Marks where the description ends: the first four bytes give "desc" and the remaining four
    // give "rest". The same 4 is printed as nDownloadOffset.
    context->received = 4;
    context->http_status = c.status;
    RecordingConsole out(OutputConsole);
    int32_t map = -1;
    // Writes the id of a new map into map; the test destroys that map once it has read it.
    EXPECT_EQ(CloudFuncAsync(context, nullptr, &map), 67);
    EXPECT_EQ(out.text,
              "CloudFuncAsync. nDownloadBufferSize: 8. nDownloadOffset: 4. Buffer: descrest.\n");
    // Reads a key through the ds_map_find_value row and answers its text, or "<real>" for any
    // value that is not a string.
    auto text = [&](const char* key) -> std::string {
      RValue v = CallRow("ds_map_find_value", {Real(map), String(key)});
      std::string s = RValue_Kind(&v) == KIND_STRING ? TextOf(v) : "<real>";
      RValue_Free(&v);
      return s;
    };
    EXPECT_EQ(text("errorString"), c.error != nullptr ? c.error : "<real>") << c.status;
    EXPECT_EQ(text("resultString"), c.result != nullptr ? c.result : "<real>") << c.status;
    EXPECT_EQ(text("description"), c.description != nullptr ? c.description : "<real>");
    DsMap_Destroy(map);
    // Releases the context made with new above.
    LoadSave_DeleteHttpRequest(context);
  }
}

}  // namespace
