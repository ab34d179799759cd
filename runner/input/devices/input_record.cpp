// The input record file.
#include "runner/input/devices/input_record.h"

#include <cstdint>
#include <cstdio>

#include "runner/input/devices/input_state.h"

namespace {

// Recording is never on together with playback: IO_OpenInputFile clears g_record when playback is
// asked for.
bool g_record = false;
bool g_playback = false;
std::FILE* g_file = nullptr;

}  // namespace

void IO_OpenInputFile(bool record, bool playback, const char* name) {
  // Returns before closing anything, so a call without a name or without either switch leaves the
  // current file open.
  if ((!record && !playback) || name == nullptr || name[0] == '\0') return;
  IO_CloseInputFile();
  g_playback = playback;
  g_record = record && !playback;
  // "w+b" creates or empties the file. Unbuffered, so each record reaches the file as it is
  // written.
  g_file = std::fopen(name, playback ? "rb" : "w+b");
  if (g_file != nullptr) std::setvbuf(g_file, nullptr, _IONBF, 0);
}

void IO_CloseInputFile() {
  if (g_file != nullptr) std::fclose(g_file);
  g_file = nullptr;
  g_record = false;
  g_playback = false;
}

bool IO_PlaybackOn() { return g_playback; }

void IO_PlaybackStep() {
  if (g_file == nullptr) return;
  uint8_t record[IO_RECORD_SIZE];
  // A short read imports nothing, so the tables keep the last full record.
  if (std::fread(record, 1, sizeof record, g_file) != sizeof record) return;
  IO_ImportRecord(record);
}

void IO_RecordStep() {
  if (!g_record || g_file == nullptr) return;
  uint8_t record[IO_RECORD_SIZE];
  IO_ExportRecord(record);
  std::fwrite(record, 1, sizeof record, g_file);
  // Flushing each step keeps the file usable up to the last completed step even if the program
  // stops.
  std::fflush(g_file);
}
