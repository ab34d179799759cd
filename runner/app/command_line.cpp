// The switch table and the parameter list.
#include "runner/app/command_line.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm_core.h"
#include "runner/data/data_file.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/data/windows_options.h"
#include "runner/debugger/debug_overlay.h"

// ParseCommandLine resets only its four flags; the other fields keep their values from earlier
// parses until CommandLine_Free.
CommandLineSettings g_CommandLine;

namespace {

// Grow as needed: no token is cut and no parameter dropped.
std::string g_token;
// Every token that CommandLine_NextToken takes, switch arguments included, in order.
std::vector<std::string> g_parameters;

// Own copies, handed to Console_Configure once the parse ends and freed by CommandLine_Free.
char* g_output_file = nullptr;
char* g_debug_output_file = nullptr;

// Frees the old copy first, so "-game a -game b" keeps only "b".
void Assign(char** slot, const char* text) {
  MM_Free(*slot);
  *slot = String_Duplicate(text);
}

// Advances the position past one argument. At the end of the line the token is empty, so a
// trailing "-game" stores an empty name.
const char* NextArgument(const CommandLine& line, int32_t* position) {
  *position = CommandLine_NextToken(*position, line);
  return CommandLine_Token();
}

// Leading spaces, an optional sign, then the digits up to the first other
// byte; no digits give 0. A number beyond the 32-bit range stops at its
// end of the range.
int32_t ReadDecimal(const char* text) {
  const char* at = text;
  while (*at == ' ') ++at;
  const bool negative = *at == '-';
  if (*at == '+' || *at == '-') ++at;
  int64_t magnitude = 0;
  // The negative limit is one larger: "-2147483648" reaches 2147483648 and negates to INT32_MIN,
  // while "99999999999" stops at 2147483647.
  const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
  for (; *at >= '0' && *at <= '9'; ++at) {
    // Clamping at each digit keeps magnitude * 10 far inside the 64-bit range.
    magnitude = std::min(limit, magnitude * 10 + (*at - '0'));
  }
  return int32_t(negative ? -magnitude : magnitude);
}

using SwitchEffect = void (*)(const CommandLine& line, int32_t* position);

struct SwitchRow {
  const char* name;
  SwitchEffect effect;
};

void TextArgument(const CommandLine& line, int32_t* position, char** slot) {
  Assign(slot, NextArgument(line, position));
}

CommandLineSettings& S() { return g_CommandLine; }

// In the order the tokens are compared with them.
const SwitchRow kSwitches[] = {
    {"-debug",
     [](const CommandLine&, int32_t*) {
       // Only a runner started without a game may debug one.
       if (S().game_file == nullptr) {
         // Switches run in order, so "-debug -game x" turns debugging on but "-game x -debug" does
         // not; a game file kept from an earlier parse also blocks it.
         g_GameOptions.debug_mode = true;
         // Assigns rather than adds, so "-audiodebug -debug" leaves only DEBUG_OVERLAY_SHOWN,
         // while "-debug -audiodebug" keeps both flags.
         DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
       }
     }},
    {"-trace", [](const CommandLine&, int32_t*) { g_VMTrace = true; }},
    {"-vmtrace", [](const CommandLine&, int32_t*) { S().vm_trace = true; }},
    {"-ext", [](const CommandLine&, int32_t*) { S().no_external_calls = true; }},
    {"-noerrors",
     [](const CommandLine&, int32_t*) {
       g_ErrorOptionShowDialog = false;
     }},
    {"-oldexec",
     [](const CommandLine&, int32_t*) {
       Code_SetExecutionEnabled(false);
     }},
    {"-noaudio", [](const CommandLine&, int32_t*) { S().no_audio = true; }},
    {"-inawindow",
     [](const CommandLine&, int32_t*) {
       GameHeader_SetWindowForced(true);
     }},
    {"-minidump", [](const CommandLine&, int32_t*) { S().crash_dumps = true; }},
    {"-fullminidump",
     [](const CommandLine&, int32_t*) {
       S().full_crash_dumps = true;
       S().crash_dumps = true;
     }},
    {"-outputdebugstring",
     [](const CommandLine&, int32_t*) {
       Console_SetDebuggerOutput(true);
     }},
    {"-minidumpdir",
     [](const CommandLine& line, int32_t* p) {
       TextArgument(line, p, &S().crash_dump_folder);
     }},
    {"-game",
     [](const CommandLine& line, int32_t* p) { TextArgument(line, p, &S().game_file); }},
    {"-exit",
     [](const CommandLine& line, int32_t* p) { TextArgument(line, p, &S().exit_game); }},
    {"-dir",
     [](const CommandLine& line, int32_t* p) { TextArgument(line, p, &S().folder); }},
    {"-kkdebugpath",
     [](const CommandLine& line, int32_t* p) { TextArgument(line, p, &S().debug_path); }},
    {"-record",
     [](const CommandLine& line, int32_t* p) {
       S().record_input = true;
       // "-record" and "-playback" share input_file: the later switch's file wins, and both flags
       // can end up set.
       TextArgument(line, p, &S().input_file);
     }},
    {"-steam",
     [](const CommandLine&, int32_t*) {
       g_GameHeaderFlags.steam = true;
     }},
    {"-software", [](const CommandLine&, int32_t*) { S().software = true; }},
    {"-intel", [](const CommandLine&, int32_t*) { S().intel = true; }},
    {"-audiodebug",
     [](const CommandLine&, int32_t*) {
       DebugOverlayFlags |= DEBUG_OVERLAY_AUDIO;
     }},
    {"-networkdebug", [](const CommandLine&, int32_t*) { S().network_debug = true; }},
    {"-vanillaGFX", [](const CommandLine&, int32_t*) { S().vanilla_graphics = true; }},
    {"-playback",
     [](const CommandLine& line, int32_t* p) {
       S().playback_input = true;
       TextArgument(line, p, &S().input_file);
     }},
    {"-output",
     [](const CommandLine& line, int32_t* p) { TextArgument(line, p, &g_output_file); }},
    {"-debugoutput",
     [](const CommandLine& line, int32_t* p) {
       TextArgument(line, p, &g_debug_output_file);
     }},
    {"-headless",
     [](const CommandLine&, int32_t*) {
       // Headless running also turns crash dumps on and is passed on to the collector, the memory
       // manager and error reporting.
       S().headless = true;
       S().crash_dumps = true;
       GC_SetHeadless(true);
       MemoryManager_SetHeadless(true);
       g_ErrorHeadless = true;
     }},
    {"-profiledump",
     [](const CommandLine& line, int32_t* p) {
       TextArgument(line, p, &S().profile_dump_file);
       // Takes two arguments: "-profiledump p.txt 30" stores p.txt and 30 seconds; a non-numeric
       // second argument gives 0.
       S().profile_dump_seconds = ReadDecimal(NextArgument(line, p));
     }},
    {"-sleepmargin",
     [](const CommandLine& line, int32_t* p) {
       Timing_SetSleepMargin(ReadDecimal(NextArgument(line, p)));
       g_WindowsOptions.sleep_margin_set = true;
       S().sleep_margin_set = true;
     }},
    {"-multivb",
     [](const CommandLine&, int32_t*) {
       // "-multivb" and "-novb" both mark the vertex-buffer method as chosen on the command line.
       g_WindowsOptions.vertex_buffer_method_set = true;
       S().multiple_vertex_buffers = true;
     }},
    {"-novb",
     [](const CommandLine&, int32_t*) {
       g_WindowsOptions.vertex_buffer_method_set = true;
       g_WindowsOptions.no_vertex_buffer = true;
       S().no_vertex_buffers = true;
     }},
    {"-compresstextures",
     [](const CommandLine&, int32_t*) { S().compress_textures = true; }},
    {"-manualvsync",
     [](const CommandLine&, int32_t*) {
       g_WindowsOptions.alternate_sync = true;
       S().manual_vsync = true;
     }},
    {"-nodirectinput", [](const CommandLine&, int32_t*) { S().no_direct_input = true; }},
    {"-runTest", [](const CommandLine&, int32_t*) { S().run_test = true; }},
};

const SwitchRow* FindSwitch(const std::string& token) {
  for (const SwitchRow& row : kSwitches) {
    // Linear scan for an exact, case-sensitive match; the first matching row wins.
    if (token == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

int32_t CommandLine_NextToken(int32_t position, const CommandLine& line) {
  g_token.clear();
  // Nothing is appended here, so the parameter list holds only real arguments.
  if (position < 0 || position >= line.count) return position;
  const char* argument = line.arguments[position];
  // A null argument still counts: it becomes an empty token and is appended.
  g_token = argument != nullptr ? argument : "";
  g_parameters.push_back(g_token);
  return position + 1;
}

const char* CommandLine_Token() { return g_token.c_str(); }

void ParseCommandLine(const CommandLine* line) {
  // These resets come before the null check, so a null line still resets them.
  Code_SetExecutionEnabled(true);
  DebugOverlayFlags = 0;
  g_GameOptions.debug_mode = false;
  S().no_external_calls = false;
  S().record_input = false;
  S().playback_input = false;
  S().no_audio = false;
  GameHeader_SetWindowForced(false);
  if (line == nullptr) return;

  // Cleared only when there is a line, so a null line keeps the previous parameters.
  g_parameters.clear();
  int32_t position = 0;
  while (position < line->count) {
    position = CommandLine_NextToken(position, *line);
    // An effect may move the position on by taking arguments, and those are never compared with
    // the switches: "-game -debug" makes "-debug" the game file.
    if (const SwitchRow* row = FindSwitch(g_token)) row->effect(*line, &position);
  }
  // Called after all switches, so "-output" counts wherever it appears; the two files also carry
  // over from earlier parses.
  Console_Configure(g_output_file, g_debug_output_file);
}

int32_t CommandLine_ParameterCount() { return int32_t(g_parameters.size()); }

const char* CommandLine_Parameter(int32_t index) {
  if (index < 0 || index >= CommandLine_ParameterCount()) return nullptr;
  return g_parameters[size_t(index)].c_str();
}

void CommandLine_Free() {
  CommandLineSettings& s = S();
  char** texts[] = {&s.game_file,   &s.crash_dump_folder, &s.exit_game,
                    &s.folder,      &s.debug_path,        &s.input_file,
                    &s.profile_dump_file, &g_output_file,  &g_debug_output_file};
  for (char** text : texts) {
    MM_Free(*text);
    *text = nullptr;
  }
  // The settings go back to their defaults only after every text has been freed and nulled.
  s = CommandLineSettings{};
  g_token.clear();
  // shrink_to_fit gives back the storage itself, not just the contents.
  g_token.shrink_to_fit();
  g_parameters.clear();
  g_parameters.shrink_to_fit();
}
