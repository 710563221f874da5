// UDP port probes and endpoint texts for the netplay screens.
#include "launcher/core/launcher_udp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/launcher_udp_internal.h"
#include "platform/socket.h"

namespace {

// Searches for a bindable UDP port and edits the port in endpoint texts. The two searches take the
// probe as a parameter; the public versions pass probe_socket, which leads to a real bind through
// the platform layer. g_started is the only shared state and is changed without a lock. The
// endpoint functions work on text alone and touch no socket.
bool g_started = false;

bool in_port_range(long port) { return port >= 1 && port <= 65535; }

// Adapts the real check to the LauncherUdpProbe signature; the user pointer is not needed.
bool probe_socket(int port, void*) { return launcher_udp_port_available(port); }

}  // namespace

int rez_net_startup(void) {
  if (g_started) return 1;
  // A failed start leaves g_started false, so the next call tries again.
  if (!platform_socket_startup()) return -1;
  g_started = true;
  return 0;
}

bool launcher_udp_port_available(int port) {
  if (!in_port_range(port)) return false;
  // Callers need no separate startup; once started, this returns at once.
  rez_net_startup();
  return platform_socket_udp4_probe(uint16_t(port)) != 0;
}

int launcher_udp_find_free_port_with(int first_port, int window, LauncherUdpProbe probe, void* user) {
  if (!in_port_range(first_port)) first_port = LAUNCHER_UDP_DEFAULT_PORT;
  if (window <= 0) window = LAUNCHER_UDP_DEFAULT_WINDOW;
  // 65536 would reach the socket as port 0, which always binds.
  for (int i = 0; i < window && first_port + i <= 65535; ++i)
    if (probe(first_port + i, user)) return first_port + i;
  return -1;
}

int launcher_udp_find_free_port(int first_port, int window) {
  return launcher_udp_find_free_port_with(first_port, window, probe_socket, nullptr);
}

int launcher_udp_prepare_guest_bind_with(char* buffer, size_t size, LauncherUdpProbe probe, void* user) {
  for (int port = LAUNCHER_UDP_GUEST_FIRST; port <= LAUNCHER_UDP_GUEST_LAST; ++port) {
    if (!probe(port, user)) continue;
    if (!buffer || size < 16) return -1;
    const int n = std::snprintf(buffer, size, "0.0.0.0:%d", port);
    return n > 0 && size_t(n) < size ? 0 : -1;
  }
  return -1;
}

int launcher_udp_prepare_guest_bind(char* buffer, size_t size) {
  return launcher_udp_prepare_guest_bind_with(buffer, size, probe_socket, nullptr);
}

int launcher_endpoint_port(const char* endpoint) {
  if (!endpoint || !endpoint[0]) return LAUNCHER_UDP_DEFAULT_PORT;
  const char* colon = std::strrchr(endpoint, ':');
  if (!colon || !colon[1]) return LAUNCHER_UDP_DEFAULT_PORT;
  // Read as atoi would, without its undefined overflow.
  const long port = std::strtol(colon + 1, nullptr, 10);
  // The range is checked on the long, before narrowing; "host:abc" reads as 0 and gives the
  // default.
  return in_port_range(port) ? int(port) : LAUNCHER_UDP_DEFAULT_PORT;
}

int launcher_endpoint_set_port(char* buffer, size_t size, int port) {
  if (!buffer || size < 4 || !in_port_range(port)) return -1;
  // Bounded by size, so a buffer without a NUL is not overrun.
  const size_t length = strnlen(buffer, size);
  size_t host_length = length;
  for (size_t i = length; i > 0; --i)
    if (buffer[i - 1] == ':') {
      // For "host:7777" the colon is at index 4, so four characters are kept.
      host_length = i - 1;
      break;
    }
  char host[64];
  if (host_length > sizeof host - 1) host_length = sizeof host - 1;
  std::memcpy(host, buffer, host_length);
  host[host_length] = 0;
  char text[sizeof host + 8];
  const int n = std::snprintf(text, sizeof text, "%s:%d", host[0] ? host : "0.0.0.0", port);
  // The text was built apart from buffer, which is therefore still untouched here.
  if (n < 0 || size_t(n) >= size) return -1;
  std::memcpy(buffer, text, size_t(n) + 1);
  return 0;
}
