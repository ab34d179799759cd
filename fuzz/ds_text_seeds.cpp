// Writes the seed corpus of the data-structure text target: a kind byte
// (bit 7: legacy encoding) followed by a text of that kind, among them the
// older versions, the legacy encoding and the unversioned map form; JSON
// texts for json_decode and json_parse, and secure map bodies (Base64 of a
// JSON text, the tag put in front by the target).
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

namespace {

const char* const kSeeds[] = {
    "\x00" "6700000000000000",
    "\x00" "650000000100000001000000610000000000000000000000",
    "\x01" "CB0000000200000000000000020000000000000000000000F03F050000000500000000000000",
    "\x02" "2F0100000100000000000000000000000000F03F",
    "\x02" "2E010000010000000200000001000000020000000000000000000000F03F0000000000000000000040",
    "\x02" "2D0100000100000002000000020000000100000001000000016100000001000000010000000162",
    "\x82" "2F010000010000000100000000000000000000000200000068690000",
    "\x03" "9301000001000000010000000100000061000000000000000000000040",
    "\x03" "0:3FF0000000000000:4000000000000000",
    "\x03" "3:61:62,1:6162:4",
    "\x04" "F7010000020000000000000000000000000000400A00000001000000000000000100000078000000000000000000F03F",
    "\x06" "{ \"a\": [1, 2.5, \"@i64@20000000000001$i64$\", {\"n\": null}], \"b\": true }",
    "\x06" "[1,\"x\"]",
    "\x06" "{bad",
    "\x07" "[1, {\"a\": 2, \"s\": \"t\\u000c\"}, [], {}]",
    "\x08" "eyAiYSI6IFsgMS4wIF0gfQA=",
    "\x88" "eyB9AA==",
    "\x05" "5B0200000200000001000000070000000300000005000000000000000000000000000000F03F0A00000001000000000000000D000000000000000000F03F",
};

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  int n = 0;
  for (const char* seed : kSeeds) {
    // The kind byte may be 0: it is the first byte, the text follows it.
    const std::string text = std::string(1, seed[0]) + (seed + 1);
    if (!Seeds_Save(std::string(folder) + "/seed" + std::to_string(n++),
                    std::vector<uint8_t>(text.begin(), text.end()))) {
      return 1;
    }
  }
  return 0;
}
