// The miscellaneous group's families of the script core: the debug rows,
// the date rows and the game speed. The group's order, with the families
// of the layers above, is the application's (app/builtin_registration.cpp).
#pragma once

void Function_Debug_Register();
void Function_Date_Register();
// game_set_speed, game_get_speed.
void GameSpeed_RegisterFunctions();
