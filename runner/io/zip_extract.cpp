// Zip extraction over libzip: entries by index, each read whole into memory
// and written through the save area's checked, one-step write.
#include "runner/io/zip_extract.h"

#include <zip.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runner/base/console.h"
#include "runner/io/load_save.h"

namespace {

// Upper bound, in bytes, on folder + "/" + name before the entry is written.
constexpr size_t kMaxPath = 1023;

// Reads the entry whole: false when libzip reports an error. A read that
// gave fewer bytes than asked sets *short_read.
bool ReadEntry(zip_t* archive, zip_uint64_t index, std::vector<uint8_t>* bytes, bool* short_read) {
  zip_file_t* entry = zip_fopen_index(archive, index, 0);
  if (entry == nullptr) return false;
  size_t done = 0;
  bool ok = true;
  // Stops when the buffer is full, on a read error, or when libzip reports the entry's end (0
  // bytes); bytes never read stay zero.
  while (done < bytes->size()) {
    const zip_int64_t got = zip_fread(entry, bytes->data() + done, bytes->size() - done);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    // For a 100-byte entry, a first read of 60 bytes sets the flag and a second read of 40 fills
    // the buffer.
    if (size_t(got) < bytes->size() - done) *short_read = true;
    done += size_t(got);
  }
  zip_fclose(entry);
  return ok;
}

// Returns the number of entries in the archive, not the number written; every path through it ends
// by discarding the archive.
int32_t Extract(zip_t* archive, const char* folder, int64_t limit) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  int64_t total = 0;
  // Said once for the archive: a hostile one can cut every read short.
  bool short_read = false;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = zip_uint64_t(i);
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (name == nullptr || zip_stat_index(archive, index, 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
      DebugOutputConsole->Output("UNZIP: unreadable entry %lld skipped\n", (long long)i);
      continue;
    }
    // Folders and empty files: nothing is made.
    if (stat.size == 0) continue;
    if (!Zip_IsSafeEntryName(name)) {
      DebugOutputConsole->Output("UNZIP: refused entry name %s\n", name);
      continue;
    }
    // Testing stat.size against limit first keeps a huge size out of the signed comparison; total
    // never exceeds limit, so limit - total stays non-negative. With limit 1000 and total 900, a
    // 150-byte entry is refused and a 100-byte one brings total to 1000.
    if (stat.size > zip_uint64_t(limit) || int64_t(stat.size) > limit - total) {
      DebugOutputConsole->Output(
          "UNZIP: entry %s refused: the archive extracts more than %lld "
          "bytes\n",
          name, (long long)limit);
      continue;
    }
    // Counted before the path and read checks, so an entry skipped later still uses up its share
    // of the limit.
    total += int64_t(stat.size);
    const std::string path = std::string(folder) + "/" + name;
    if (path.size() > kMaxPath) {
      DebugOutputConsole->Output("UNZIP: entry name too long: %s\n", name);
      continue;
    }
    // Zero-filled, so a short read leaves zeros at the tail instead of stale memory.
    std::vector<uint8_t> bytes(size_t(stat.size), 0);
    if (!ReadEntry(archive, index, &bytes, &short_read)) {
      DebugOutputConsole->Output("UNZIP: entry %s could not be read\n", name);
      continue;
    }
    if (!LoadSave_WriteSaveFile(path.c_str(), bytes.data(), int32_t(bytes.size()))) {
      DebugOutputConsole->Output("UNZIP: Failed to write compressed file entry :o");
    }
  }
  if (short_read) DebugOutputConsole->Output("read underflow detected\n");
  zip_discard(archive);
  return int32_t(count);
}

}  // namespace

bool Zip_IsSafeEntryName(const char* name) {
  // Empty and absolute names are refused, and any backslash is refused so another separator cannot
  // hide a "..".
  if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
  if (std::strchr(name, '\\') != nullptr) return false;
  std::string_view rest = name;
  // Each '/'-separated part is checked: "a/../b" is refused at "..", while "a..b/c" and "a//b"
  // pass.
  while (!rest.empty()) {
    const size_t end = rest.find('/');
    if (rest.substr(0, end) == "..") return false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

int32_t Zip_ExtractArchive(const char* path, const char* folder, int64_t limit) {
  // Opened by the save area's rules, so no link leads the read out of it.
  FILE* file = LoadSave_fopenUTF8(path, "rb");
  zip_error_t error;
  zip_error_init(&error);
  // Once the source exists it holds the file; if making the source fails, the file is closed here.
  zip_source_t* source = file != nullptr ? zip_source_filep_create(file, 0, -1, &error) : nullptr;
  if (source == nullptr && file != nullptr) std::fclose(file);
  zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    // When opening fails, the caller still holds the source, so it is freed here.
    if (source != nullptr) zip_source_free(source);
    DebugOutputConsole->Output("Unable to open %s for decompression\n", path);
    return 0;
  }
  return Extract(archive, folder, limit);
}

int32_t Zip_ExtractArchiveFromMemory(const void* bytes, size_t size, const char* folder,
                                     int64_t limit) {
  zip_error_t error;
  zip_error_init(&error);
  // libzip reads the caller's bytes in place without freeing them, so they must stay valid until
  // Extract returns.
  zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
  zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    DebugOutputConsole->Output("Unable to open an archive in memory for decompression\n");
    return 0;
  }
  return Extract(archive, folder, limit);
}
