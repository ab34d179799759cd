// Saved games: the whole running game as one stream (version 852) of the
// header, script globals, cameras, live rooms and virtual buttons, written
// at once into a buffer or a save-area file; a load is queued and performed
// by the next frame step at its start.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t SAVE_GAME_VERSION = 852;

void SaveGame_ToFile(const char* name);
// False when no buffer has the index.
bool SaveGame_ToBuffer(int32_t index);
void LoadGame_FromFile(const char* name);
bool LoadGame_QueueBuffer(int32_t index);
// Performs the queued load; false when none was queued or the stream is
// refused. A stream is checked whole before anything changes: a malformed
// one changes nothing.
bool LoadGame_RunQueued();
// True when the stream from its start holds a whole, well-formed save of
// this game (counts bounded by the bytes left, object, sprite and layer
// indices known). A different number of script globals is the runtime
// error "Save game format has changed".
bool SaveGame_CheckStream(const IBuffer* stream);
// No queued load.
void LoadGame_Reset();

void GameSave_RegisterFunctions();
