// Whole-sound work of the Ogg manager: decoding a compressed sound into one
// sample buffer at prepare time, and reading a sound's length and format.
#include <algorithm>
#include <cstring>

#include "runner/audio/audio_main.h"
#include "runner/audio/kkopenal.h"
#include "runner/audio/ogg_audio.h"
#include "runner/audio/ogg_channel.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/io/load_save.h"

namespace {

// Every packet takes at least one byte of its page and yields at most 4096
// frames, so a total beyond that is a claim the data cannot keep.
constexpr int64_t kMaxFramesPerByte = 4096;

const char* NameOf(const SoundAsset* s) { return s->file_name != nullptr ? s->file_name : ""; }

// Maps the file name into the game's folder; the path when that file exists.
bool MapStreamPath(const SoundAsset* s, char* path) {
  path[0] = '\0';
  if (s->file_name == nullptr) return false;
  LoadSave_MapToBundlePath(path, 1024, s->file_name);
  return path[0] != '\0' && LoadSave_BundleFileExists(s->file_name);
}

}  // namespace

int32_t COggAudio::DecompressOgg(SoundAsset* s) {
  if (s->compressed_data == nullptr || s->compressed_length <= 0) return 0;
  OutputConsole->Output("Decoding ogg %s ...\n", NameOf(s));
  SOggChannel channel;
  OggChannel_Init(&channel);
  channel.current_sound = s;
  const int32_t code = OggChannel_OpenMemory(&channel, false);
  if (code != 0) {
    OutputConsole->Output("Error %d opening ogg stream for %s\n", code, NameOf(s));
    return 0;
  }
  const vorbis_info* info = ov_info(&channel.decoder, -1);
  const int64_t total = ov_pcm_total(&channel.decoder, -1);
  if (info == nullptr || total <= 0) {
    OutputConsole->Output("Error %d opening ogg stream for %s\n", int(total < 0 ? total : 0),
                          NameOf(s));
    OggChannel_Close(&channel);
    return 0;
  }
  const int64_t frame_bytes = info->channels == 1 ? 2 : 4;
  const int64_t frames = std::min(total, int64_t(s->compressed_length) * kMaxFramesPerByte);
  const int64_t size = frames * frame_bytes;
  auto* block = size <= INT32_MAX ? static_cast<uint8_t*>(MM_AllocNoZero(uint64_t(size))) : nullptr;
  if (block == nullptr) {
    OutputConsole->Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n",
                          static_cast<long long>(size), NameOf(s));
    OggChannel_Close(&channel);
    return 0;
  }
  int64_t done = 0;
  while (done < size) {
    int bitstream = 0;
    const long r = ov_read(&channel.decoder, reinterpret_cast<char*>(block + done),
                           int(size - done), &bitstream);
    if (r < 0) OutputConsole->Output("ov_read error: %d\n", int(r));
    if (r <= 0) break;
    done += r;
  }
  if (done != size) {
    OutputConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(done),
                          int(size));
  }
  int32_t buffer = 0;
  alGenBuffers(1, &buffer);
  if (!alIsBuffer(buffer)) {
    MemoryManager::Free(block);
    OggChannel_Close(&channel);
    return 0;
  }
  alBufferData(buffer, info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block,
               int32_t(done), int32_t(info->rate));
  Audio_CheckALError("DecompressOgg: alBufferData");
  OggChannel_Close(&channel);
  // A refused block (nothing decoded, or a part frame of a stream of more
  // than two channels) is not the buffer's, so it would never be freed.
  int32_t held = 0;
  alGetBufferi(buffer, AL_SIZE, &held);
  if (done == 0 || held != int32_t(done)) {
    MemoryManager::Free(block);
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  return buffer;
}

void COggAudio::ReadInfo(SoundAsset* s) {
  char path[1024];
  if (s->streamed && s->stream_path == nullptr) {
    if (!MapStreamPath(s, path)) {
      OutputConsole->Output("can't find file for %s at %s\n", NameOf(s), path);
      return;
    }
    const size_t n = std::strlen(path) + 1;
    s->stream_path = static_cast<char*>(MM_Alloc(n));
    std::memcpy(s->stream_path, path, n);
  }
  SOggChannel channel;
  OggChannel_Init(&channel);
  channel.current_sound = s;
  if (OggChannel_Open(&channel, false) != 0) return;
  const vorbis_info* info = ov_info(&channel.decoder, -1);
  const int64_t total = ov_pcm_total(&channel.decoder, -1);
  if (info != nullptr && info->rate > 0) {
    s->length = total < 0 ? 0.0f : float(total) / float(info->rate);
    s->sample_rate = int32_t(info->rate);
    s->channel_count = info->channels;
    s->total_frames = total;
  }
  OggChannel_Close(&channel);
}
