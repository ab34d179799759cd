// The frame's background until views and layers draw the room: the window
// colour, then the room's background colour where the room shows it.
#pragma once

class CRoom;

// Clears the screen target and its depth; room may be null (no room: the
// window colour only).
void Room_ClearFrame(const CRoom* room);
