// The port searches over a given probe, so tests can see which ports are
// asked for without holding real sockets.
#pragma once

#include <cstddef>

// true when port can be bound.
typedef bool (*LauncherUdpProbe)(int port, void* user);

int launcher_udp_find_free_port_with(int first_port, int window, LauncherUdpProbe probe, void* user);
int launcher_udp_prepare_guest_bind_with(char* buffer, size_t size, LauncherUdpProbe probe, void* user);
