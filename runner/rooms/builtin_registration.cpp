// The builtin groups. A group's label is written before its registrars run,
// also for a group none of whose families is part of the runner yet.
#include "runner/rooms/builtin_registration.h"

#include <array>
#include <cstring>

#include "runner/base/console.h"
#include "runner/foundation/gc.h"
#include "runner/script/builtins_variable.h"
#include "runner/structs/js_builtins.h"

namespace {

void MiscRegistrars() {
  Function_Variable_Register();
  Function_GC_Register();
}

struct BuiltinGroup {
  const char* label;
  void (*registrars)();
  // The rows a layer above the world adds after the group's own.
  void (*upper_registrars)();
};

constexpr std::array<BuiltinGroup, 19> kDefaultGroups = {{
    {"HighScore..", nullptr, nullptr}, {"Game..", nullptr, nullptr},
    {"Math..", nullptr, nullptr},      {"Graphic..", nullptr, nullptr},
    {"Action..", nullptr, nullptr},    {"File..", nullptr, nullptr},
    {"Resource..", nullptr, nullptr},  {"Interaction..", nullptr, nullptr},
    {"3D..", nullptr, nullptr},        {"Particle..", nullptr, nullptr},
    {"Misc..", MiscRegistrars, nullptr}, {"DS..", nullptr, nullptr},
    {"Sound..", nullptr, nullptr},     {"Physics..", nullptr, nullptr},
    {"Gamepad..", nullptr, nullptr},   {"Buffers..", nullptr, nullptr},
    {"Networking..", nullptr, nullptr}, {"Shaders..", nullptr, nullptr},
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
