// Loading of the OpenGL entry points.
#include "platform/gpu/gl/gl_api.h"

#include <cstring>

bool GlApi_Load(GlApi* api, GlProcLookup lookup, void* context) {
  bool complete = true;
// Expands once per list entry: Name is looked up as "glName" and cast to its pointer type. A
// missing one stays null and marks the set incomplete, and the rest still load.
#define GL_API_LOAD(type, name)                                    \
  api->name = reinterpret_cast<type>(lookup(context, "gl" #name)); \
  if (api->name == nullptr) complete = false;
  GL_API_FUNCTIONS(GL_API_LOAD)
#undef GL_API_LOAD
  return complete;
}

bool GlApi_HasExtension(const GlApi& api, const char* name) {
  GLint count = 0;
  // Uses the indexed count and GetStringi, the form that a core profile supports.
  api.GetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* extension = reinterpret_cast<const char*>(api.GetStringi(GL_EXTENSIONS, i));
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

bool GlApi_ListHasWord(const char* list, const char* word) {
  if (list == nullptr) return false;
  size_t length = std::strlen(word);
  for (const char* p = std::strstr(list, word); p != nullptr; p = std::strstr(p + 1, word)) {
    // A match counts only at word boundaries, so "EGL_KHR_image" is not found inside
    // "EGL_KHR_image_base".
    if ((p == list || p[-1] == ' ') && (p[length] == '\0' || p[length] == ' ')) return true;
  }
  return false;
}
