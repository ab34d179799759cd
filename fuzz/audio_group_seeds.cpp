// Writes the seeds of the audio-group file's fuzz target into a folder: the
// group file of its game as the writer makes it, and one whose entries are
// all empty.
#include <string>
#include <vector>

#include "fuzz/audio_group_fuzz_game.h"
#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  std::vector<datafile::SoundRecord> sounds = audio_group_fuzz::Sounds();
  bool ok = Seeds_Save(folder + "/group.dat", datafile::AudioGroupFile(sounds, 1));
  for (datafile::SoundRecord& s : sounds) s.audio.clear();
  ok = ok && Seeds_Save(folder + "/empty_entries.dat", datafile::AudioGroupFile(sounds, 1));
  return ok ? 0 : 1;
}
