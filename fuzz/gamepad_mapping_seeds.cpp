// Writes the seed corpus of the mapping-text target into a folder: the
// built-in rows' shapes, every kind of value with modifiers, values too
// short for the places the parser reads, numbers too large, and line ends
// of every kind.
#include <cstdio>
#include <string>

namespace {

bool Save(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

const std::string kSeeds[] = {
    "# Windows - DINPUT\n"
    "8f0e1200000000000000504944564944,Acme,platform:Windows,x:b2,a:b0,b:b1,y:b3,back:b8,"
    "start:b9,dpleft:h0.8,dpdown:h0.4,dpright:h0.2,dpup:h0.1,leftshoulder:b4,lefttrigger:b5,"
    "rightshoulder:b6,righttrigger:b7,leftstick:b10,rightstick:b11,leftx:a0,lefty:a1,rightx:a3,"
    "righty:a2,\n",
    "03000000,Pad,platform:Linux,a:+a1~,b:-a2,x:a10~,y:h12.3,guide:,start:q3,back:b99999999999",
    "\r\n01,One,leftx:h,lefty:h1,rightx:a,righty:b\r\n\r\n02,Two,platform:iOS,dpup:h0.99999999999",
    "x,y,platform:Mac OS X,a:b-1,b:a-2147483648,dpdown:h-5 7,dpleft:h 3.4,lefttrigger:b2147483647",
    "no commas\n,,\n,,a\n,,a:\n,,:b1\nA,B,A:B1,LEFTX:A0,Platform:ANDROID",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gamepad_mapping_seeds <folder>\n");
    return 2;
  }
  int n = 0;
  for (const std::string& seed : kSeeds) {
    if (!Save(std::string(argv[1]) + "/seed" + std::to_string(n++), seed)) return 1;
  }
  return 0;
}
