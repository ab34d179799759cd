// Groups of game-level builtin-variable rows. Each appends its rows, in
// their order, at its place in the game-level list.
#pragma once

// argument_relative, argument, argument0 to argument15, argument_count.
void VariableRows_AddScriptContext();
// game_display_name to program_directory.
void VariableRows_AddGameIdentity();
// background_visible to background_alpha: the eight slots of the room.
void VariableRows_AddBackgroundSlots();
// view_visible to view_camera: the eight views of the room.
void VariableRows_AddViewSlots();
// caption_score, caption_lives, caption_health.
void VariableRows_AddCaptions();
// fps, fps_real.
void VariableRows_AddFrameRates();
// error_occurred, error_last.
void VariableRows_AddErrors();
// The platform's six read-only rows, after the game-level list.
void Platform_RegisterVariables();
