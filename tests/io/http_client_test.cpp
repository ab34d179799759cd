// HTTP requests through their builtins' rows and the delivery pass, against
// a server of the test's own on 127.0.0.1: the worker limit and the waiting
// queue, the result maps of the text, file and buffer forms, progress while
// a body drips in, what a request sends, and the failures; HTTPS to a
// server whose certificate the test makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/builtins_file.h"
#include "runner/io/http_client.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/local_http_server.h"
#include "tests/support/local_tls_server.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace test_support;
using Texts = std::map<std::string, std::string>;

// A response whose body comes in one chunk, its length not announced.
std::string Chunked(const std::string& text) {
  char size[16];
  std::snprintf(size, sizeof size, "%zx", text.size());
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
         std::string(size) + "\r\n" + text + "\r\n0\r\n\r\n";
}

// The pairs of a map, numbers written as whole numbers where they are.
Texts PairsOf(int32_t id) {
  Texts pairs;
  CDS_Map* map = DsMap_Get(id);
  if (map == nullptr) return pairs;
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const RValue& value = map->Find(key)->value;
    std::string text = TextOf(value);
    if (RValue_Kind(&value) != KIND_STRING) {
      const double x = RValue_ToReal(&value);
      text = x == double(int64_t(x)) ? std::to_string(int64_t(x)) : std::to_string(x);
    }
    pairs[TextOf(*key)] = text;
  }
  return pairs;
}

struct Event {
  int32_t number;
  Texts pairs;
  Texts headers;  // the map "response_headers" names, while it exists
};
std::vector<Event> g_events;

void Record(int32_t number) {
  Event event{number, PairsOf(g_AsyncLoad), {}};
  if (event.pairs.count("response_headers") != 0) {
    event.headers = PairsOf(std::stoi(event.pairs["response_headers"]));
  }
  g_events.push_back(event);
}

class HttpClientTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Http_Register();
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    g_events.clear();
    g_AsyncEventServices.perform_event = Record;
  }
  void TearDown() override {
    HttpRequests_FreeAll();
    g_AsyncEventServices.perform_event = [](int32_t) {};
    Buffer_FreeAll();
    Code_Function_Free();
    CollectedTest::TearDown();
  }

  static double Call(const char* name, std::initializer_list<RValue> args) {
    return CallReal(name, args);
  }
  // Frames of the delivery pass until `count` finished events (status other
  // than 1) arrived; false after 20 seconds.
  static bool PumpUntil(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      HttpRequests_Process();
      if (Finished().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static std::vector<Event> Finished() {
    std::vector<Event> done;
    for (const Event& event : g_events) {
      if (event.pairs.at("status") != "1") done.push_back(event);
    }
    return done;
  }
  // The one finished event of a single request.
  static Event Only(double id) {
    EXPECT_TRUE(PumpUntil(1));
    std::vector<Event> done = Finished();
    EXPECT_EQ(done.size(), 1u);
    if (done.empty()) return {};
    EXPECT_EQ(done[0].number, 62);
    EXPECT_EQ(done[0].pairs["id"], std::to_string(int64_t(id)));
    return done[0];
  }
  static int32_t CountInState(int32_t state) {
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* c = g_HttpRequests; c != nullptr; c = c->next) {
      if (Request_Load(c->state) == state) ++n;
    }
    return n;
  }

  SaveAreaFixture files;
  LocalHttpServer server;
};

