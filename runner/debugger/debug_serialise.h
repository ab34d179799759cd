// The records debugger replies carry, written at the reply's position:
// values, texts, the captured output and the page counts of data
// structures. Little-endian, packed.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

// The kind word, then the payload its kind carries (none for most kinds).
void Debug_WriteValue(IBuffer* reply, const RValue* value);
// u32 length (bytes + 1), the bytes and a zero; null as "<null>".
void Debug_WriteString(IBuffer* reply, const char* text);
// The captured console text (empty when none), which is then emptied.
void Debug_WriteOutput(IBuffer* reply);
// Writes the total and the count of the page from *start (a negative start
// becomes 0, and the page is the whole list only when it holds at most 50);
// a start past the total gives a negative count. Gives the count.
int32_t Debug_WritePageCount(IBuffer* reply, int32_t total, int32_t* start);

// The arrays whose addresses replies carried since the game last ran: the
// only addresses an array read takes. The link forgets them whenever the
// game runs a frame and when the debugger goes, as code may free them.
void* Debug_HandedOutArray(uint64_t address);
void Debug_ForgetHandedOut();
