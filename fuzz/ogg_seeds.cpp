// Writes the seeds of the Ogg decoding's fuzz target into a folder: the
// encoded tone fixtures, whole and cut short.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool Save(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  int n = 0;
  for (const char* path : {OGG_FIXTURE_MONO, OGG_FIXTURE_STEREO}) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    ok = ok && !whole.empty();
    ok = ok && Save(folder + "/tone" + std::to_string(n) + ".ogg", whole);
    const std::vector<char> cut(whole.begin(), whole.begin() + long(whole.size() * 7 / 10));
    ok = ok && Save(folder + "/tone" + std::to_string(n) + "_cut.ogg", cut);
    ++n;
  }
  return ok ? 0 : 1;
}