TEST_F(HttpClientTest, RequestsTheRowsRefuseMakeNoRequest) {
  const int32_t headers = DsMap_Create();
  DsMap_AddString(headers, "X-A", "one\r\nX-B: injected");
  const int32_t clean = DsMap_Create();
  struct Case {
    const char* name;
    std::initializer_list<RValue> args;
  };
  const std::string ok = server.Url("/x");
  const Case cases[] = {
      {"http_get", {String("ftp://127.0.0.1/x")}},
      {"http_get", {String("HTTP://127.0.0.1/x")}},
      {"http_get", {String("")}},
      {"http_post_string", {String("file:///etc/passwd"), String("a")}},
      // A file the save area refuses: no transfer.
      {"http_get_file", {String(ok.c_str()), String("../../outside.txt")}},
      {"http_request", {String(ok.c_str()), String("PUT"), Real(headers), String("t")}},
      {"http_request", {String(ok.c_str()), String("GET /y HTTP/1.1\r\nX:"), Real(clean),
                        Real(-1)}},
      {"http_request", {String(ok.c_str()), String(""), Real(clean), Real(-1)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.args), -1) << c.name;
  EXPECT_EQ(g_HttpRequests, nullptr);
  EXPECT_TRUE(server.Seen().empty());
  RValue origin = CallRow("http_get_request_crossorigin", {});
  EXPECT_EQ(TextOf(origin), "");
  RValue_Free(&origin);
}

// Eight transfers run at once; the ninth waits and starts when the first
// worker is reaped. Every request gets its event under its own id.
TEST_F(HttpClientTest, NineGetsInOneFrameRunEightAtATime) {
  server.Route("/slow", HttpRoute{{"", LocalHttpServer::Response(200, "slow")}, 300});
  std::set<std::string> ids;
  for (int i = 0; i < 9; ++i) {
    ids.insert(std::to_string(int64_t(Call("http_get", {String(server.Url("/slow").c_str())}))));
  }
  EXPECT_EQ(ids.size(), 9u);
  EXPECT_EQ(CountInState(REQUEST_WAITING_GET), 1);
  ASSERT_TRUE(PumpUntil(9));
  std::set<std::string> delivered;
  for (const Event& event : Finished()) {
    delivered.insert(event.pairs.at("id"));
    EXPECT_EQ(event.pairs.at("result"), "slow");
    EXPECT_EQ(event.pairs.at("status"), "0");
  }
  EXPECT_EQ(delivered, ids);
  EXPECT_EQ(server.Seen().size(), 9u);
}

TEST_F(HttpClientTest, TextResultsCarryStatusBodyAndTheFinalResponsesHeaders) {
  server.Answer("/missing", LocalHttpServer::Response(404, "not here"));
  server.Answer("/zero", LocalHttpServer::Response(200, std::string("ab\0cd", 5)));
  server.Answer("/cookies", LocalHttpServer::Response(
                                200, "c", "Set-Cookie: first=1\r\nSet-Cookie: second=2\r\n"));
  server.Answer("/moved", "HTTP/1.1 302 Found\r\nLocation: /final\r\nX-Hop: 1\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
  server.Answer("/final", LocalHttpServer::Response(200, "arrived", "X-Final: yes\r\n"));
  server.Answer("/empty", LocalHttpServer::Response(204, ""));
  struct Case {
    const char* path;
    const char* http_status;
    std::string result;
    const char* status;
    const char* header;
    const char* header_value;  // null: the header is absent
  };
  const Case cases[] = {
      {"/missing", "404", "not here", "0", "Content-Length", "8"},
      {"/zero", "200", "ab", "0", "Connection", "close"},
      {"/cookies", "200", "c", "0", "Set-Cookie", "first=1"},
      {"/moved", "200", "arrived", "0", "X-Final", "yes"},
      {"/moved", "200", "arrived", "0", "X-Hop", nullptr},
      {"/empty", "204", "", "-1", "Content-Length", "0"},
  };
  for (const Case& c : cases) {
    g_events.clear();
    const std::string url = server.Url(c.path);
    const double id = Call("http_get", {String(url.c_str())});
    const Event event = Only(id);
    EXPECT_EQ(event.pairs.at("url"), url) << c.path;
    EXPECT_EQ(event.pairs.at("http_status"), c.http_status) << c.path;
    EXPECT_EQ(event.pairs.at("result"), c.result) << c.path;
    EXPECT_EQ(event.pairs.at("status"), c.status) << c.path;
    const auto found = event.headers.find(c.header);
    if (c.header_value == nullptr) {
      EXPECT_EQ(found, event.headers.end()) << c.path;
    } else {
      ASSERT_NE(found, event.headers.end()) << c.path;
      EXPECT_EQ(found->second, c.header_value) << c.path;
    }
  }
  // The request's own header map went with it.
  EXPECT_EQ(DsMap_Get(std::stoi(g_events.back().pairs.at("response_headers"))), nullptr);
}

// Bodies past the first receive block, with their length announced (the
// block is sized for it, up to a limit) or not (it grows as bytes come),
// one filling the block to its last byte: every byte reaches the result.
TEST_F(HttpClientTest, LongBodiesArriveWhole) {
  std::string body;
  for (size_t i = 0; body.size() < (size_t(5) << 20); ++i) body += char('a' + i % 23);
  const struct {
    const char* path;
    std::string response;
    size_t length;
  } cases[] = {
      {"/announced", LocalHttpServer::Response(200, body.substr(0, 300000)), 300000},
      {"/past-the-limit", LocalHttpServer::Response(200, body), body.size()},
      {"/unannounced", Chunked(body.substr(0, 300000)), 300000},
      {"/block-sized", Chunked(body.substr(0, size_t(HTTP_DATA_CAPACITY))),
       size_t(HTTP_DATA_CAPACITY)},
  };
  for (const auto& c : cases) {
    g_events.clear();
    server.Answer(c.path, c.response);
    const Event event = Only(Call("http_get", {String(server.Url(c.path).c_str())}));
    EXPECT_EQ(event.pairs.at("status"), "0") << c.path;
    EXPECT_TRUE(event.pairs.at("result") == body.substr(0, c.length)) << c.path;
  }
}

// A body announced longer than the limit is refused as soon as its length
// is known, with what a body that long gives once it has come: the status
// and headers, nothing received, the error logged. The server sends a few
// bytes and then holds the rest back for a minute; neither is waited for.
// A body announced at the limit is read.
TEST_F(HttpClientTest, ABodyAnnouncedPastTheLimitIsRefusedUnread) {
  const auto head = [](int64_t length) {
    return "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\nabc";
  };
  const std::string refused =
      "HttpError:InternetReadFile: the response body is larger than 256 MiB\n\n";
  const struct {
    const char* path;
    int64_t length;
    int pause_ms;  // before the rest of the body; 0 closes at once
    const char* status;
    const char* result;
    std::string line;
  } cases[] = {
      {"/just-over", int64_t(HTTP_BODY_LIMIT) + 1, 60000, "-1", "", refused},
      {"/far-over", int64_t(1) << 40, 60000, "-1", "", refused},
      {"/at", HTTP_BODY_LIMIT, 0, "0", "abcdef", ""},
  };
  for (const auto& c : cases) {
    g_events.clear();
    server.Route(c.path, HttpRoute{{head(c.length), "def"}, c.pause_ms});
    RecordingConsole log(DebugOutputConsole);
    const Event event = Only(Call("http_get", {String(server.Url(c.path).c_str())}));
    EXPECT_EQ(event.pairs.at("http_status"), "200") << c.path;
    EXPECT_EQ(event.headers.at("X-A"), "1") << c.path;
    EXPECT_EQ(event.pairs.at("status"), c.status) << c.path;
    EXPECT_EQ(event.pairs.at("result"), c.result) << c.path;
    if (!c.line.empty()) {
      EXPECT_EQ(log.text, c.line) << c.path;
    }
  }
}

// The text result ends at the body's first zero byte wherever it arrives:
// deep in a long body, announced or not, or early in one.
TEST_F(HttpClientTest, ATextResultEndsAtTheFirstZeroByteWhereverItLies) {
  std::string body;
  for (size_t i = 0; body.size() < 300000; ++i) body += char('a' + i % 23);
  const auto with_zeros = [&](size_t at) {
    std::string text = body;
    text[at] = '\0';
    text[at + 70000] = '\0';
    return text;
  };
  const struct {
    const char* path;
    std::string response;
    size_t length;
  } cases[] = {
      {"/deep", LocalHttpServer::Response(200, with_zeros(200000)), 200000},
      {"/deep-unannounced", Chunked(with_zeros(200000)), 200000},
      {"/early", LocalHttpServer::Response(200, with_zeros(10)), 10},
      {"/early-unannounced", Chunked(with_zeros(10)), 10},
  };
  for (const auto& c : cases) {
    g_events.clear();
    server.Answer(c.path, c.response);
    const Event event = Only(Call("http_get", {String(server.Url(c.path).c_str())}));
    EXPECT_EQ(event.pairs.at("status"), "0") << c.path;
    EXPECT_TRUE(event.pairs.at("result") == body.substr(0, c.length)) << c.path;
  }
}

// A chunked body: progress events, one per frame, with no known length and
// a growing count, then the whole body.
TEST_F(HttpClientTest, ADrippingBodyReportsProgressOncePerFrame) {
  server.Route("/drip", HttpRoute{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                   "4\r\nabcd\r\n", "4\r\nefgh\r\n", "4\r\nijkl\r\n", "0\r\n\r\n"},
                                  150});
  const double id = Call("http_get", {String(server.Url("/drip").c_str())});
  size_t before = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Finished().empty() && std::chrono::steady_clock::now() < end) {
    HttpRequests_Process();
    EXPECT_LE(g_events.size() - before, 1u) << "at most one event a frame";
    before = g_events.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(Finished().size(), 1u);
  EXPECT_EQ(Finished()[0].pairs.at("result"), "abcdefghijkl");
  std::vector<int> sizes;
  for (const Event& event : g_events) {
    if (event.pairs.at("status") != "1") continue;
    EXPECT_EQ(event.pairs.at("id"), std::to_string(int64_t(id)));
    EXPECT_EQ(event.pairs.at("contentLength"), "-1");
    sizes.push_back(std::stoi(event.pairs.at("sizeDownloaded")));
  }
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
  EXPECT_LT(sizes.front(), sizes.back());
}

TEST_F(HttpClientTest, AFileDownloadKeepsEveryByteInTheSaveArea) {
  const std::string body("one\0two", 7);
  server.Answer("/file", LocalHttpServer::Response(200, body));
  const double id =
      Call("http_get_file", {String(server.Url("/file").c_str()), String("got/f.bin")});
  const Event event = Only(id);
  EXPECT_EQ(event.pairs.at("status"), "0");
  EXPECT_EQ(event.pairs.at("result"), files.SavePath("got/f.bin").string());
  EXPECT_EQ(files.ReadSave("got/f.bin"), body);

  // A transfer that fails leaves the file as it was.
  server.Answer("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  g_events.clear();
  const double cut = Call("http_get_file", {String(server.Url("/cut").c_str()), String("got/f.bin")});
  EXPECT_EQ(Only(cut).pairs.at("status"), "-1");
  EXPECT_EQ(files.ReadSave("got/f.bin"), body);
}

// What http_request and http_post_string send: the method, the Accept line
// only for methods other than GET, and a body that the Content-Length pair
// can shorten but never lengthen.
TEST_F(HttpClientTest, RequestsSendTheirMethodHeadersAndBody) {
  server.Answer("/echo", LocalHttpServer::Response(200, "ok"));
  const std::string url = server.Url("/echo");
  const double buffer = Call("buffer_create", {Real(100), Real(BUFFER_FIXED), Real(1)});
  IBuffer* b = Buffer_Get(int32_t(buffer));
  for (int i = 0; i < 100; ++i) b->data[i] = uint8_t('a' + i % 26);
  b->used_size = 100;
  struct Case {
    const char* method;
    const char* content_length;  // null: no such pair
    bool text_body;
    std::string sent;
    const char* length_line;  // null: none sent
  };
  const std::string all(reinterpret_cast<const char*>(b->data), 100);
  const Case cases[] = {
      {"PUT", "5", false, "abcde", "Content-Length: 5"},
      {"PUT", "500", false, all, "Content-Length: 100"},
      {"PUT", "-3", false, "", "Content-Length: 0"},
      {"PATCH", nullptr, true, "text body", "Content-Length: 9"},
      {"GET", nullptr, false, "", nullptr},
  };
  for (const Case& c : cases) {
    g_events.clear();
    const int32_t headers = DsMap_Create();
    DsMap_AddString(headers, "X-Game", "bees");
    if (c.content_length != nullptr) DsMap_AddString(headers, "Content-Length", c.content_length);
    const RValue body = c.text_body ? String("text body") : Real(c.method[0] == 'G' ? -1 : buffer);
    const double id = Call("http_request", {String(url.c_str()), String(c.method), Real(headers), body});
    EXPECT_EQ(Only(id).pairs.at("result"), "ok") << c.method;
    const SeenRequest seen = server.Seen().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.sent) << c.method;
    EXPECT_NE(seen.head.find("\r\nX-Game: bees\r\n"), std::string::npos) << c.method;
    EXPECT_NE(seen.head.find("User-Agent: Brisklume HTTP\r\n"), std::string::npos);
    EXPECT_EQ(seen.head.find("Accept: */*") != std::string::npos, c.method[0] != 'G') << c.method;
    EXPECT_EQ(seen.head.find("Expect:"), std::string::npos);
    if (c.length_line != nullptr) {
      EXPECT_NE(seen.head.find(std::string(c.length_line) + "\r\n"), std::string::npos)
          << c.method << seen.head;
    }
    DsMap_Destroy(headers);
  }
  g_events.clear();
  const double post = Call("http_post_string", {String(url.c_str()), String("a=1&b=2")});
  Only(post);
  const SeenRequest seen = server.Seen().back();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "a=1&b=2");
  EXPECT_NE(seen.head.find("Content-Type: application/x-www-form-urlencoded\r\n"),
            std::string::npos);
}

