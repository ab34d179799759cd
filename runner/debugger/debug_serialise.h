// The records debugger replies carry, written at the reply's position:
// values, texts, the captured output and the page counts of data
// structures. Little-endian, packed.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

// The kind word, then the payload its kind carries (none for most kinds).
void Debug_WriteValue(IBuffer* reply, const RValue* value);
// The same for a value released right after (a watch's result, a getter's):
// its array or object is not handed out, as it may be gone at the next
// read.
void Debug_WriteTransientValue(IBuffer* reply, const RValue* value);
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

class CInstance;
class KKObjectBase;
struct VMContext;

// The objects (kind 6 values) replies carried since the game last ran: the
// only addresses an object read takes; forgotten with the arrays.
KKObjectBase* Debug_HandedOutObject(uint64_t address);

// A text of at most 255 bytes as usual; a longer one as 256, its first 255
// bytes and a zero.
void Debug_WriteShortString(IBuffer* reply, const char* text);
// An instance's id, else 0xFFFFFFFF and the object's value record (the
// unset kind alone for none).
void Debug_WriteInstanceRef(IBuffer* reply, KKObjectBase* object);
// The instance record: its fields in the debugger's order, then its
// variables.
void Debug_WriteInstance(IBuffer* reply, CInstance* instance);
// The variable lists, each a u32 count then its entries; with on = false
// the count 0 alone.
void Debug_WriteInstanceVariables(IBuffer* reply, CInstance* instance, bool on);
void Debug_WriteLocals(IBuffer* reply, KKObjectBase* owner, bool on);
void Debug_WriteGlobals(IBuffer* reply, bool on);
void Debug_WriteObjectMembers(IBuffer* reply, KKObjectBase* object, bool on);
// The running script's arguments, then every frame outside the current
// position, newest first; without on 0xFFFFFFFF alone.
void Debug_WriteCallStack(IBuffer* reply, VMContext* current, bool on);

// State flags of the state read.
constexpr uint32_t DEBUG_STATE_ROOM_INSTANCES = 1u << 0;
constexpr uint32_t DEBUG_STATE_RENDER = 1u << 1;
constexpr uint32_t DEBUG_STATE_TEXTURES = 1u << 2;
constexpr uint32_t DEBUG_STATE_GLOBALS = 1u << 3;
constexpr uint32_t DEBUG_STATE_LOCALS = 1u << 4;
constexpr uint32_t DEBUG_STATE_SELF = 1u << 5;
constexpr uint32_t DEBUG_STATE_CALL_STACK = 1u << 6;

void Debug_WritePausedState(IBuffer* reply, uint32_t flags);
void Debug_WriteRunningState(IBuffer* reply, uint32_t flags);
void Debug_WriteRoomInstances(IBuffer* reply, bool on);
// The render-state words, draw colour, alpha and the forced-depth flag;
// the texture-table size, the application surface and every surface id.
// Without on, u32 0 alone.
void Debug_WriteRenderState(IBuffer* reply, bool on);
void Debug_WriteTextureList(IBuffer* reply, bool on);
// The image record of read 18: the texture's whole area read back, when a
// display runs, the texture exists and its bytes fit the reply's budget
// (which they then use up); false, writing nothing, otherwise.
bool Debug_WriteImage(IBuffer* reply, int32_t texture_id, int32_t surface_id, int64_t* budget);
void Debug_WriteDSTableSizes(IBuffer* reply);
// The text waiting for the debugger after a runtime error (the empty text
// when none), which is then dropped.
void Debug_WritePendingError(IBuffer* reply);

// Command 2: the game data the debugger names code and places breakpoints
// by.
class DebugSocket;
void Debug_SendGameData(DebugSocket* socket, IBuffer* reply);

class CCode;
// A text from the request: u32 n, then n bytes, as a new zero-terminated
// block (the caller frees it with MM_Free); null when the request ends
// first.
char* Debug_ReadText(IBuffer* request);
// Runs the code with errors suppressed, in the running script's self,
// other and locals (none when no script runs); on an error the result is
// the text "Unable to evaluate" and the answer false.
bool Debug_RunCode(const char* name, CCode* code, RValue* result);
// A breakpoint's condition block, patched and run; false when it is
// refused or its run raised an error.
bool Debug_EvaluateCondition(const uint8_t* bytes, int32_t size, RValue* result);
// Read 10: per watch its id and the value record of its result.
void Debug_ReadWatches(IBuffer* request, IBuffer* reply);
