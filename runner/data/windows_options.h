// The "Windows" section of "options.ini": the vertex-buffer method, the
// alternate sync method and the sleep margin, each unless the command line
// already gave it.
#pragma once

class IniFile;

struct WindowsOptions {
  bool single_vertex_buffer = false;
  bool no_vertex_buffer = false;
  bool alternate_sync = false;  // also set by "-manualvsync"
  // Set by the command line's switches of the same settings.
  bool vertex_buffer_method_set = false;  // "-multivb", "-novb"
  bool sleep_margin_set = false;          // "-sleepmargin"
};
extern WindowsOptions g_WindowsOptions;

// "VertexBufferMethod", "AlternateSyncMethod", "SleepMargin" (decimal
// integers), each skipped when absent or without a value; null does
// nothing. The sleep margin goes to the frame timing, never below 0.
void Options_ReadWindowsSection(IniFile* ini);
