/*
 * Wraps POSIX socket calls so that callers see plain ints and two negative codes instead of errno.
 * A listener is built by creating a socket, setting address reuse before the bind, binding,
 * listening and switching to non-blocking. Accepted connections then go through send and recv,
 * which share one errno classification. The UDP probe stands apart and owns its descriptor from
 * start to finish.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// EINTR counts as transient because an interrupted call moved no bytes, so the caller can simply
// repeat it.
bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

int platform_socket_startup(void) { return 1; }

void platform_socket_cleanup(void) {}

PlatformSocket platform_socket_tcp4(void) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return s >= 0 ? s : PLATFORM_SOCKET_NONE;
}

int platform_socket_reuse_address(PlatformSocket s) {
  const int on = 1;
  return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

int platform_socket_bind_loopback(PlatformSocket s, uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

int platform_socket_listen(PlatformSocket s, int backlog) { return listen(s, backlog) == 0; }

int platform_socket_set_nonblocking(PlatformSocket s) {
  const int flags = fcntl(s, F_GETFL, 0);
  // ORing into the flags just read keeps the other status flags, which F_SETFL would otherwise
  // clear.
  return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

PlatformSocket platform_socket_accept(PlatformSocket listener) {
  if (listener == PLATFORM_SOCKET_NONE) return PLATFORM_SOCKET_NONE;
  // The flags here apply to the new connection only; the listener must itself be non-blocking, or
  // this call waits for a client.
  const int s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return s >= 0 ? s : PLATFORM_SOCKET_NONE;
}

long platform_socket_send(PlatformSocket s, const void* bytes, size_t n) {
  // With MSG_NOSIGNAL a closed peer gives EPIPE, which becomes PLATFORM_SOCKET_FAILED, instead of
  // a SIGPIPE that would by default end the process.
  const ssize_t sent = send(s, bytes, n, MSG_NOSIGNAL);
  if (sent >= 0) return long(sent);
  return transient(errno) ? PLATFORM_SOCKET_WOULD_BLOCK : PLATFORM_SOCKET_FAILED;
}

long platform_socket_recv(PlatformSocket s, void* out, size_t n) {
  const ssize_t got = recv(s, out, n, 0);
  if (got >= 0) return long(got);
  return transient(errno) ? PLATFORM_SOCKET_WOULD_BLOCK : PLATFORM_SOCKET_FAILED;
}

void platform_socket_close(PlatformSocket s) {
  if (s != PLATFORM_SOCKET_NONE) close(s);
}

int platform_socket_udp4_probe(uint16_t port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // Address reuse stays off, so a port another socket holds makes the bind fail.
  const int bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return bound;
}
