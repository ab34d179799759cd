// The frame stage of the events that depend on where an instance is:
// Outside Room, Intersect Boundary, and per view Outside View and
// Intersect View Boundary.
#pragma once

void Run_OtherEvents();
