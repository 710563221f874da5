// TCP sockets for the debug command server: one IPv4 listener on the
// loopback address and the one client it accepts; and a UDP port probe.
// Every socket is close-on-exec; sends never raise a signal on a closed
// peer.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int PlatformSocket;

enum : int {
  PLATFORM_SOCKET_NONE = -1,
};

// Results of platform_socket_send and platform_socket_recv besides a byte
// count (recv: 0 = the peer closed the connection).
enum : long {
  PLATFORM_SOCKET_WOULD_BLOCK = -1,  // nothing can move now; try again later
  PLATFORM_SOCKET_FAILED = -2,       // the connection is broken
};

// Starts / releases the socket library (nothing to do on POSIX). 1 on success.
int platform_socket_startup(void);
void platform_socket_cleanup(void);

// A new IPv4 stream socket (close-on-exec), or PLATFORM_SOCKET_NONE.
PlatformSocket platform_socket_tcp4(void);
// Address reuse on. 1 on success.
int platform_socket_reuse_address(PlatformSocket s);
// Binds to 127.0.0.1 at port; no other address is ever bound. 1 on success.
int platform_socket_bind_loopback(PlatformSocket s, uint16_t port);
// Starts listening with that backlog. 1 on success.
int platform_socket_listen(PlatformSocket s, int backlog);
// Non-blocking mode on. 1 on success.
int platform_socket_set_nonblocking(PlatformSocket s);
// One non-blocking accept on a listener: the new connection (close-on-exec,
// non-blocking), or PLATFORM_SOCKET_NONE when none is waiting or it failed.
PlatformSocket platform_socket_accept(PlatformSocket listener);
// One send of up to n bytes: the number sent (perhaps fewer than n),
// PLATFORM_SOCKET_WOULD_BLOCK or PLATFORM_SOCKET_FAILED.
long platform_socket_send(PlatformSocket s, const void* bytes, size_t n);
// One receive of up to n bytes: the number received, 0 when the peer closed,
// PLATFORM_SOCKET_WOULD_BLOCK or PLATFORM_SOCKET_FAILED.
long platform_socket_recv(PlatformSocket s, void* out, size_t n);
// Closes the socket (nothing for PLATFORM_SOCKET_NONE).
void platform_socket_close(PlatformSocket s);

// Whether a UDP port is free on this machine: an IPv4 UDP socket
// (close-on-exec) is bound to 0.0.0.0 at port and closed at once, so nothing
// stays bound and nothing is received. 1 when the bind succeeded; 0 when it
// failed or no socket could be created. Port 0 would bind any free port, so
// ask only for 1..65535.
int platform_socket_udp4_probe(uint16_t port);
