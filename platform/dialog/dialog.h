// Dialogs that ask the player something: a text, yes or no, a message to
// acknowledge, a user name and password, a file to open or save. The
// runner asks through one back end: "sdl" (message and question boxes),
// "zenity" (every kind, started as a program of its own), the desktop's
// pair of them, "scripted" for tests, and "none" where no dialog can be
// shown (no display, or no zenity for the kinds that need it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum PlatDialogKind : int32_t {
  PLAT_DIALOG_INPUT = 0,
  PLAT_DIALOG_QUESTION = 1,
  PLAT_DIALOG_MESSAGE = 2,
  PLAT_DIALOG_LOGIN = 3,
  PLAT_DIALOG_OPEN_FILE = 4,
  PLAT_DIALOG_SAVE_FILE = 5,
};

// One entry of a file dialog's filter list.
struct PlatFileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.png"
};

struct PlatDialogContent {
  PlatDialogKind kind = PLAT_DIALOG_MESSAGE;
  // Modeless dialogs are polled once per frame; modal ones are waited for.
  bool modal = true;
  std::string caption;  // file dialogs: the title (empty: the tool's own)
  std::string text;     // the prompt or message
  // Input: the default text; login: the default user name; file dialogs:
  // the default file name.
  std::string default_text;
  std::string default_password;  // login
  std::string directory;         // file dialogs: the starting folder
  std::vector<PlatFileFilter> filters;
  // The size the dialog was fitted to, in pixels; 0: the back end's own.
  int32_t width = 0;
  int32_t height = 0;
};

// Wipes its password (and the text of a login) when it goes.
struct PlatDialogAnswer {
  PlatDialogAnswer() = default;
  PlatDialogAnswer(const PlatDialogAnswer&) = default;
  PlatDialogAnswer& operator=(const PlatDialogAnswer&) = default;
  ~PlatDialogAnswer();

  // OK, Yes or a chosen file; false for Cancel, No, a closed dialog and a
  // dialog that could not be shown.
  bool accepted = false;
  std::string text;      // the entered text, user name or chosen path
  std::string password;  // login
};

// Overwrites the text's bytes before it is emptied.
void PlatDialog_Wipe(std::string* text);

class PlatDialogBackend {
 public:
  virtual ~PlatDialogBackend() = default;
  virtual const char* Name() const = 0;
  // A handle of the dialog now open, or -1 when it cannot be shown.
  virtual int32_t Open(const PlatDialogContent& content) = 0;
  // True once the dialog is answered: *answer holds the answer and the
  // handle is closed. With wait set, returns only then.
  virtual bool Poll(int32_t handle, bool wait, PlatDialogAnswer* answer) = 0;
};

// The back end in use: the one set, else the desktop's where a display is
// named and usable, else none.
PlatDialogBackend* PlatDialog_Backend();
// Null goes back to choosing as above.
void PlatDialog_SetBackend(PlatDialogBackend* backend);
// Every dialog cancelled (headless runs).
PlatDialogBackend* PlatDialog_None();

// The script form of a filter ("desc|*.png;*.jpg|desc2|*.txt": descriptions
// and patterns alternate, a pattern's masks are separated by ";") as a
// list; a description without its pattern is left out.
std::vector<PlatFileFilter> PlatDialog_ParseFilter(const char* filter);
