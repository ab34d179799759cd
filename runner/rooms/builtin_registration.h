// Registers every builtin group in its fixed order while the first loading
// pass reads the header, writing each group's label to the start-up trace.
#pragma once

void InitVSLFunctions();

// The rows of a group ("Interaction..") that a layer above the
// world registers, after the group's own; an unknown label does nothing.
void BuiltinGroup_SetRegistrar(const char* label, void (*registrars)());
// A layer above the world that owns a group's own rows ("Vael..") takes
// the place of its registrars; an unknown label does nothing.
void BuiltinGroup_SetOwnRegistrar(const char* label, void (*registrars)());
// Every group back to the registrars of the world and below.
void BuiltinGroups_Reset();
