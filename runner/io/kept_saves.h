// Write-backs of the game's open files that did not reach the disk. Closing
// a file tells the game nothing, so each failure is said on the error
// console with the path and the reason, and the bytes are kept in memory:
// the file's next write-back replaces them, and what is still kept when
// the game shuts down is written once more. Main thread only.
#pragma once

#include <cstdint>

// After a write-back of the name (as it was handed to the write): when it
// failed (error: the write's errno), says so and keeps the bytes; when it
// worked, forgets an older failure of the same file.
void KeptSaves_Note(const char* name, const void* bytes, int32_t count, bool written, int error);
// At shutdown: writes each kept file once more, unless the file changed on
// the disk since its failure (something else saved it); what fails again is
// said lost. Forgets them all.
void KeptSaves_RetryAll();
int32_t KeptSaves_Count();
