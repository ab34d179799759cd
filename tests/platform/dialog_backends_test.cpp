// The dialog layer without a display: the script filter as a list, the
// zenity program's arguments and answers (and a stand-in program started
// as the real one would be), the scripted and none back ends.
#include "platform/dialog/dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dialog/none/none_dialogs.h"
#include "platform/dialog/scripted/scripted_dialogs.h"
#include "platform/dialog/zenity/zenity_dialogs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

using Args = std::vector<std::string>;

TEST(DialogFilters, ScriptFiltersBecomeZenityFilterArguments) {
  struct Row {
    const char* filter;
    Args filters;
  };
  // Entries come in "description|patterns" pairs, with ';' between patterns turned into spaces. A
  // pair with no patterns or no '|' gives no filter, and "Images|*.png|Text|*.txt" gives two.
  const Row rows[] = {
      {"desc|*.png;*.jpg", {"--file-filter=desc | *.png *.jpg"}},
      {"Images|*.png|Text|*.txt", {"--file-filter=Images | *.png", "--file-filter=Text | *.txt"}},
      {"odd|", {}},
      {"no pattern", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    PlatDialogContent content;
    content.kind = PLAT_DIALOG_OPEN_FILE;
    content.filters = PlatDialog_ParseFilter(row.filter);
    Args got;
    // Only the filter arguments are compared, so the rest of the argument list can change without
    // touching this table.
    for (const std::string& a : Zenity_Arguments(content)) {
      if (a.rfind("--file-filter=", 0) == 0) got.push_back(a);
    }
    EXPECT_EQ(got, row.filters) << row.filter;
  }
  EXPECT_TRUE(PlatDialog_ParseFilter(nullptr).empty());
}

TEST(ZenityArguments, EveryKindAsOneArgumentPerValue) {
  PlatDialogContent content;
  content.kind = PLAT_DIALOG_INPUT;
  content.caption = "Game";
  content.text = "Name <b> & co";
  content.default_text = "--abc; rm -rf";
  // The text is escaped for markup (<, > and &), while the default text goes through verbatim as
  // its own argument, even starting with "--" or holding ";". Input dialogs get OK and Cancel
  // labels.
  EXPECT_EQ(Zenity_Arguments(content),
            (Args{"zenity", "--title=Game", "--entry", "--text=Name &lt;b&gt; &amp; co",
                  "--entry-text=--abc; rm -rf", "--ok-label=OK", "--cancel-label=Cancel"}));
  content.kind = PLAT_DIALOG_QUESTION;
  EXPECT_EQ(Zenity_Arguments(content)[2], "--question");
  // A fitted size goes to the program.
  content.width = 478;
  content.height = 133;
  EXPECT_EQ(Zenity_Arguments(content),
            (Args{"zenity", "--title=Game", "--width=478", "--height=133", "--question",
                  "--text=Name &lt;b&gt; &amp; co", "--ok-label=Yes", "--cancel-label=No"}));
  // A zero size drops the size arguments, and an empty caption drops --title.
  content.width = content.height = 0;
  content.kind = PLAT_DIALOG_SAVE_FILE;
  content.caption.clear();
  content.default_text = "save.txt";
  content.directory = "/home/p";
  // A save dialog joins the folder and the default name with "/" and asks before overwriting.
  EXPECT_EQ(Zenity_Arguments(content), (Args{"zenity", "--file-selection", "--save",
                                          "--confirm-overwrite", "--filename=/home/p/save.txt"}));
  // A folder alone: the chooser opens in it (a name without its "/" would
  // be a file to select in the folder above).
  content.kind = PLAT_DIALOG_OPEN_FILE;
  content.default_text.clear();
  content.directory = "/games/hexbees";
  EXPECT_EQ(Zenity_Arguments(content),
            (Args{"zenity", "--file-selection", "--filename=/games/hexbees/"}));
  content.kind = PLAT_DIALOG_LOGIN;
  content.default_password = "secret";
  // A default password must not show up in any argument.
  for (const std::string& a : Zenity_Arguments(content)) {
    EXPECT_EQ(a.find("secret"), std::string::npos) << "the password is never an argument";
  }
}

TEST(ZenityAnswers, StatusAndOutput) {
  // The trailing newline of the output is stripped. A nonzero status means cancelled, and -1 means
  // the program could not start.
  PlatDialogAnswer entry = Zenity_Answer(PLAT_DIALOG_INPUT, "12abc\n", 0);
  EXPECT_TRUE(entry.accepted);
  EXPECT_EQ(entry.text, "12abc");
  EXPECT_FALSE(Zenity_Answer(PLAT_DIALOG_INPUT, "", 1).accepted);
  EXPECT_FALSE(Zenity_Answer(PLAT_DIALOG_QUESTION, "", -1).accepted) << "no program";
  // For a login, the first output line is the user and the second the password, with '#', '|' and
  // spaces kept as they are; an empty first line gives an empty user.
  PlatDialogAnswer login = Zenity_Answer(PLAT_DIALOG_LOGIN, "us#er|x\npass word\n", 0);
  EXPECT_EQ(login.text, "us#er|x");
  EXPECT_EQ(login.password, "pass word");
  PlatDialogAnswer empty_user = Zenity_Answer(PLAT_DIALOG_LOGIN, "\npw\n", 0);
  EXPECT_EQ(empty_user.text, "");
  EXPECT_EQ(empty_user.password, "pw");
}

TEST(DialogBackends, NoneCancelsAndScriptedAnswersInOrder) {
  NoneDialogs none;
  PlatDialogContent content;
  // The none back end hands out no handle.
  EXPECT_EQ(none.Open(content), -1);

  ScriptedDialogs scripted;
  const int32_t first = scripted.Open(content);
  PlatDialogAnswer answer;
  EXPECT_FALSE(scripted.Poll(first, false, &answer)) << "polled, nothing queued: still open";
  EXPECT_TRUE(scripted.Poll(first, true, &answer)) << "waited for, nothing queued: cancelled";
  EXPECT_FALSE(answer.accepted);
  // A queued answer goes to the next dialog opened.
  scripted.Answer(true, "a");
  const int32_t second = scripted.Open(content);
  EXPECT_TRUE(scripted.Poll(second, false, &answer));
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.text, "a");
  // opened records the content of each Open call.
  EXPECT_EQ(scripted.opened.size(), 2u);

  PlatDialog_SetBackend(&scripted);
  EXPECT_EQ(PlatDialog_Backend(), &scripted);
  // Clears the global back end, which would otherwise point at the local scripted object once the
  // test ends.
  PlatDialog_SetBackend(nullptr);
}