// A grow buffer with nothing used receives the response at its position;
// the request's hold on it ends with the event.
TEST_F(HttpClientTest, AnEmptyBufferReceivesTheResponse) {
  server.Answer("/bytes", LocalHttpServer::Response(200, std::string("xy\0z", 4)));
  const double buffer = Call("buffer_create", {Real(2), Real(BUFFER_GROW), Real(1)});
  IBuffer* b = Buffer_Get(int32_t(buffer));
  b->position = 1;
  const double id = Call("http_request", {String(server.Url("/bytes").c_str()), String("GET"),
                                          Real(-1), Real(buffer)});
  EXPECT_EQ(b->pending_count, 1);
  const Event event = Only(id);
  EXPECT_EQ(event.pairs.at("result"), "5");
  EXPECT_EQ(event.pairs.at("contentLength"), "4");
  EXPECT_EQ(event.pairs.at("sizeDownloaded"), "4");
  EXPECT_EQ(event.pairs.at("status"), "0");
  EXPECT_EQ(b->pending_count, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data) + 1, 4), std::string("xy\0z", 4));
}

// Redirects between two servers, two origins: the caller's own header lines
// go only to the first URL's origin, a redirect that would carry the body to
// another origin is refused, and a POST redirected by 302 or 303 goes on as a
// GET without it.
TEST_F(HttpClientTest, RedirectsKeepTheCallersHeadersAndBodyAtItsOrigin) {
  LocalHttpServer other;
  const auto moved = [](int status, const std::string& to) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + to +
           "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nmove";
  };
  server.Answer("/final", LocalHttpServer::Response(200, "here"));
  other.Answer("/final", LocalHttpServer::Response(200, "there"));
  server.Answer("/away", moved(302, other.Url("/final")));
  server.Answer("/stay", moved(302, "/final"));
  server.Answer("/away307", moved(307, other.Url("/final")));
  server.Answer("/stay307", moved(307, "/final"));
  server.Answer("/away303", moved(303, other.Url("/final")));
  struct Case {
    const char* path;
    const char* method;
    const char* result;
    const char* http_status;
    // What the final server saw, when it saw anything.
    const char* seen_method;
    bool seen_key;
    const char* seen_body;
    bool at_other;
  };
  const Case cases[] = {
      {"/away", "GET", "there", "200", "GET", false, "", true},
      {"/stay", "GET", "here", "200", "GET", true, "", false},
      {"/away307", "GET", "there", "200", "GET", false, "", true},
      {"/away307", "PUT", "", "307", nullptr, false, "", true},
      {"/stay307", "PUT", "here", "200", "PUT", true, "secret=1", false},
      {"/away", "POST", "there", "200", "GET", false, "", true},
      {"/away303", "PUT", "there", "200", "GET", false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    g_events.clear();
    const size_t seen_here = server.Seen().size();
    const size_t seen_there = other.Seen().size();
    const int32_t headers = DsMap_Create();
    DsMap_AddString(headers, "X-Api-Key", "k3y");
    const bool get = std::string(c.method) == "GET";
    RecordingConsole log(DebugOutputConsole);
    const double id = Call("http_request", {String(server.Url(c.path).c_str()), String(c.method),
                                            Real(headers), get ? Real(-1) : String("secret=1")});
    Event event = Only(id);
    DsMap_Destroy(headers);
    EXPECT_EQ(event.pairs["result"], c.result);
    EXPECT_EQ(event.pairs["http_status"], c.http_status);
    EXPECT_EQ(event.pairs["status"], c.result[0] != '\0' ? "0" : "-1");
    const std::vector<SeenRequest> here = server.Seen();
    const std::vector<SeenRequest> there = other.Seen();
    ASSERT_EQ(here.size(), seen_here + (c.at_other ? 1 : 2));
    EXPECT_NE(here[seen_here].head.find("X-Api-Key: k3y\r\n"), std::string::npos);
    if (c.seen_method == nullptr) {
      EXPECT_EQ(there.size(), seen_there);
      EXPECT_NE(log.text.find("would send the request body there"), std::string::npos)
          << log.text;
      continue;
    }
    const SeenRequest last = c.at_other ? there.back() : here.back();
    EXPECT_EQ(there.size(), seen_there + (c.at_other ? 1 : 0));
    EXPECT_EQ(last.method, c.seen_method);
    EXPECT_EQ(last.head.find("X-Api-Key") != std::string::npos, c.seen_key) << last.head;
    EXPECT_EQ(last.body, c.seen_body);
  }
}

