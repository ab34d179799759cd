// url_open through a recording opener: which texts reach the system's
// opener, as what, and which are refused with which message.
#include "runner/services/url_open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/url_launch.h"
#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/services/builtins_platform.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"

namespace {

using namespace test_support;

std::vector<std::string> g_opened;

// Stands in for the system opener: it records the text it is given and answers 0 for success.
int Record(const char* url, std::string*) {
  g_opened.push_back(url);
  return 0;
}

// Fails with a reason; the tests find that reason text in the log.
int Refuse(const char*, std::string* reason) {
  *reason = "no opener";
  return 1;
}

// Checked as a substring of the raised message, not as the whole message.
constexpr const char* kProtocolMissing =
    "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
    "or included file.";

class UrlOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers url_open and its longer forms before each test.
    Platform_RegisterTextFunctions();
    g_opened.clear();
    // Every test starts with the recording opener; TearDown removes it.
    PlatUrl_SetLauncher(Record);
  }
  void TearDown() override {
    PlatUrl_SetLauncher(nullptr);
    Code_Function_Free();
    Runtime_ResetForTests();
  }
};

struct UrlRow {
  const char* text;
  const char* error;   // the runtime error raised, or null
  double result;       // when none is raised
  const char* opened;  // what reached the opener, or null
};

TEST_F(UrlOpenTest, OnlyWebAndMailAddressesReachTheOpener) {
  // Backslashes turn into slashes and slash runs collapse. file: is refused whatever its case.
  // Other schemes answer 1 and log, but never reach the opener.
  const UrlRow rows[] = {
      {"http://example.com/a?b=1", nullptr, 0, "http://example.com/a?b=1"},
      {"HTTPS://example.com\\x//y", nullptr, 0, "HTTPS://example.com/x/y"},
      {"mailto:bees@example.com", nullptr, 0, "mailto:bees@example.com"},
      // Three slashes after the colon become two, other runs one.
      {"http:///example.com//a///b", nullptr, 0, "http://example.com/a/b"},
      {"no_such_file.txt", kProtocolMissing, 0, nullptr},
      // A second-character colon is a drive letter: a file name.
      {"C:\\bees.txt", kProtocolMissing, 0, nullptr},
      {"file:/etc/passwd", "file URI protocol not support.", 0, nullptr},
      {"FiLe:///etc/passwd", "file URI protocol not support.", 0, nullptr},
      {"javascript:alert(1)", nullptr, 1, nullptr},
      {"ftp://example.com; rm -rf ~", nullptr, 1, nullptr},
  };
  for (const UrlRow& row : rows) {
    SCOPED_TRACE(row.text);
    g_opened.clear();
    RecordingConsole log(DebugOutputConsole);
    // Stays -1 when an error is raised before CallReal returns.
    double result = -1;
    // RaisedMessage returns the runtime error text, or an empty string when nothing is raised.
    const std::string error = RaisedMessage([&] { result = CallReal("url_open", {String(row.text)}); });
    if (row.error != nullptr) {
      EXPECT_NE(error.find(row.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(result, row.result);
    }
    if (row.opened != nullptr) {
      ASSERT_EQ(g_opened.size(), 1u);
      EXPECT_EQ(g_opened[0], row.opened);
    } else {
      EXPECT_TRUE(g_opened.empty());
    }
    // Every refusal that answers 1 logs the launch failure.
    if (row.error == nullptr && row.result == 1) {
      EXPECT_NE(log.text.find("Could not launch openUrl"), std::string::npos);
    }
  }
}

TEST_F(UrlOpenTest, SavedFileOpensAsItsFileUri) {
  SaveAreaFixture files;
  files.WriteSave("manual.html", "<p>bees</p>");
  EXPECT_EQ(CallReal("url_open", {String("manual.html")}), 0);
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], "file://" + files.SavePath("manual.html").string());
}

// The file's name stays the file's name in the URI: an encoded "../" does not
// lead elsewhere, and '#', '?' and spaces do not cut the path.
TEST_F(UrlOpenTest, SavedFileNameIsPercentEncodedInItsUri) {
  SaveAreaFixture files;
  const std::string folder = files.SavePath("").string();
  // The folder must contain only characters that need no encoding, so the expected URI can join it
  // as it is.
  ASSERT_EQ(folder.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/"),
            std::string::npos)
      << folder;
  const struct {
    const char* name;
    const char* encoded;
  } rows[] = {
      {"%2e%2e%2fetc%2fpasswd", "%252e%252e%252fetc%252fpasswd"},
      {"a#b?c.html", "a%23b%3Fc.html"},
      {"my manual+1.html", "my%20manual%2B1.html"},
      {"b\xc3\xa9" "e.txt", "b%C3%A9e.txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    g_opened.clear();
    files.WriteSave(row.name, "bees");
    EXPECT_EQ(CallReal("url_open", {String(row.name)}), 0);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "file://" + folder + row.encoded);
  }
}

TEST_F(UrlOpenTest, LongerFormsOpenTheirFirstArgumentAndAFailedOpenerAnswersOne) {
  // The extra arguments do not change what is opened.
  EXPECT_EQ(CallReal("url_open_ext", {String("http://a.example"), String("_blank")}), 0);
  EXPECT_EQ(CallReal("url_open_full", {String("http://b.example"), String("_blank"), String("")}),
            0);
  EXPECT_EQ(g_opened, (std::vector<std::string>{"http://a.example", "http://b.example"}));

  PlatUrl_SetLauncher(Refuse);
  RecordingConsole log(DebugOutputConsole);
  // A failing opener makes url_open answer 1 and log both the opener's reason and the launch
  // failure.
  EXPECT_EQ(CallReal("url_open", {String("http://c.example")}), 1);
  EXPECT_NE(log.text.find("no opener"), std::string::npos);
  EXPECT_NE(log.text.find("Could not launch openUrl"), std::string::npos);
}

TEST_F(UrlOpenTest, ArgumentThatIsNotAStringIsRefused) {
  // A number in place of the text raises an argument-type error and reaches no opener.
  EXPECT_NE(RaisedMessage([] { CallReal("url_open", {Real(3)}); }).find("Illegal argument type"),
            std::string::npos);
  EXPECT_TRUE(g_opened.empty());
}

}  // namespace
