// The loopback listener and its connections: close-on-exec everywhere,
// accept and receive that never wait, and a send to a vanished peer that
// fails instead of raising SIGPIPE.
#include <gtest/gtest.h>
#include <fcntl.h>


#include "platform/socket.h"
#include "tests/support/cmd_client.h"

namespace {

// fcntl returns -1 for a bad descriptor, which has every bit set and would pass both checks, so
// test the descriptor against PLATFORM_SOCKET_NONE first.
bool close_on_exec(PlatformSocket s) { return (fcntl(s, F_GETFD) & FD_CLOEXEC) != 0; }
bool non_blocking(PlatformSocket s) { return (fcntl(s, F_GETFL) & O_NONBLOCK) != 0; }

// A listener on a free loopback port, as the command server sets it up.
PlatformSocket listener(int* port) {
  *port = cmd_free_port();
  PlatformSocket s = platform_socket_tcp4();
  if (s == PLATFORM_SOCKET_NONE) return s;
  // Address reuse has to be set before the bind, which is when it counts. The chain stops at the
  // first failing step, and the socket is closed here because the caller gets no handle to close.
  if (!platform_socket_reuse_address(s) || !platform_socket_bind_loopback(s, uint16_t(*port)) ||
      !platform_socket_listen(s, 1) || !platform_socket_set_nonblocking(s)) {
    platform_socket_close(s);
    return PLATFORM_SOCKET_NONE;
  }
  return s;
}

TEST(PlatformSocket, ListenerAcceptsWithoutWaiting) {
  ASSERT_EQ(platform_socket_startup(), 1);
  int port = 0;
  const PlatformSocket s = listener(&port);
  ASSERT_NE(s, PLATFORM_SOCKET_NONE);
  EXPECT_TRUE(close_on_exec(s));
  EXPECT_TRUE(non_blocking(s));
  EXPECT_EQ(platform_socket_accept(s), PLATFORM_SOCKET_NONE) << "nobody is waiting";

  CmdClient client;
  ASSERT_TRUE(client.connect_to(port));
  PlatformSocket peer = PLATFORM_SOCKET_NONE;
  // Accept never waits, so poll: up to 500 tries with 1 ms sleeps, about half a second before the
  // assertion below fails.
  for (int i = 0; i < 500 && peer == PLATFORM_SOCKET_NONE; ++i) {
    peer = platform_socket_accept(s);
    if (peer == PLATFORM_SOCKET_NONE) usleep(1000);
  }
  ASSERT_NE(peer, PLATFORM_SOCKET_NONE);
  EXPECT_TRUE(close_on_exec(peer));
  EXPECT_TRUE(non_blocking(peer));

  char buffer[16];
  // An open but idle connection must not read as 0, which means the peer has closed.
  EXPECT_EQ(platform_socket_recv(peer, buffer, sizeof buffer), PLATFORM_SOCKET_WOULD_BLOCK);
  ASSERT_TRUE(client.send_text("ab\n"));
  long got = PLATFORM_SOCKET_WOULD_BLOCK;
  // Data, the end of the stream and a failure all leave this loop; only "nothing yet" repeats it.
  for (int i = 0; i < 500 && got == PLATFORM_SOCKET_WOULD_BLOCK; ++i) {
    got = platform_socket_recv(peer, buffer, sizeof buffer);
    if (got == PLATFORM_SOCKET_WOULD_BLOCK) usleep(1000);
  }
  // The newline counts here, whereas read_line below returns its line without it.
  EXPECT_EQ(got, 3);
  EXPECT_EQ(platform_socket_send(peer, "ok\n", 3), 3);
  std::string line;
  EXPECT_TRUE(client.read_line(&line, 5000));
  EXPECT_EQ(line, "ok");

  // The peer goes: the receive sees the end; sends fail (no SIGPIPE ends
  // the test).
  client.close_now();
  got = PLATFORM_SOCKET_WOULD_BLOCK;
  for (int i = 0; i < 500 && got == PLATFORM_SOCKET_WOULD_BLOCK; ++i) {
    got = platform_socket_recv(peer, buffer, sizeof buffer);
    if (got == PLATFORM_SOCKET_WOULD_BLOCK) usleep(1000);
  }
  EXPECT_EQ(got, 0);
  long sent = 0;
  // The first send after the close can still succeed, as the kernel merely queues the bytes; a
  // later one fails once the peer's reset has arrived.
  for (int i = 0; i < 100 && sent >= 0; ++i) sent = platform_socket_send(peer, "x\n", 2);
  EXPECT_EQ(sent, PLATFORM_SOCKET_FAILED);
  platform_socket_close(peer);
  platform_socket_close(s);
  platform_socket_cleanup();
}

TEST(PlatformSocket, APortInUseCannotBeBound) {
  int port = 0;
  const PlatformSocket first = listener(&port);
  ASSERT_NE(first, PLATFORM_SOCKET_NONE);
  // Built by hand, since listener() would pick a free port of its own instead of the occupied one.
  const PlatformSocket second = platform_socket_tcp4();
  ASSERT_NE(second, PLATFORM_SOCKET_NONE);
  EXPECT_EQ(platform_socket_reuse_address(second), 1);
  EXPECT_EQ(platform_socket_bind_loopback(second, uint16_t(port)), 0) << "address reuse does not share a listener";
  platform_socket_close(second);
  platform_socket_close(first);
}

}  // namespace
