// The views layer's place at start-up: the draw pass as the frame's draw
// stage, the surfaces for buffers, the application surface, port scales and
// cameras for the pointer's conversion, and the cameras' part in rooms.
#pragma once

void Views_InstallServices();
// Every camera, surface and draw-pass value back to the start.
void Views_Reset();
