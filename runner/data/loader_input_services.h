// What the data loader asks of the input layer above it, which installs the
// entries (Input_InstallServices); null: nobody is asked.
#pragma once

#include <cstdint>

class IniFile;

struct LoaderInputServices {
  // A game file picked when none is named: a new memory-manager text, or
  // null.
  char* (*pick_game_file)();
  // Where "OPTN" hands its window colour (the window control).
  void (*window_colour)(uint32_t rgb);
  // Where "options.ini" goes right after it is opened, for the sections of
  // the layers above (the input's virtual buttons).
  void (*ini_opened)(IniFile* document);
};
extern LoaderInputServices g_LoaderInputServices;
