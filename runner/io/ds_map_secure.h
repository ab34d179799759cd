// Secure map files and buffers: the machine tag and the four map builtins
// that save a map behind it and load it back.
#pragma once

// This machine's tag: 80 lower-case hexadecimal characters (two salted
// SHA-1 digests of the device id) and a terminator, in a new memory-manager
// block the caller frees.
char* DsMapSecure_MakeMachineTag();
// Whether the first 80 characters of the text are this machine's tag; a
// zero byte ends the comparison of an 8-character half.
bool DsMapSecure_CheckMachineTag(const char* text);
// ds_map_secure_save, ds_map_secure_load, ds_map_secure_load_buffer,
// ds_map_secure_save_buffer, right after the map rows.
void DsMapSecure_Register();
