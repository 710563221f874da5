// The UDP port functions: the searches over a recording probe (which ports
// are asked for), real probes against ports this test holds on 127.0.0.1,
// the one-time start-up in child processes, and the endpoint texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "launcher/core/launcher_udp.h"
#include "launcher/core/launcher_udp_internal.h"
#include "tests/support/child_process.h"

namespace {

// Checks the UDP port searches, the real port probe, the one-time network start-up and the parsing
// and rewriting of endpoint texts. The searches take their probe as a callback with a user
// pointer, so a scripted set of free ports can stand in for the system while the order of
// questions is recorded. The real probe is tested against sockets held open here. Start-up state
// lasts as long as the process, so it is tested by running this same binary again as a child.
struct Probes {
  std::set<int> free;
  std::vector<int> asked;
};

// The port is recorded before the answer is given, so refused ports appear in the list as well.
bool recording_probe(int port, void* user) {
  Probes* p = static_cast<Probes*>(user);
  p->asked.push_back(port);
  return p->free.count(port) != 0;
}

// Both ends are included: range(7777, 7808) is 32 ports.
std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int p = first; p <= last; ++p) v.push_back(p);
  return v;
}

TEST(UdpSearch, ProbesTheWindowUpTo65535) {
  struct Case {
    int first, window;
    std::set<int> free;
    int result;
    std::vector<int> asked;
  };
  // A first port outside 1 to 65535 is replaced by 7777, and a window of 0 or less by 32, which is
  // why {-4, 0} asks for 7777 to 7808. The window is cut at 65535, so 65534 with 32 asks for two
  // ports only. The search stops at the first free port: with 5002 and 5003 free, 5003 is not
  // asked for.
  const Case cases[] = {
      {65534, 32, {}, -1, {65534, 65535}},
      {65535, 1, {65535}, 65535, {65535}},
      {0, 3, {}, -1, {7777, 7778, 7779}},
      {70000, 2, {7777}, 7777, {7777}},
      {-4, 0, {}, -1, range(7777, 7808)},
      {100, -1, {}, -1, range(100, 131)},
      {5000, 32, {5002, 5003}, 5002, {5000, 5001, 5002}},
  };
  for (const Case& c : cases) {
    // A new record for each case, since the recorded ports would otherwise pile up.
    Probes probes{c.free, {}};
    EXPECT_EQ(launcher_udp_find_free_port_with(c.first, c.window, recording_probe, &probes), c.result)
        << c.first << "/" << c.window;
    EXPECT_EQ(probes.asked, c.asked) << c.first << "/" << c.window;
  }
}

// The guest search covers 32 ports from 7778, one above the default port 7777, and so ends at
// 7809.
TEST(UdpSearch, GuestBindWritesTheFirstFreeGuestPort) {
  char buf[32];
  Probes probes{{7780, 7790}, {}};
  EXPECT_EQ(launcher_udp_prepare_guest_bind_with(buf, sizeof buf, recording_probe, &probes), 0);
  EXPECT_STREQ(buf, "0.0.0.0:7780");
  EXPECT_EQ(probes.asked, (std::vector<int>{7778, 7779, 7780}));

  Probes none{{}, {}};
  EXPECT_EQ(launcher_udp_prepare_guest_bind_with(buf, sizeof buf, recording_probe, &none), -1);
  EXPECT_EQ(none.asked, range(7778, 7809));

  Probes last{{7809}, {}};
  char exact[16];
  EXPECT_EQ(launcher_udp_prepare_guest_bind_with(exact, sizeof exact, recording_probe, &last), 0);
  EXPECT_STREQ(exact, "0.0.0.0:7809");
  // The fill makes any write by the refused call visible.
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(launcher_udp_prepare_guest_bind_with(buf, 15, recording_probe, &last), -1);
  EXPECT_EQ(buf[0], 'z') << "a short buffer is not written";
  EXPECT_EQ(launcher_udp_prepare_guest_bind_with(nullptr, 64, recording_probe, &last), -1);
}

