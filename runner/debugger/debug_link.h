// The debugger link: present, never started. Without a server every entry
// that needs one returns at once; the rest of this serves a server that a
// start-up routine (tests only, so far) attaches. Whether a debugger is
// connected and its step state live with the interpreter (DebuggerState),
// the pause with the main loop (g_DebuggerHold), the message log with the
// interpreter too (Debug_AddMessage).
#pragma once

#include <cstdint>

class DebugServer;
class DebugSocket;
class IBuffer;
struct ThreadObject;

// Packets start with this kind word, and so does every reply.
constexpr uint32_t DEBUG_PACKET_KIND = 0xBE11C0DE;
// The second word of a debugger packet.
constexpr uint32_t DEBUG_PACKET_HEADER_SIZE = 44;
// The three words a debugger logs in with, and the runner's answer.
constexpr uint32_t DEBUG_LOGIN_REQUEST[3] = {DEBUG_PACKET_KIND, 0x6E69676C, 1};  // "lgin"
constexpr uint32_t DEBUG_LOGIN_ANSWER[3] = {DEBUG_PACKET_KIND, 0x6E69676F, 1};   // "ogin"
// The longest packet a debugger socket takes; a longer one closes it.
constexpr int32_t DEBUG_PACKET_LIMIT = 1 << 20;
// Captured console text, zero included.
constexpr uint32_t DEBUG_OUTPUT_CAPACITY = 32768;
constexpr int32_t DEBUG_FPS_SAMPLE_CAPACITY = 128;

struct DebugLinkState {
  DebugServer* server = nullptr;  // owned; null while the link is not running
  bool quitRequested = false;
  // Hold the game at start until a debugger lets it run.
  bool waitForDebugger = false;
  // Announcing the game to a debugger host by datagrams.
  bool pingActive = false;
  int32_t pingSocket = -1;         // socket-table row
  const char* pingHost = nullptr;  // kept by whoever turns announcing on
  int32_t pingPort = 0;
  int64_t lastPingTime = 0;    // µs
  int64_t lastUpdateTime = 0;  // µs, the last service of the link
  // Console text for the debugger.
  char* output = nullptr;
  uint32_t outputLength = 0;
  uint32_t outputCapacity = 0;
  // Frame rates sampled while running: one by one in the newer runtime
  // (at most 128), else summed.
  float* fpsSamples = nullptr;
  int32_t fpsSampleCount = 0;
  int32_t fpsSampleCapacity = 0;
  float fpsSum = 0.0f;
  ThreadObject* thread = nullptr;  // while a modal dialog blocks the main thread
  int32_t pickedInstance = -1;     // the instance last picked with the mouse
  bool lastMouseState = false;     // the left button as picking last saw it
  // A runtime error's text while the game waits for the debugger (not owned).
  const char* pendingErrorText = nullptr;
};
extern DebugLinkState g_DebugLink;

// Start-up step "Debug Init Remote Interface": nothing; the link stays
// unstarted.
void Debug_InitRemoteInterface();
// Services the link once; without a server it returns at once and changes
// nothing.
void Debug_Update();

// Tests only: the link takes the server (and destroys it when the debugger
// has quit). Its login is not authenticated and its commands name raw
// addresses, so a server listening anywhere but 127.0.0.1 is refused
// (destroyed, false).
bool Debug_AttachServer(DebugServer* server);

// The server's side of a debugger socket. Login: true when the 12 bytes
// are the debugger's three words (answered with the runner's three); else
// "ERROR: login failed" and the server frees the socket.
bool Debug_Login(DebugSocket* socket, const uint8_t* bytes, int32_t size);
// A block received on a debugger socket: true when it was a debugger packet
// (handled), false for the ordinary data path.
bool Debug_ReceiveBlock(DebugSocket* socket, const uint8_t* bytes, int32_t size);
// The debugger's socket went: breakpoints cleared, game resumed, link
// disconnected.
void Debug_SocketClosed();

void Debug_SetConnected(bool on);
void Debug_SetPaused(bool on);

// Services the server once with the game's own code words in place: the
// saved words go back first and the break words again after, unless
// suspended.
void Debug_ProcessServer();
// The pause loop: holds the game and services the link until the debugger
// lets it run (false) or asks for a step (true).
bool Debug_WaitWhilePaused();
// Command 6: steps into (0), over (1) or out of (2) the current line.
void Debug_Step(int32_t mode);
// Command 14: the breakpoints stay suspended until the new game starts.
void Debug_RestartGame();
// The main loop, between ending the old game and starting the new one.
void Debug_RearmAfterRestart();
// The interpreter's break handler reaches the link through these while a
// server runs.
void Debug_InstallBreakHooks(bool on);

// The draw colour and alpha and the surface table live above the link too:
// the views install these. Without them the records read as none.
struct DebugDrawServices {
  uint32_t (*draw_colour)() = nullptr;
  int32_t (*draw_alpha)() = nullptr;  // 0..255
  int32_t (*application_surface)() = nullptr;
  int32_t (*surface_texture)(int32_t surface) = nullptr;  // -1 for none
  // Every surface id in the table's hash order.
  void (*for_each_surface)(void (*visit)(int32_t surface, void* context), void* context) = nullptr;
};
extern DebugDrawServices g_DebugDrawServices;
// When the left button went down since the last look: the first live
// instance of the room's list under the mouse becomes pickedInstance (-1
// for none).
void Debug_PickInstance();

// Announcing: at most every half second while pingActive.
void Debug_PingHost();
void DebuggerDestroyIPSocket();

// Keeps the link answering while a modal dialog blocks the main thread.
void Debug_StartThread();
void Debug_StopThread();

// Console text for the debugger: a text that would take the captured
// length above 32766 bytes is dropped whole.
void Debug_CaptureOutput(const char* text);

// The length of the packet at the front of the bytes, from its command's
// layout (conditions: breakpoints carry them, as in the newer runtime): 0
// while the bytes end before it, -1 for one longer than the limit.
int32_t Debug_PacketLength(const uint8_t* bytes, int32_t size, bool conditions);
// A debugger server on 127.0.0.1 at the port (0: any free one), or null.
// Nothing in the runner starts one.
DebugServer* Debug_CreateLoopbackServer(int32_t port, int32_t* bound_port);

// Packets (one whole packet per block) and replies. Every read stops at
// the packet's end.
void ProcessDebugPacket(DebugSocket* socket, IBuffer* replyBuffer, const uint8_t* packet,
                        int32_t size);
void Debug_ProcessReadRequest(int32_t command, DebugSocket* socket, const uint8_t* packet,
                              int32_t size);
// The body of one read sub-command, read from the request and written to
// the reply.
void Debug_ReadCommand(int32_t command, IBuffer* request, IBuffer* reply);
void Debug_SendReply(DebugSocket* socket, const uint8_t* bytes, int32_t n);
// The debug companion file, whole, after a header without command word.
void Debug_SendKKDebug(DebugSocket* socket, IBuffer* reply);

// The clock the link stamps with; tests set their own (null: the
// runtime's).
int64_t Debug_Now();
void Debug_SetClock(int64_t (*now)());
// Stops the thread, destroys the server, frees the samples and the
// captured text; everything back to its start.
void Debug_Reset();
