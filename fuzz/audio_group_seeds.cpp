// Writes the seeds of the audio-group file's fuzz target into a folder: the
// group file of its game as the writer makes it, and one whose entries are
// all empty.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/audio_group_fuzz_game.h"

namespace {

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<datafile::SoundRecord> sounds = audio_group_fuzz::Sounds();
  bool ok = Save(folder + "/group.dat", datafile::AudioGroupFile(sounds, 1));
  for (datafile::SoundRecord& s : sounds) s.audio.clear();
  ok = ok && Save(folder + "/empty_entries.dat", datafile::AudioGroupFile(sounds, 1));
  return ok ? 0 : 1;
}