// A stand-in for the program on the PATH: it records its arguments one a
// line, prints the answer it is told and exits with the status it is told.
class FakeZenity {
 public:
  // Members are built in declaration order, so scratch_ exists before path_ reads it. They are
  // destroyed in reverse, so PATH is restored before the folder goes. The scratch folder comes
  // first on PATH, so this script is found before any installed program.
  FakeZenity() : path_("PATH", SearchPath(scratch_).c_str()) {
    const std::string script = (scratch_.path() / "zenity").string();
    // $0 is the script's own path, so the argument, answer and status files sit next to it.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                          << "cat \"$0.answer\"\n"
                          << "exit $(cat \"$0.status\")\n";
    // Without the execute bit the program could not be started.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  void Answer(const std::string& text, int status) const {
    std::ofstream((scratch_.path() / "zenity.answer").string()) << text;
    std::ofstream((scratch_.path() / "zenity.status").string()) << status;
  }
  static std::string SearchPath(const test_support::ScratchFolder& folder) {
    const char* old = std::getenv("PATH");
    // Falls back to "/usr/bin:/bin" when PATH is unset.
    return folder.path().string() + ":" + (old != nullptr ? old : "/usr/bin:/bin");
  }
  std::string Args() const {
    std::ifstream in((scratch_.path() / "zenity.args").string());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  test_support::ScratchFolder scratch_;
  test_support::ScopedEnv path_;
};

TEST(ZenityProgram, StartedWithItsArgumentsAndReadThroughThePipe) {
  FakeZenity fake;
  ZenityDialogs zenity;
  ASSERT_TRUE(zenity.Available());
  PlatDialogContent content;
  content.kind = PLAT_DIALOG_INPUT;
  // Quotes, $ and backticks would be expanded by a shell; the recorded arguments below show them
  // unchanged.
  content.text = "it's $HOME; `id`";
  fake.Answer("42 bees\n", 0);
  PlatDialogAnswer answer;
  int32_t handle = zenity.Open(content);
  ASSERT_GE(handle, 0);
  ASSERT_TRUE(zenity.Poll(handle, true, &answer));
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.text, "42 bees");
  // The recorded list has no program name, since "$@" leaves out $0, and no --title, because the
  // caption is empty.
  EXPECT_EQ(fake.Args(), "--entry\n--text=it's $HOME; `id`\n--entry-text=\n--ok-label=OK\n"
                         "--cancel-label=Cancel\n")
      << "each value one argument, no shell between";

  // Status 1 is read as cancelled.
  fake.Answer("", 1);
  handle = zenity.Open(content);
  ASSERT_TRUE(zenity.Poll(handle, true, &answer));
  EXPECT_FALSE(answer.accepted);
  // Polling a handle that has already answered returns true at once, even without waiting.
  EXPECT_TRUE(zenity.Poll(handle, false, &answer)) << "a closed handle answers at once";
}

}  // namespace
