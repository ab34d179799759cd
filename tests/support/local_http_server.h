// A small HTTP server for tests, on 127.0.0.1 at a port the system picks:
// each connection gets its own thread, reads one request (kept for the
// test to look at) and answers with the route's pieces, pausing between
// them, then closes. Nothing leaves the machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct SeenRequest {
  std::string method, path, head, body;
};

struct HttpRoute {
  std::vector<std::string> pieces;  // sent in order
  int pause_ms = 0;                 // before each piece after the first
};

class LocalHttpServer {
 public:
  // Port 0 lets the system choose, and getsockname then reads the chosen port back. The acceptor
  // starts last, once the listener and port are set.
  LocalHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 64);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~LocalHttpServer() {
    // The acceptor sees stopping_ within one 20 ms poll. Only after it is joined can connections_
    // be read here, since it alone adds to it. Connection threads cut their sending short but may
    // still be waiting on a silent client.
    stopping_ = true;
    acceptor_.join();
    close(listener_);
    for (std::thread& connection : connections_) connection.join();
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void Route(const std::string& path, HttpRoute route) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later Route for the same path replaces the earlier one.
    routes_[path] = std::move(route);
  }
  void Answer(const std::string& path, const std::string& response) {
    Route(path, HttpRoute{{response}, 0});
  }
  // A copy taken under the lock, since connection threads may still be adding.
  std::vector<SeenRequest> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  // A whole response with its Content-Length.
  static std::string Response(int status, const std::string& body,
                              const std::string& headers = "") {
    // The reason phrase is always X, and each extra header line must end in its own CRLF.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
  }

 private:
  void Accept() {
    while (!stopping_) {
      pollfd ready{listener_, POLLIN, 0};
      // The short timeout lets the loop recheck stopping_.
      if (poll(&ready, 1, 20) <= 0) continue;
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      connections_.emplace_back([this, connection] { Serve(connection); });
    }
  }

  void Serve(int connection) {
    std::string request;
    char chunk[4096];
    size_t head_end = std::string::npos;
    size_t wanted = 0;
    while (true) {
      if (head_end == std::string::npos) {
        head_end = request.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          // Only an exact "Content-Length: " (16 characters) inside the head counts; without one
          // the body is taken as empty.
          const size_t at = request.find("Content-Length: ");
          if (at != std::string::npos && at < head_end) {
            wanted = std::strtoul(request.c_str() + at + 16, nullptr, 10);
          }
        }
      }
      // Done once the head, the blank line and the body are in: head_end 30 with wanted 5 needs 39
      // bytes.
      if (head_end != std::string::npos && request.size() >= head_end + 4 + wanted) break;
      pollfd ready{connection, POLLIN, 0};
      // Five seconds of silence, a closed socket or an error ends the read with whatever has
      // arrived.
      if (poll(&ready, 1, 5000) <= 0) break;
      const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, size_t(n));
    }
    SeenRequest seen;
    const size_t space = request.find(' ');
    seen.method = request.substr(0, space);
    // The path is the text between the first two spaces, query included, and routes must match it
    // exactly.
    seen.path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    if (head_end != std::string::npos) {
      // head keeps the CRLF of the last header line; body is everything after the blank line.
      seen.head = request.substr(0, head_end + 2);
      seen.body = request.substr(head_end + 4);
    }
    HttpRoute route;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(seen);
      auto found = routes_.find(seen.path);
      // The route is copied so that sending happens without the lock; an unknown path gets an
      // empty 404.
      route = found != routes_.end() ? found->second : HttpRoute{{Response(404, "")}, 0};
    }
    for (size_t i = 0; i < route.pieces.size() && !stopping_; ++i) {
      // The pause ends early when the server stops.
      for (int waited = 0; i > 0 && waited < route.pause_ms && !stopping_; waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // MSG_NOSIGNAL stops a client that has already gone from raising SIGPIPE.
      send(connection, route.pieces[i].data(), route.pieces[i].size(), MSG_NOSIGNAL);
    }
    shutdown(connection, SHUT_RDWR);
    close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // the acceptor's alone until it ends
  // Guards routes_ and seen_, which the test's thread and the connection threads share.
  std::mutex mutex_;
  std::map<std::string, HttpRoute> routes_;
  std::vector<SeenRequest> seen_;
};

}  // namespace test_support