// A UDP socket this test holds on 127.0.0.1 (port 0: one the system picks).
struct HeldPort {
  int fd = -1;
  int port = 0;
  // If any step fails the object ends with fd -1 and port 0, so callers that need the port must
  // check for a value above 0.
  explicit HeldPort(int want) {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(want));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // getsockname overwrites the address with the bound one; for port 0 that is the only way to
    // learn which port the system picked. It must come after the bind.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      release();
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~HeldPort() { release(); }
  // May be called more than once, as the destructor calls it again. The port number is kept, so a
  // test can still ask about the port it has just given up.
  void release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

TEST(UdpProbe, AHeldPortIsTakenAndTheSearchSkipsIt) {
  HeldPort held(0);
  ASSERT_GT(held.port, 0);
  EXPECT_FALSE(launcher_udp_port_available(held.port));
  // With this port taken as well, the search has to step over two ports and not just the first.
  HeldPort next(held.port + 1);  // taken either way: by this test or by someone else
  const int found = launcher_udp_find_free_port(held.port, 32);
  EXPECT_GT(found, held.port + 1);
  // The window ends at held.port + 31. The check relies on one of the remaining 30 ports being
  // free on the machine.
  EXPECT_LT(found, held.port + 32);

  held.release();
  EXPECT_TRUE(launcher_udp_port_available(held.port));
  EXPECT_TRUE(launcher_udp_port_available(held.port)) << "the probe keeps nothing bound";
  for (int port : {0, -1, 65536}) EXPECT_FALSE(launcher_udp_port_available(port)) << port;

  // With the last two ports taken the search ends at 65535 instead of
  // reaching port 0, which would always bind.
  HeldPort p65534(65534), p65535(65535);
  EXPECT_EQ(launcher_udp_find_free_port(65534, 32), -1);
}

// The DISABLED_ prefix keeps this out of ordinary runs, and the environment variable keeps it from
// acting when someone enables disabled tests by hand. It needs a process in which nothing has
// started the network yet.
TEST(UdpStartupChild, DISABLED_Once) {
  const char* mode = std::getenv("VASK_UDP_CHILD");
  if (!mode) GTEST_SKIP() << "run by UdpStartup";
  // In this mode the port probe does the start-up itself, so the first explicit call below already
  // reports 1. The probe's answer does not matter.
  if (std::strcmp(mode, "probe-first") == 0) {
    launcher_udp_port_available(9);
  } else {
    EXPECT_EQ(rez_net_startup(), 0) << "started now";
  }
  EXPECT_EQ(rez_net_startup(), 1) << "already started";
  EXPECT_EQ(rez_net_startup(), 1);
}

TEST(UdpStartup, StartsOncePerProcess) {
  for (const char* mode : {"startup-first", "probe-first"}) {
    // On Linux /proc/self/exe names the running test binary, so the child is this same program
    // limited to one test.
    const ChildResult r = run_child(
        "/proc/self/exe", {"--gtest_also_run_disabled_tests", "--gtest_filter=UdpStartupChild.DISABLED_Once"},
        {{"VASK_UDP_CHILD", mode}});
    EXPECT_EQ(r.exit_code, 0) << mode << "\n" << r.output;
    // The exit code alone is not enough: a filter that matches nothing, or a skipped test, also
    // ends with 0 but does not report one passed test.
    EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
  }
}

TEST(Endpoint, PortOfAnEndpointText) {
  struct Case {
    const char* text;
    int port;
  };
  // The port is read after the last colon, so "a:b:123" gives 123. Leading blanks and trailing
  // letters are tolerated, "h:12ab" giving 12. A missing, zero, negative or too large number gives
  // 7777, and the 20-digit one must not wrap into range.
  const Case cases[] = {
      {nullptr, 7777},     {"", 7777},          {"host", 7777},          {"host:", 7777},
      {"h:0", 7777},       {"h:70000", 7777},   {"h:-5", 7777},          {"h:65536", 7777},
      {"h:7000", 7000},    {"[::1]:7000", 7000}, {"a:b:123", 123},       {"h: 42", 42},
      {"h:12ab", 12},      {":65535", 65535},   {"h:99999999999999999999", 7777},
  };
  // Streaming a null char pointer is not allowed, hence the substitute text.
  for (const Case& c : cases) EXPECT_EQ(launcher_endpoint_port(c.text), c.port) << (c.text ? c.text : "(null)");
}

TEST(Endpoint, SetPortRewritesTheText) {
  const std::string host80(80, 'h');
  struct Case {
    std::string text;
    size_t size;
    int port;
    int result;
    std::string after;
  };
  const Case cases[] = {
      {"1.2.3.4:7000", 64, 7001, 0, "1.2.3.4:7001"},
      {":5", 64, 7002, 0, "0.0.0.0:7002"},
      {"", 64, 7777, 0, "0.0.0.0:7777"},
      {"myhost", 64, 9000, 0, "myhost:9000"},
      {"[::1]:7000", 64, 7010, 0, "[::1]:7010"},
      {"a:b:1", 64, 2, 0, "a:b:2"},
      {host80 + ":1", 128, 2, 0, host80.substr(0, 63) + ":2"},
      {"h:1", 8, 12345, 0, "h:12345"},
      {"h:1", 7, 12345, -1, "h:1"},  // does not fit: unchanged
      {"h:1", 3, 5, -1, "h:1"},
      {"h:1", 64, 0, -1, "h:1"},
      {"h:1", 64, 65536, -1, "h:1"},
  };
  for (const Case& c : cases) {
    // The real array is larger than the size most cases pass, so a refusal comes from the size
    // argument and the text can still be read back.
    char buf[128] = {};
    std::snprintf(buf, sizeof buf, "%s", c.text.c_str());
    EXPECT_EQ(launcher_endpoint_set_port(buf, c.size, c.port), c.result) << c.text << " " << c.size;
    EXPECT_EQ(std::string(buf), c.after) << c.text << " " << c.size;
  }
  EXPECT_EQ(launcher_endpoint_set_port(nullptr, 64, 7000), -1);

  // A text not ended within its buffer is read no further than the buffer.
  char open[8];
  // The eight letters fill the array and leave no terminator, so the check after the call compares
  // bytes instead of strings.
  std::memcpy(open, "abcdefgh", 8);
  EXPECT_EQ(launcher_endpoint_set_port(open, sizeof open, 5), -1);
  EXPECT_EQ(std::memcmp(open, "abcdefgh", 8), 0);
}

}  // namespace
