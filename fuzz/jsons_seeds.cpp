// Writes the seed corpus of the JSON-struct library's fuzz target: valid
// and broken JSON texts of each kind, a cipher text, and the best-times
// file with its default table under the game's key.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jsons_seeds <folder>\n");
    return 2;
  }
  const char* seeds[] = {
      "{\"easy\": {\"hours\": 0, \"minutes\": 1, \"seconds\": 23.5}, \"norm\": null}",
      "[1, -0.5e3, +7, 007, true, false, null, \"a\\u00e9\\n\", [], {},]",
      "\"\\uD83D\\uDE00 \\u12G4\"",
      "[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]",
      "{\"a\" 1}",
      "1e400",
      "\xC2\xA0\xE3\x80\x80[\"\xC3\xA9\", x]",
      "9Ewq8w==",
      "2m/N7CSQ8muCuC4ipNnHXe6ZEnocm9iZR1B6SMQC0BCRWfc111H0uRtrPBTH0fllVJmikfIPkOmzLCn8/Dltx8HhzcwMbz35GN0Ld5L74HF6daG2L4XsfgXWlwoI6knsxq2oZJ3IMY9TKzK0KBoeov7khe1kJ4Hahn5ZXcNrpLbzbMNyrT9qlw==",
  };
  int n = 0;
  for (const char* seed : seeds) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 1;
    std::fputs(seed, file);
    if (std::fclose(file) != 0) return 1;
  }
  return 0;
}
