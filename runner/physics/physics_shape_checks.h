// The checks the library makes of shapes and bodies, made before the values
// reach it: its build aborts the process on a failed check.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

// Points the library can make a polygon of: 3 to 8 of them, at least three
// apart once welded, enclosing an area.
bool PhysicsShape_PolygonAcceptable(const b2Vec2* points, int32_t count);
// At least 2 points (3 for a loop), neighbours apart.
bool PhysicsShape_ChainAcceptable(const b2Vec2* points, int32_t count, bool loop);
// A failed check of the library's, reported through the printer the hook
// installed; silent without one.
void PhysicsShape_ReportCheck(const char* check);
// The printer: a failed check is a runtime error of its text and a blank.
void PhysicsWorld_AssertPrinter(bool passed, const char* check);
// The library's build aborts on its own checks and takes no handler for
// them; this installs the printer for the checks made on our side of the
// calls. Start-up runs it when debugging is on.
void PhysicsWorld_InstallAssertHook();
// Back to silent checks.
void PhysicsWorld_RemoveAssertHook();