TEST_F(HttpClientTest, FailuresEndInAFailedEvent) {
  std::string refused;
  {
    LocalHttpServer gone;
    refused = gone.Url("/x");
  }
  server.Answer("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  server.Answer("/nothing", "");
  server.Answer("/huge", "HTTP/1.1 200 OK\r\n" +
                             std::string(70000, 'h').replace(0, 3, "X: ") + "\r\n\r\n");
  struct Case {
    std::string url;
    const char* http_status;
    std::string result;
    const char* status;
  };
  const Case cases[] = {
      {refused, "200", "", "-1"},
      {server.Url("/cut"), "200", "partial", "0"},
      {server.Url("/nothing"), "200", "", "-1"},
      {server.Url("/huge"), "200", "", "-1"},
  };
  for (const Case& c : cases) {
    g_events.clear();
    const double id = Call("http_get", {String(c.url.c_str())});
    const Event event = Only(id);
    EXPECT_EQ(event.pairs.at("http_status"), c.http_status) << c.url;
    EXPECT_EQ(event.pairs.at("result"), c.result) << c.url;
    EXPECT_EQ(event.pairs.at("status"), c.status) << c.url;
  }
}

// The server's certificate is its own: untrusted, the request fails with
// the reason in the log, verification being on; named as the bundle to
// trust by either variable, the same request succeeds.
TEST_F(HttpClientTest, HttpsChecksTheServersCertificate) {
  ScratchFolder folder;
  const std::string certificate = (folder.path() / "server.pem").string();
  LocalTlsServer tls(certificate, LocalHttpServer::Response(200, "hello"));
  struct Case {
    const char* variable;  // naming the certificate; null for none
    const char* status;
    const char* result;
    const char* line;
  } cases[] = {
      {nullptr, "-1", "",
       "HttpError:InternetConnect: SSL certificate problem: self-signed certificate\n\n"},
      {"CURL_CA_BUNDLE", "0", "hello", ""},
      {"SSL_CERT_FILE", "0", "hello", ""},
  };
  for (const Case& c : cases) {
    ScopedEnv bundle("CURL_CA_BUNDLE", nullptr);
    ScopedEnv file("SSL_CERT_FILE", nullptr);
    if (c.variable != nullptr) setenv(c.variable, certificate.c_str(), 1);
    RecordingConsole log(DebugOutputConsole);
    g_events.clear();
    const Event event = Only(Call("http_get", {String(tls.Url("/x").c_str())}));
    EXPECT_EQ(event.pairs.at("status"), c.status) << c.variable;
    EXPECT_EQ(event.pairs.at("result"), c.result) << c.variable;
    EXPECT_EQ(log.text, c.line) << c.variable;
  }
}

TEST(HttpHeadersTest, ResponseLinesBecomePairsOfTheRequestsMap) {
  auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
  const std::string text =
      "HTTP/1.1 200 OK\r\nA: 1\r\nB:2\r\nC: x: y\n\r\nA: again\r\nd: lower\r\n: empty\r\n\r\n";
  context->SetResponseHeaders(text.data(), text.size());
  const Texts expected = {{"A", "1"}, {"C", "x: y"}, {"d", "lower"}, {"", "empty"}};
  EXPECT_EQ(PairsOf(context->map_id), expected);
  HttpRequests_FreeAll();
}

}  // namespace
