// Running another game file: the game asks for one (and for the game to
// return to when that one ends); the tick then ends the loop, and after
// shutdown the next pass of the restart loop starts it with a command line
// naming both. A game started with "-exit" returns to that game when it
// ends.
#pragma once

// Keeps copies; a null or empty return game: none.
void StartUp_RequestGameChange(const char* game, const char* return_game);
bool StartUp_GameChangeRequested();
// After shutdown: the next command line and the restart, for a requested
// game, or else for a start with "-exit". The arguments are a list, so a
// path may hold any character.
void StartUp_GameChange();
// Forgets a request.
void GameChange_Reset();
