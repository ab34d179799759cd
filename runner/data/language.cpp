// Reading the "LANG" chunk: a header of counts, the key offsets, then one
// record per language (two label offsets and one text offset per key).
#include "runner/data/language.h"

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_walk.h"

LanguageTable g_Languages;

namespace {

constexpr uint64_t kHeaderBytes = 12;

// The text at the offset of the word at `at`: null for offset 0; false
// when the word or its text lies outside the image.
bool TextAt(const DataImage& image, uint64_t at, const char** out) {
  uint32_t offset = 0;
  if (!DataImage_ReadU32(image, at, &offset)) return false;
  if (offset == 0) {
    *out = nullptr;
    return true;
  }
  *out = DataImage_Text(image, offset);
  return *out != nullptr;
}

bool Reject(const char* why) {
  Language_Free();
  return DataFile_Reject("LANG", "%s", why);
}

}  // namespace

bool Language_Load(const DataImage& image, uint64_t body, uint64_t length) {
  Language_Free();
  uint32_t languages = 0;
  uint32_t keys = 0;
  if (length < kHeaderBytes || !DataImage_ReadU32(image, body + 4, &languages) ||
      !DataImage_ReadU32(image, body + 8, &keys)) {
    return Reject("header larger than the chunk");
  }
  const auto l = int32_t(languages);
  const auto k = int32_t(keys);
  if (l < 1 || k < 1) return true;
  // Every key takes a word, and every language K + 2 words.
  const uint64_t words = (length - kHeaderBytes) / 4;
  if (uint64_t(k) > words || uint64_t(l) > (words - uint64_t(k)) / (uint64_t(k) + 2)) {
    return Reject("counts larger than the chunk");
  }
  g_Languages.language_count = l;
  g_Languages.key_count = k;
  g_Languages.keys = static_cast<const char**>(MM_Alloc(uint64_t(k) * sizeof(const char*)));
  g_Languages.languages = static_cast<Language*>(MM_Alloc(uint64_t(l) * sizeof(Language)));
  for (int32_t i = 0; i < k; ++i) {
    if (!TextAt(image, body + kHeaderBytes + 4 * uint64_t(i), &g_Languages.keys[i])) {
      return Reject("key text outside the file");
    }
  }
  for (int32_t n = 0; n < l; ++n) {
    const uint64_t record =
        body + kHeaderBytes + 4 * uint64_t(k) + uint64_t(n) * (uint64_t(k) + 2) * 4;
    Language& language = g_Languages.languages[n];
    language.texts = static_cast<const char**>(MM_Alloc(uint64_t(k) * sizeof(const char*)));
    if (!TextAt(image, record, &language.label) ||
        !TextAt(image, record + 4, &language.second_label)) {
      return Reject("label text outside the file");
    }
    for (int32_t i = 0; i < k; ++i) {
      if (!TextAt(image, record + 8 + 4 * uint64_t(i), &language.texts[i])) {
        return Reject("text outside the file");
      }
    }
  }
  g_Languages.current = 0;
  return true;
}

void Language_Free() {
  for (int32_t n = 0; n < g_Languages.language_count; ++n) {
    if (g_Languages.languages != nullptr) MM_Free(g_Languages.languages[n].texts);
  }
  MM_Free(g_Languages.languages);
  MM_Free(g_Languages.keys);
  g_Languages = LanguageTable{};
}
