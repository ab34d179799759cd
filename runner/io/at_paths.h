// Turns the at signs in the names of a folder's files into folders.
#pragma once

// Each plain file (not a folder, hidden or read-only) of the folder whose
// name holds "@" moves to the path with every "@" made a separator, the
// folders on the way created. A name with an empty, "." or ".." part
// (which would lead outside the folder or nowhere), a name of 2048 bytes or
// more, and a name whose target exists are left alone.
void File_MoveAtPaths(const char* folder);
