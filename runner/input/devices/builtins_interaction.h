// The Interaction group of builtins: splash settings, message and error
// builtins, and the keyboard and mouse rows.
#pragma once

#include <cstdint>

struct SplashSettings {
  char* caption;
  bool fullscreen;
  bool border;
  int32_t width;
  int32_t height;
  bool adapt;
  bool top;
  int32_t colour;
  bool main_window;
  double scale;
  bool cursor;
  bool interrupt;
  bool stop_key;
  bool stop_mouse;
};
// Written by the splash builtins; nothing reads them here.
extern SplashSettings g_SplashSettings;

// The window caption becomes the game's display name (or the default
// caption), then the group's rows are registered in their order.
void Interaction_RegisterFunctions();

void Interaction_Reset();
