// Starting and ending the game and its rooms: the per-game resets, the
// first room, switching rooms, the order in which creation events, the
// game and room events and the creation codes run, the persistent
// instances carried from room to room, and the persistent rooms kept for
// the next visit.
#pragma once

#include <cstdint>

class CRoom;

// Set by the debugger link while it holds the game: no frames step.
extern bool g_DebuggerHold;

// The per-game values back to their start: draw colour (layer mode),
// lives -1, score 0, no cursor sprite, frame counter 0, transition kind 0.
void Run_ResetGameCounters();
// Runs the extensions' start walk, then enters the first room of the room
// order and the room a creation event asked for; without a room to start
// (or when the walk fails) the game runs with no room.
void StartGame();
// Makes the room current (a kept persistent room, or a new copy of its
// template), brings in the carried instances, runs the creation events of
// the instances it made, Game Start (first room), the room's creation code
// and Room Start, each followed by the deferred step and the purge. An
// index outside the room table starts nothing.
void StartRoom(int32_t index, bool first);
// Room End (and with ending_game the clean-up of persistent instances and
// Game End) to the room's instances, then its persistent instances go to
// the carry list; a persistent room stays for the next visit with its
// other instances out of their class lists and the id map, any other room
// goes.
void EndRoom(bool ending_game);
// Run by every room end after the views' part: the input frees its
// virtual buttons. Null: nothing.
extern void (*g_RoomEndInput)();
// The extensions' initialisation functions, run by StartGame before the
// first room, and their finalisation functions, run by EndGame after the
// rooms are gone. False (after the error is reported): the game does not
// start, or the rest of its end is skipped. Null: nothing to run.
struct GameExtensionWalks {
  bool (*start)() = nullptr;
  bool (*end)() = nullptr;
};
extern GameExtensionWalks g_GameExtensionWalks;
// EndRoom, then StartRoom of the index.
void SwitchRoom(int32_t index);
// Ends the room with Game End, destroys every live room and the carried
// instances, and runs a full collection.
void EndGame();
void Run_SetCurrentRoom(CRoom* room);

// Whether an instance of that id waits to be carried into the next room.
bool CarryList_HoldsId(int32_t id);
// The carried instances leave the room with their class kept.
void CarryList_LeaveRoom(CRoom* room);
// Shutdown: the instances still waiting to be carried go to the collector.
void Run_FreeCarryList();
// Test support and start-up: nothing carried, nothing running.
void RoomLifecycle_Reset();
