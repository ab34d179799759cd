// Writes the seeds of the WAV reader's fuzz target into a folder: images
// of the four accepted formats and a few with extra or odd chunks.
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tools/datafile/sound_chunk.h"

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  const std::vector<uint8_t> samples(24, 0x7F);
  bool ok = true;
  for (int32_t channels : {1, 2}) {
    for (int32_t bits : {8, 16}) {
      ok = ok && Seeds_Save(folder + "/pcm_" + std::to_string(channels) + "x" +
                                std::to_string(bits) + ".wav",
                            datafile::WavImage(channels, bits, 22050, samples));
    }
  }
  // A list chunk of odd size between the format and the samples.
  std::vector<uint8_t> listed = datafile::WavImage(1, 16, 8000, samples);
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  listed.insert(listed.begin() + 36, list.begin(), list.end());
  ok = ok && Seeds_Save(folder + "/listed.wav", listed);
  return ok ? 0 : 1;
}
