// One frame step of the current room.
#pragma once

void Run_Frame();
