// The builtins of other platforms: stubs with fixed answers.
#pragma once

// The phone tile rows and the names bound to the -1 stub; the "Vael.."
// group's registrar calls it.
void Platform_RegisterOtherPlatformFunctions();
// The Windows 8 and UWP rows, after the "Vael.." group's own.
void InitWin8Functions();
// The push-notification rows, after the Steam group.
void InitPushFunctions();
