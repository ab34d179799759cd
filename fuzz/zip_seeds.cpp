// Writes the seeds of the zip extraction's fuzz target with libzip: nested
// names, a folder entry, an empty file, stored and deflated entries.
#include <zip.h>

#include <string>

#include "fuzz/seed_files.h"

namespace {

// libzip reads the bytes when the archive is closed: they must outlive it.
bool Add(zip_t* archive, const char* name, const std::string& bytes, bool deflate) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return zip_set_file_compression(archive, zip_uint64_t(index),
                                  deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string path = std::string(folder_arg) + "/tree.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return 1;
  const std::string hello = "hello", text(300, 'a'), empty;
  bool ok = Add(archive, "a/b.txt", hello, false) && Add(archive, "a/c.txt", text, true) &&
            Add(archive, "empty.txt", empty, false) && zip_dir_add(archive, "d", 0) >= 0;
  ok = zip_close(archive) == 0 && ok;
  return ok ? 0 : 1;
}
