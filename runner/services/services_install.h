// The platform services' place at start-up: the platform tick and the
// Steam pump in the frame step, the pause event from the window, the
// "Vael.." and Steam builtin groups, the queued script callbacks in the
// asynchronous stage, the platform constants and the shutdown steps.
#pragma once

void Services_InstallServices();
// Pause flags, virtual keys and Steam back to the start.
void Services_Reset();
