// The hitch ring and its dump: what is kept, what is printed, and when.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/host/host_timing.h"

namespace {

// Feeds made-up frame times into the global hitch log and compares the text it prints. The log is
// shared by the whole process, so each test that uses it resets it first. The dump is written to a
// memory stream and split into lines, one header followed by one line per retained hitch.
std::string dump(const HostTimingLog* log) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  host_timing_dump(log, f);
  // Must come before text and size are used: a memory stream sets them only on a flush or close.
  fclose(f);
  std::string out(text, size);
  // The stream's buffer was allocated for the caller, so it is freed once the copy exists.
  free(text);
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(HostTiming, RingKeepsTheLast128HitchesOldestFirst) {
  s_host_timing_log = HostTimingLog{};
  HostFrameTiming t = {};
  t.input = 1;
  t.simulation = 2;
  t.pacer = 9;
  // One microsecond under the limit; the first call in the loop, with exactly 50000, already
  // counts.
  host_hitch_update(0, 49999, &t);  // not a hitch
  for (uint32_t i = 0; i < 300; ++i) {
    // Marks every hitch with its own number, so a line that mixes two entries is noticed.
    t.present = i;
    host_hitch_update(1000 + i, 50000 + i, &t);
    // Must neither push a hitch out of the ring nor raise the event count.
    host_hitch_update(5000 + i, 100, &t);  // quick frames between
  }
  EXPECT_EQ(s_host_timing_log.events, 300u);
  EXPECT_EQ(s_host_timing_log.max_frame_us, 50299u);
  const std::vector<std::string> out = lines(dump(&s_host_timing_log));
  ASSERT_EQ(out.size(), 129u);
  EXPECT_EQ(out[0],
            "[HOST-TIMING] events=300 retained=128 max_frame_us=50299 "
            "phases=input,simulation,reserved,post,audio,persistence,present,layout,pacer");
  for (uint32_t i = 0; i < 128; ++i) {
    // 300 - 128 = 172 is the oldest one kept, so the lines run from frame 1172 to frame 1299.
    const uint32_t n = 172 + i;
    // rfind with position 0 matches only at the start of the line, which leaves the values after
    // lock_us unchecked.
    EXPECT_EQ(out[1 + i].rfind("[HOST-HITCH] frame=" + std::to_string(1000 + n) +
                                   " total_us=" + std::to_string(50000 + n) + " phase_us=1,2,0,0,0,0," +
                                   std::to_string(n) + ",0,9 lock_us=",
                               0),
              0u)
        << out[1 + i];
  }
  EXPECT_NE(out[1].find(" conceals=0 repeated=0"), std::string::npos) << out[1];
}

TEST(HostTiming, FewHitchesAndNone) {
  s_host_timing_log = HostTimingLog{};
  EXPECT_EQ(dump(&s_host_timing_log),
            "[HOST-TIMING] events=0 retained=0 max_frame_us=0 "
            "phases=input,simulation,reserved,post,audio,persistence,present,layout,pacer\n");
  // Null phase times are allowed: the hitch is still recorded, with every phase printed as 0.
  host_hitch_update(7, 60000, nullptr);
  const std::vector<std::string> out = lines(dump(&s_host_timing_log));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1],
            "[HOST-HITCH] frame=7 total_us=60000 phase_us=0,0,0,0,0,0,0,0,0 lock_us=0 callback_us=0 fill_us=0 "
            "conceals=0 repeated=0");
}

// Off means unset, empty or nothing but zeros. The text is not read as a number, since " 0" with a
// leading blank switches the dump on.
TEST(HostTiming, DumpRequestedBySwitch) {
  struct Case {
    const char* value;  // null: unset
    int requested;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"00", 0}, {"1", 1}, {"yes", 1}, {" 0", 1}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("GENESIS_HOST_TIMING_DUMP", c.value, 1);
    else
      unsetenv("GENESIS_HOST_TIMING_DUMP");
    EXPECT_EQ(host_timing_dump_requested(), c.requested) << (c.value ? c.value : "(unset)");
  }
  // Leaves the variable unset for whatever runs later in this process.
  unsetenv("GENESIS_HOST_TIMING_DUMP");
}

}  // namespace
