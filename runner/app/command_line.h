// The command-line switches: the start-up settings the rest of the runner
// reads (game file, diagnostics, crash dumps, audio, window, input
// recording, headless running, frame timing), and every argument kept for
// the parameter builtins. The command line is a list of arguments, the
// program path first; an argument is one token whatever it holds.
#pragma once

#include <cstdint>

struct CommandLine {
  int32_t count;
  const char* const* arguments;
};

// What the switches set that has no other home. Texts are own copies; a
// new value frees the old one.
struct CommandLineSettings {
  // Reset by every parse.
  bool no_external_calls = false;  // "-ext"
  bool record_input = false;       // "-record"
  bool playback_input = false;     // "-playback"
  bool no_audio = false;           // "-noaudio"
  // Kept from one pass of the restart loop to the next.
  char* game_file = nullptr;  // "-game", else the default game file
  bool vm_trace = false;
  bool crash_dumps = false;
  bool full_crash_dumps = false;
  char* crash_dump_folder = nullptr;
  char* exit_game = nullptr;     // the game to run when this one ends
  char* folder = nullptr;        // "-dir"
  char* debug_path = nullptr;    // "-kkdebugpath"
  char* input_file = nullptr;    // "-record" and "-playback"
  bool software = false;
  bool intel = false;
  bool network_debug = false;
  bool vanilla_graphics = false;
  bool headless = false;
  char* profile_dump_file = nullptr;
  int32_t profile_dump_seconds = 0;
  bool sleep_margin_set = false;
  bool multiple_vertex_buffers = false;  // "-multivb"
  bool no_vertex_buffers = false;        // "-novb"
  bool compress_textures = false;
  bool manual_vsync = false;
  bool no_direct_input = false;
  bool run_test = false;
};
extern CommandLineSettings g_CommandLine;

// The resets of every parse, then (with a line) every token compared with
// the switches, whole and case-sensitively, in table order; tokens that
// match none are ignored. A switch at the end takes an empty argument.
void ParseCommandLine(const CommandLine* line);
// Takes the argument at position as the current token and appends it to
// the parameter list; the position after it. At the end: an empty token,
// the position unchanged.
int32_t CommandLine_NextToken(int32_t position, const CommandLine& line);
const char* CommandLine_Token();

// The tokens of the last parse, in order.
int32_t CommandLine_ParameterCount();
// Null outside 0 .. count - 1.
const char* CommandLine_Parameter(int32_t index);

// Frees the texts and the parameter list; the settings back to their start.
void CommandLine_Free();
