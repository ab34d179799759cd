// The switch table and the parameter list.
#include "runner/app/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

CommandLineSettings g_CommandLine;

namespace {

// Grow as needed: no token is cut and no parameter dropped.
std::string g_token;
std::vector<std::string> g_parameters;

char* g_output_file = nullptr;
char* g_debug_output_file = nullptr;

void Assign(char** slot, const char* text) {
  MM_Free(*slot);
  *slot = String_Duplicate(text);
}

const char* NextArgument(const CommandLine& line, int32_t* position) {
  *position = CommandLine_NextToken(*position, line);
  return CommandLine_Token();
}

// Leading spaces, an optional sign, then digits to the end, in range.
bool ReadDecimal(const char* name, const char* text, int32_t* value) {
  const char* at = text;
  while (*at == ' ') ++at;
  const char* digits = (*at == '+' || *at == '-') ? at + 1 : at;
  bool ok = *digits >= '0' && *digits <= '9';
  char* end = nullptr;
  errno = 0;
  const long long number = ok ? std::strtoll(at, &end, 10) : 0;
  ok = ok && errno == 0 && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX;
  if (!ok) {
    OutputConsole->Output("%s needs a whole number, not \"%s\"\n", name, text);
    return false;
  }
  *value = int32_t(number);
  return true;
}

using SwitchEffect = bool (*)(const CommandLine& line, int32_t* position);

struct SwitchRow {
  const char* name;
  SwitchEffect effect;
};

bool Flag(bool* flag) {
  *flag = true;
  return true;
}

bool TextArgument(const CommandLine& line, int32_t* position, char** slot) {
  Assign(slot, NextArgument(line, position));
  return true;
}

CommandLineSettings& S() { return g_CommandLine; }

// In the order the tokens are compared with them.
const SwitchRow kSwitches[] = {
    {"-debug",
     [](const CommandLine&, int32_t*) {
       // Only a runner started without a game may debug one.
       if (S().game_file == nullptr) {
         g_GameOptions.debug_mode = true;
         DebugOverlayFlags = DEBUG_OVERLAY_SHOWN;
       }
       return true;
     }},
    {"-trace", [](const CommandLine&, int32_t*) { return Flag(&g_VMTrace); }},
    {"-vmtrace", [](const CommandLine&, int32_t*) { return Flag(&S().vm_trace); }},
    {"-ext", [](const CommandLine&, int32_t*) { return Flag(&S().no_external_calls); }},
    {"-noerrors",
     [](const CommandLine&, int32_t*) {
       g_ErrorOptionShowDialog = false;
       return true;
     }},
    {"-oldexec",
     [](const CommandLine&, int32_t*) {
       Code_SetExecutionEnabled(false);
       return true;
     }},
    {"-noaudio", [](const CommandLine&, int32_t*) { return Flag(&S().no_audio); }},
    {"-inawindow",
     [](const CommandLine&, int32_t*) {
       GameHeader_SetWindowForced(true);
       return true;
     }},
    {"-minidump", [](const CommandLine&, int32_t*) { return Flag(&S().crash_dumps); }},
    {"-fullminidump",
     [](const CommandLine&, int32_t*) {
       S().full_crash_dumps = true;
       return Flag(&S().crash_dumps);
     }},
    {"-outputdebugstring",
     [](const CommandLine&, int32_t*) {
       Console_SetDebuggerOutput(true);
       return true;
     }},
    {"-minidumpdir",
     [](const CommandLine& line, int32_t* p) {
       return TextArgument(line, p, &S().crash_dump_folder);
     }},
    {"-game",
     [](const CommandLine& line, int32_t* p) { return TextArgument(line, p, &S().game_file); }},
    {"-exit",
     [](const CommandLine& line, int32_t* p) { return TextArgument(line, p, &S().exit_game); }},
    {"-dir",
     [](const CommandLine& line, int32_t* p) { return TextArgument(line, p, &S().folder); }},
    {"-kkdebugpath",
     [](const CommandLine& line, int32_t* p) { return TextArgument(line, p, &S().debug_path); }},
    {"-record",
     [](const CommandLine& line, int32_t* p) {
       S().record_input = true;
       return TextArgument(line, p, &S().input_file);
     }},
    {"-steam",
     [](const CommandLine&, int32_t*) {
       g_GameHeaderFlags.steam = true;
       return true;
     }},
    {"-software", [](const CommandLine&, int32_t*) { return Flag(&S().software); }},
    {"-intel", [](const CommandLine&, int32_t*) { return Flag(&S().intel); }},
    {"-audiodebug",
     [](const CommandLine&, int32_t*) {
       DebugOverlayFlags |= DEBUG_OVERLAY_AUDIO;
       return true;
     }},
    {"-networkdebug", [](const CommandLine&, int32_t*) { return Flag(&S().network_debug); }},
    {"-vanillaGFX", [](const CommandLine&, int32_t*) { return Flag(&S().vanilla_graphics); }},
    {"-playback",
     [](const CommandLine& line, int32_t* p) {
       S().playback_input = true;
       return TextArgument(line, p, &S().input_file);
     }},
    {"-output",
     [](const CommandLine& line, int32_t* p) { return TextArgument(line, p, &g_output_file); }},
    {"-debugoutput",
     [](const CommandLine& line, int32_t* p) {
       return TextArgument(line, p, &g_debug_output_file);
     }},
    {"-headless",
     [](const CommandLine&, int32_t*) {
       S().headless = true;
       S().crash_dumps = true;
       GC_SetHeadless(true);
       MemoryManager_SetHeadless(true);
       g_ErrorHeadless = true;
       return true;
     }},
    {"-profiledump",
     [](const CommandLine& line, int32_t* p) {
       TextArgument(line, p, &S().profile_dump_file);
       return ReadDecimal("-profiledump", NextArgument(line, p), &S().profile_dump_seconds);
     }},
    {"-sleepmargin",
     [](const CommandLine& line, int32_t* p) {
       int32_t margin = 0;
       if (!ReadDecimal("-sleepmargin", NextArgument(line, p), &margin)) return false;
       Timing_SetSleepMargin(margin);
       g_WindowsOptions.sleep_margin_set = true;
       return Flag(&S().sleep_margin_set);
     }},
    {"-multivb",
     [](const CommandLine&, int32_t*) {
       g_WindowsOptions.vertex_buffer_method_set = true;
       return Flag(&S().multiple_vertex_buffers);
     }},
    {"-novb",
     [](const CommandLine&, int32_t*) {
       g_WindowsOptions.vertex_buffer_method_set = true;
       g_WindowsOptions.no_vertex_buffer = true;
       return Flag(&S().no_vertex_buffers);
     }},
    {"-compresstextures",
     [](const CommandLine&, int32_t*) { return Flag(&S().compress_textures); }},
    {"-manualvsync",
     [](const CommandLine&, int32_t*) {
       g_WindowsOptions.alternate_sync = true;
       return Flag(&S().manual_vsync);
     }},
    {"-nodirectinput", [](const CommandLine&, int32_t*) { return Flag(&S().no_direct_input); }},
    {"-runTest", [](const CommandLine&, int32_t*) { return Flag(&S().run_test); }},
};

const SwitchRow* FindSwitch(const std::string& token) {
  for (const SwitchRow& row : kSwitches) {
    if (token == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

int32_t CommandLine_NextToken(int32_t position, const CommandLine& line) {
  g_token.clear();
  if (position < 0 || position >= line.count) return position;
  const char* argument = line.arguments[position];
  g_token = argument != nullptr ? argument : "";
  g_parameters.push_back(g_token);
  return position + 1;
}

const char* CommandLine_Token() { return g_token.c_str(); }

bool ParseCommandLine(const CommandLine* line) {
  Code_SetExecutionEnabled(true);
  DebugOverlayFlags = 0;
  g_GameOptions.debug_mode = false;
  S().no_external_calls = false;
  S().record_input = false;
  S().playback_input = false;
  S().no_audio = false;
  GameHeader_SetWindowForced(false);
  if (line == nullptr) return true;

  g_parameters.clear();
  bool ok = true;
  int32_t position = 0;
  while (ok && position < line->count) {
    position = CommandLine_NextToken(position, *line);
    if (const SwitchRow* row = FindSwitch(g_token)) ok = row->effect(*line, &position);
  }
  Console_Configure(g_output_file, g_debug_output_file);
  return ok;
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
  s = CommandLineSettings{};
  g_token.clear();
  g_token.shrink_to_fit();
  g_parameters.clear();
  g_parameters.shrink_to_fit();
}
