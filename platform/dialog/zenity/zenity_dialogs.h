// Every kind of dialog through the zenity program: started directly with
// an argument list (never through a shell), its answer read from a pipe,
// its exit status telling OK (0) from Cancel. It never outlives the game,
// and a termination request closes it (as Cancel).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

class ZenityDialogs : public PlatDialogBackend {
 public:
  ~ZenityDialogs() override;
  const char* Name() const override { return "zenity"; }
  int32_t Open(const PlatDialogContent& content) override;
  bool Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) override;

  // Whether the program is on the PATH (looked up once).
  bool Available();

 private:
  struct Running {
    pid_t pid = -1;
    int pipe = -1;
    int watch = -1;  // PlatHelpers_Watch
    PlatDialogKind kind = PLAT_DIALOG_MESSAGE;
    std::string output;
  };
  std::map<int32_t, Running> running_;
  int32_t next_ = 0;
  int available_ = -1;
};

// The program's arguments for the dialog, the program's name first. Texts
// shown as markup have "&", "<" and ">" escaped.
std::vector<std::string> Zenity_Arguments(const PlatDialogContent& content);
// The answer from the program's output and exit status (0 accepts).
PlatDialogAnswer Zenity_Answer(PlatDialogKind kind, const std::string& output, int status);
