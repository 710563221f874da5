// A small client of the debug command server for tests: a TCP connection to
// a loopback address, whole sends, and reply lines read with a time-out on
// every read (a silent server fails the test instead of hanging it).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// A port on 127.0.0.1 that was free a moment ago (the system's choice).
inline int cmd_free_port(void) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) close(s);
  return port;
}

class CmdClient {
 public:
  CmdClient() = default;
  CmdClient(const CmdClient&) = delete;
  CmdClient& operator=(const CmdClient&) = delete;
  ~CmdClient() { close_now(); }

  // Connects to host (an IPv4 or IPv6 literal) at port; receive_buffer > 0
  // sets the socket's receive buffer first. The connect's errno on failure.
  bool connect_to(int port, const char* host = "127.0.0.1", int receive_buffer = 0, int* error = nullptr) {
    close_now();
    sockaddr_storage address = {};
    socklen_t length = 0;
    int family = AF_INET;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, host, &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(uint16_t(port));
      length = sizeof *v4;
    } else if (inet_pton(AF_INET6, host, &v6->sin6_addr) == 1) {
      family = AF_INET6;
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(uint16_t(port));
      length = sizeof *v6;
    } else {
      if (error) *error = EINVAL;
      return false;
    }
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      if (error) *error = errno;
      return false;
    }
    if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      if (error) *error = errno;
      close_now();
      return false;
    }
    return true;
  }

  bool connected() const { return fd_ >= 0; }

  // Resizes the socket's receive buffer (bytes).
  void set_receive_buffer(int bytes) {
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }

  // Bytes taken by each receive of read_line (1-65536).
  void set_read_size(size_t bytes) { read_size_ = bytes < 1 ? 1 : bytes > 65536 ? 65536 : bytes; }

  // Receives at most n bytes that arrive within timeout_ms (kept for the next
  // read_line); the count taken, 0 on time-out or a closed connection.
  size_t read_some(size_t n, int timeout_ms = 20000) {
    pollfd p = {fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, timeout_ms) <= 0) return 0;
    char buffer[65536];
    const ssize_t got = recv(fd_, buffer, n < sizeof buffer ? n : sizeof buffer, 0);
    if (got <= 0) return 0;
    pending_.append(buffer, size_t(got));
    return size_t(got);
  }

  // Sends every byte (blocking).
  bool send_text(const std::string& text) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < text.size()) {
      const ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return sent == text.size();
  }

  // The next line without its newline; false when none came within
  // timeout_ms or the connection ended.
  bool read_line(std::string* line, int timeout_ms = 20000) {
    for (;;) {
      const size_t newline = pending_.find('\n');
      if (newline != std::string::npos) {
        *line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        return true;
      }
      if (fd_ < 0) return false;
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return false;
      char buffer[65536];
      const ssize_t n = recv(fd_, buffer, read_size_, 0);
      if (n <= 0) return false;
      pending_.append(buffer, size_t(n));
    }
  }

  // The next line that is not a watchpoint notice.
  bool read_reply(std::string* line, int timeout_ms = 20000) {
    while (read_line(line, timeout_ms))
      if (line->rfind("{\"watchpoint\":", 0) != 0) return true;
    return false;
  }

  // Sends one request line and reads its reply.
  std::string request(const std::string& line, int timeout_ms = 20000) {
    std::string reply;
    if (!send_text(line + "\n") || !read_reply(&reply, timeout_ms)) return "(no reply)";
    return reply;
  }

  void close_now() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    pending_.clear();
  }

 private:
  int fd_ = -1;
  size_t read_size_ = 65536;
  std::string pending_;
};
