// The builtin groups. A group's label is written before its registrars run,
// also for a group none of whose families is part of the runner yet.
#include "runner/rooms/builtin_registration.h"

#include <array>
#include <cstring>

#include "runner/base/console.h"
#include "runner/data/audio_services.h"
#include "runner/ds/builtins_ds.h"
#include "runner/instances/builtins_game.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/script/builtins_math.h"
#include "runner/script/builtins_misc.h"
#include "runner/structs/js_builtins.h"

namespace {

void Function_Sound_Register() { g_AudioServices.register_builtins(); }

struct BuiltinGroup {
  const char* label;
  void (*registrars)();
  // The rows a layer above the world adds after the group's own.
  void (*upper_registrars)();
};

constexpr std::array<BuiltinGroup, 19> kDefaultGroups = {{
    {"HighScore..", nullptr, nullptr},
    {"Game..", Function_Game_Register, nullptr},
    {"Math..", Function_Math_Register, nullptr},
    {"Graphic..", nullptr, nullptr},
    {"Action..", nullptr, nullptr},
    {"File..", Function_File_Register, nullptr},
    {"Resource..", nullptr, nullptr},
    {"Interaction..", nullptr, nullptr},
    {"3D..", nullptr, nullptr},
    {"Particle..", nullptr, nullptr},
    {"Misc..", Function_Misc_Register, nullptr},
    {"DS..", Function_Data_Structures_Register, nullptr},
    {"Sound..", Function_Sound_Register, nullptr},
    {"Physics..", nullptr, nullptr},
    {"Gamepad..", nullptr, nullptr},
    {"Buffers..", Buffer_Manager_Register, nullptr},
    {"Networking..", nullptr, nullptr},
    {"Shaders..", nullptr, nullptr},
    {"Vael..", JS_RegisterLanguageBuiltins, nullptr},
}};

// Constant-initialised, so a layer may install before any other static.
std::array<BuiltinGroup, kDefaultGroups.size()> g_groups = kDefaultGroups;

}  // namespace

void BuiltinGroup_SetRegistrar(const char* label, void (*registrars)()) {
  for (BuiltinGroup& group : g_groups) {
    if (std::strcmp(group.label, label) == 0) group.upper_registrars = registrars;
  }
}

void BuiltinGroup_SetOwnRegistrar(const char* label, void (*registrars)()) {
  for (BuiltinGroup& group : g_groups) {
    if (std::strcmp(group.label, label) == 0) group.registrars = registrars;
  }
}

void BuiltinGroups_Reset() {
  g_groups = kDefaultGroups;
}

void InitVSLFunctions() {
  for (const BuiltinGroup& group : g_groups) {
    SilentConsole->Output("%s", group.label);
    if (group.registrars != nullptr) group.registrars();
    if (group.upper_registrars != nullptr) group.upper_registrars();
  }
  SilentConsole->Output("Fini\n");
}
