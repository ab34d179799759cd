// Writes the seeds of the response header lines' target: a plain response,
// repeated names, bare LF and CR line ends, lines without ": ", an empty
// name and a value holding ": ".
#include <string>
#include <vector>

#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
  const char* folder_arg = Seeds_Folder(argc, argv);
  if (folder_arg == nullptr) return 2;
  const std::string folder = folder_arg;
  const std::string seeds[] = {
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\n",
      "HTTP/1.1 302 Found\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nLocation: /x\r\n\r\n",
      "HTTP/1.0 404 Not Found\nServer: s\rDate: d\n\nX:no-space\r\n: empty name\r\n",
      "HTTP/1.1 200 OK\r\nLink: <a>; rel=\"b: c\"\r\nX-Y: \r\n\r\n",
  };
  int n = 0;
  for (const std::string& seed : seeds) {
    if (!Seeds_Save(folder + "/seed" + std::to_string(n++) + ".txt",
                    std::vector<uint8_t>(seed.begin(), seed.end()))) {
      return 1;
    }
  }
  return 0;
}
