// UDP port functions for the netplay screens: whether a port can be bound
// here, the first free port of a range for hosting, a local bind endpoint
// for a guest, and the port of an endpoint text ("host:port", the port after
// the last ':'). Hosting defaults to port 7777; guests bind in 7778..7809.
// Probes bind an IPv4 UDP socket to 0.0.0.0 and close it at once, so
// nothing stays bound. Failures are plain results; nothing is logged.
// Launcher thread only.
#pragma once

#include <cstddef>

enum : int {
  LAUNCHER_UDP_DEFAULT_PORT = 7777,
  LAUNCHER_UDP_DEFAULT_WINDOW = 32,
  LAUNCHER_UDP_GUEST_FIRST = 7778,
  LAUNCHER_UDP_GUEST_LAST = 7809,
};

// Starts the socket library once for the process (nothing to start on
// POSIX): 0 when started now, 1 when already started, else -1.
int rez_net_startup(void);
// True when a UDP socket can be bound to 0.0.0.0:port; false for ports
// outside 1..65535 or when no socket can be created.
bool launcher_udp_port_available(int port);
// The first bindable port of first_port, first_port + 1, ... (a first port
// outside 1..65535 is 7777) within window ports (0 or less: 32), never past
// 65535; -1 when none.
int launcher_udp_find_free_port(int first_port, int window);
// Writes "0.0.0.0:<port>" for the first bindable guest port into buffer
// (at least 16 bytes) and answers 0; -1 for no such port or buffer.
int launcher_udp_prepare_guest_bind(char* buffer, size_t size);
// The endpoint's port; 7777 for none, a text without ':', nothing after the
// last ':' or a number outside 1..65535.
int launcher_endpoint_port(const char* endpoint);
// Rewrites the endpoint text in buffer (size bytes) as its host (the text
// before the last ':', or all of it; at most 63 characters; empty:
// "0.0.0.0"), ':' and port. 0 on success; -1 for no buffer, a size below 4,
// a port outside 1..65535 or a result that does not fit (buffer unchanged).
int launcher_endpoint_set_port(char* buffer, size_t size, int port);
