// A path drawn as a line strip in the draw colour.
#pragma once

class CPath;

// Absolute: at the path's own place moved by (x, y); otherwise its start
// moved to (x, y). One vertex per 4 pixels of length (halves to even),
// one more for a closed path; nothing below one.
void Draw_Path(const CPath* path, float x, float y, bool absolute);
