// Turns the at signs in the names of the current folder's files into folders.
#pragma once

// Each plain file (not a folder, hidden or read-only) whose name holds "@"
// moves to the path with every "@" made a separator, the folders on the way
// created. Names of 2048 bytes or more are left alone.
void File_MoveAtPaths();
