// Debugger packets: the command word, read requests (alone or in batches)
// framed into one reply each, and the debug companion file.
#include <algorithm>
#include <cstring>

#include "runner/base/console.h"
#include "runner/data/debug_file.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/debugger/debug_server.h"
#include "runner/io/buffer.h"

namespace {

// Four words: kind, 44, a word the runner does not read, the command.
constexpr int32_t kPacketHeaderBytes = 16;
constexpr int32_t kReplySizeOffset = 4;
constexpr int32_t kGameData = 2;
constexpr int32_t kPause = 3;
constexpr int32_t kRun = 4;
constexpr int32_t kIgnored = 5;
constexpr int32_t kStep = 6;
constexpr int32_t kSetBreakpoints = 9;
constexpr int32_t kRestart = 14;
constexpr int32_t kPickedInstance = 15;
constexpr int32_t kBatch = 19;
constexpr int32_t kQuit = 20;
constexpr int32_t kSendDebugInfo = 21;

// The commands answered through a read request: 1, 7, 8, 10 to 13, 16 to
// 18, and the batch.
constexpr uint32_t kReadCommands = 1u << 1 | 1u << 7 | 1u << 8 | 1u << 10 | 1u << 11 | 1u << 12 |
                                   1u << 13 | 1u << 16 | 1u << 17 | 1u << 18 | 1u << kBatch;

bool IsReadCommand(int32_t command) {
  return command >= 0 && command < 32 && (kReadCommands >> command & 1u) != 0;
}

bool ReadS32(IBuffer* request, int32_t* out) {
  RValue value;
  RValue_SetUndefined(&value);
  if (request->Read(BUFFER_S32, &value) != 0) return false;
  *out = value.i32;
  return true;
}

void WriteHeader(IBuffer* reply) {
  reply->WriteNumber(BUFFER_U32, DEBUG_PACKET_KIND);
  reply->WriteNumber(BUFFER_U32, 0);  // the size, patched when complete
}

// Patches the size word with everything written since the start and sends.
void FinishReply(DebugSocket* socket, IBuffer* reply) {
  const int32_t size = reply->position;
  RValue word;
  RValue_SetReal(&word, size);
  reply->Poke(kReplySizeOffset, BUFFER_U32, &word);
  Debug_SendReply(socket, reply->data, size);
}

}  // namespace

void ProcessDebugPacket(DebugSocket* socket, IBuffer* replyBuffer, const uint8_t* packet,
                        int32_t size) {
  if (size < kPacketHeaderBytes) {
    DebugOutputConsole->Output("ProcessDebugPacket: packet of %d bytes has no command\n", size);
    return;
  }
  int32_t command;
  std::memcpy(&command, packet + 12, sizeof command);
  if (IsReadCommand(command)) {
    Debug_ProcessReadRequest(command, socket, packet, size);
    return;
  }
  switch (command) {
    case kGameData: Debug_SendGameData(socket, replyBuffer); return;
    case kPause: Debug_SetPaused(true); return;
    case kRun: Debug_SetPaused(false); return;
    case kIgnored: return;
    case kStep: {
      if (size < kPacketHeaderBytes + 4) return;
      int32_t mode;
      std::memcpy(&mode, packet + kPacketHeaderBytes, sizeof mode);
      Debug_Step(mode);
      return;
    }
    case kSetBreakpoints: Debug_SetBreakpoints(packet, size); return;
    case kRestart: Debug_RestartGame(); return;
    case kPickedInstance:
      replyBuffer->Seek(BUFFER_SEEK_START, 0);
      WriteHeader(replyBuffer);
      replyBuffer->WriteNumber(BUFFER_U32, kPickedInstance);
      replyBuffer->WriteNumber(BUFFER_U32, uint32_t(g_DebugLink.pickedInstance));
      FinishReply(socket, replyBuffer);
      return;
    case kQuit:
      g_DebugLink.quitRequested = true;
      DebugOutputConsole->Output("Got Debugger quit command\n");
      return;
    case kSendDebugInfo: Debug_SendKKDebug(socket, replyBuffer); return;
    default:
      DebugOutputConsole->Output("ProcessDebugPacket called with unknown command %d\n", command);
  }
}

void Debug_ProcessReadRequest(int32_t command, DebugSocket* socket, const uint8_t* packet,
                              int32_t size) {
  // Read only: the request never writes to the packet's bytes.
  Buffer_Standard request(const_cast<uint8_t*>(packet), size, BUFFER_FIXED, 1, false);
  request.Seek(BUFFER_SEEK_START, kPacketHeaderBytes);
  IBuffer* reply = socket->ReplyBuffer();
  reply->Seek(BUFFER_SEEK_START, 0);
  WriteHeader(reply);
  reply->WriteNumber(BUFFER_U32, uint32_t(command));
  if (command == kBatch) {
    int32_t n = 0;
    ReadS32(&request, &n);
    // Every sub-command takes at least its own word: a count the packet
    // cannot hold is cut to what it carries.
    n = std::clamp(n, 0, (size - request.position) / 4);
    reply->WriteNumber(BUFFER_U32, n);
    for (int32_t i = 0; i < n; ++i) {
      int32_t sub = 0;
      if (!ReadS32(&request, &sub)) break;
      reply->WriteNumber(BUFFER_U32, uint32_t(sub));
      Debug_ReadCommand(sub, &request, reply);
    }
  } else {
    Debug_ReadCommand(command, &request, reply);
  }
  FinishReply(socket, reply);
}

void Debug_SendReply(DebugSocket* socket, const uint8_t* bytes, int32_t n) {
  socket->Send(bytes, n);
}

void Debug_SendKKDebug(DebugSocket* socket, IBuffer* reply) {
  reply->Seek(BUFFER_SEEK_START, 0);
  WriteHeader(reply);
  const DebugFile& file = g_DebugFile;
  // A reply's sizes are 32-bit: a file too large for one is sent as none.
  if (file.image != nullptr && file.size > 0 && file.size <= uint64_t(BUFFER_MAX_SIZE) - 8) {
    reply->WriteRawData(file.image, 1, int32_t(file.size));
  } else {
    reply->WriteNumber(BUFFER_U32, 0);
  }
  DebugOutputConsole->Output("Debug_SendKKDebug: packet size %d\n", reply->position);
  FinishReply(socket, reply);
}
