// The per-frame view update (camera updates or following, the port
// records the pointer is converted through, the port scales) and the
// fitting of the render size to the room at room start.
#pragma once

void View_UpdateAll();
void View_FitWindowToRoom();
