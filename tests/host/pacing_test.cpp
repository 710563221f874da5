// Frame pacing on a fake counter: the deadline generator (the exact Genesis
// rate without drift, late frames, the carried fractions, the overflow rule),
// the target rate and the two start-up modes with their lines, the waits over
// a counting stand-in of the platform timer, and the interpolated presents of
// a higher presentation rate into a recording sink (phases, presents per
// guest frame, the native fallback, skipped presents, the present pacer's
// restarts, the trace file) with the conditions that switch them off, and
// the frame's present in a window of SDL's dummy driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_pacing_internal.h"
#include "runtime/host/host_wait.h"
#include "runtime/host/host_wait_internal.h"
#include "runtime/host/runner_present.h"

namespace {

enum : uint64_t { TEN_MHZ = 10000000 };
const uint32_t kClock = 53693175, kCycles = 896040;
const double kGenesisRate = double(kClock) / double(kCycles);

// ---- The fake counter and the counting timer -------------------------------------

struct FakeClock {
  uint64_t now = 1000;
  uint64_t step = 1;             // ticks each counter read advances
  uint64_t frequency = TEN_MHZ;
  bool create_fails = false;
  bool arm_fails = false;
  int creates = 0, closes = 0, arms = 0, waits = 0, delays = 0;
  uint64_t armed_units = 0;
  std::vector<uint64_t> arm_log;
  std::vector<uint32_t> delay_log;
  int quit_asks = 0;
  int quit_after = -1;  // the ask that finds a quit request; -1 never
};
FakeClock g_clock;
int g_timer_token;

uint64_t fake_counter(void) { return g_clock.now += g_clock.step; }
void fake_delay(uint32_t ms) {
  ++g_clock.delays;
  g_clock.delay_log.push_back(ms);
  g_clock.now += uint64_t(ms) * g_clock.frequency / 1000;
}
PlatformTimer* fake_create(void) {
  ++g_clock.creates;
  return g_clock.create_fails ? nullptr : reinterpret_cast<PlatformTimer*>(&g_timer_token);
}
int fake_arm(PlatformTimer*, uint64_t units) {
  ++g_clock.arms;
  g_clock.arm_log.push_back(units);
  g_clock.armed_units = units;
  return g_clock.arm_fails ? 0 : 1;
}
int fake_wait(PlatformTimer*) {
  ++g_clock.waits;
  g_clock.now += g_clock.armed_units * g_clock.frequency / 10000000;
  return 1;
}
void fake_close(PlatformTimer*) { ++g_clock.closes; }
int fake_quit(void) {
  ++g_clock.quit_asks;
  return g_clock.quit_after >= 0 && g_clock.quit_asks >= g_clock.quit_after;
}
const HostWaitOps kFakeOps = {fake_counter, fake_delay, fake_create, fake_arm, fake_wait, fake_close, fake_quit};

class FakeClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clock = FakeClock{};
    host_wait_set_ops(&kFakeOps);
  }
  void TearDown() override {
    genesis_host_wait_shutdown();
    host_wait_set_ops(nullptr);
  }
};

}  // namespace

// ---- The deadline generator --------------------------------------------------------

TEST(FramePacer, GenesisRateOnATenMegahertzCounterHasNoDrift) {
  FramePacer p;
  host_guest_pacer_setup(&p, TEN_MHZ, kGenesisRate, 1, kClock, kCycles);
  ASSERT_EQ(p.period, 166881u);
  ASSERT_EQ(p.exact_num, 29262825u);
  ASSERT_EQ(p.exact_den, kClock);
  const uint64_t start = 5000;
  uint64_t previous = frame_pacer_deadline(&p, start);
  ASSERT_EQ(previous, start);
  for (uint32_t i = 1; i < kClock; ++i) {
    const uint64_t d = frame_pacer_deadline(&p, previous);  // each frame on time
    const uint64_t step = d - previous;
    if (step != 166881 && step != 166882) FAIL() << "frame " << i << " stepped " << step;
    previous = d;
  }
  // 53,693,175 frames later, exactly 896,040 seconds of a 10 MHz counter.
  EXPECT_EQ(p.next - start, uint64_t(TEN_MHZ) * kCycles);
}

TEST(FramePacer, LateFramesRestartOnlyPastOnePeriod) {
  FramePacer p = {};
  p.period = 1000;
  EXPECT_EQ(frame_pacer_deadline(&p, 200), 200u);  // not started: due at once
  EXPECT_EQ(p.next, 1200u);
  // Half a period late: the old deadline, the schedule kept.
  EXPECT_EQ(frame_pacer_deadline(&p, 1700), 1200u);
  EXPECT_EQ(p.next, 2200u);
  // Two and a half periods late: restarted from now.
  EXPECT_EQ(frame_pacer_deadline(&p, 2200 + 2500), 4700u);
  EXPECT_EQ(p.next, 5700u);
  // Exactly one period late still keeps it.
  EXPECT_EQ(frame_pacer_deadline(&p, 6700), 5700u);
  p.started = 0;  // what a free-running frame or a pause does
  EXPECT_EQ(frame_pacer_deadline(&p, 9000), 9000u);
}

TEST(FramePacer, CarriedFractions) {
  struct Case {
    uint32_t num, den;
    double fraction;
    std::vector<uint64_t> steps;
  };
  const Case cases[] = {
      {1, 3, 0.0, {10, 10, 11, 10, 10, 11, 10, 10, 11}},
      {2, 3, 0.0, {10, 11, 11, 10, 11, 11}},
      {0, 0, 0.25, {10, 10, 10, 11, 10, 10, 10, 11}},
      {0, 0, 0.5, {10, 11, 10, 11}},
  };
  for (const Case& c : cases) {
    FramePacer p = {};
    p.period = 10;
    p.exact_num = c.num;
    p.exact_den = c.den;
    p.step_fraction = c.fraction;
    uint64_t previous = frame_pacer_deadline(&p, 0);
    std::vector<uint64_t> steps;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const uint64_t d = frame_pacer_deadline(&p, previous);
      steps.push_back(d - previous);
      previous = d;
    }
    // The first call's carry lands in the first step.
    EXPECT_EQ(steps, c.steps) << c.num << "/" << c.den << " " << c.fraction;
  }
}

TEST(FramePacer, SetUpModes) {
  FramePacer p;
  // A given rate: floating, whole ticks plus the rest.
  host_guest_pacer_setup(&p, TEN_MHZ, 60.0, 0, kClock, kCycles);
  EXPECT_EQ(p.period, 166666u);
  EXPECT_NEAR(p.step_fraction, 2.0 / 3.0, 1e-9);
  EXPECT_EQ(p.exact_den, 0u);
  // No clock: floating at the rate.
  host_guest_pacer_setup(&p, TEN_MHZ, 60000.0 / 1001.0, 1, 0, kCycles);
  EXPECT_EQ(p.exact_den, 0u);
  EXPECT_EQ(p.period, 166833u);
  // frequency / clock x cycles would overflow: floating stays.
  const uint64_t huge = UINT64_MAX / 2;
  host_guest_pacer_setup(&p, huge, kGenesisRate, 1, 3, kCycles);
  EXPECT_EQ(p.exact_den, 0u);
  EXPECT_GT(p.period, 0u);
  // A counter of 1 GHz (this platform's) fits.
  host_guest_pacer_setup(&p, 1000000000, kGenesisRate, 1, kClock, kCycles);
  EXPECT_EQ(p.exact_den, kClock);
  EXPECT_EQ(p.period, 16688154u);
}

// ---- Target rate and the start-up modes ----------------------------------------------

TEST(PacingStartUp, TargetRate) {
  struct Case {
    double option, ini;
    uint32_t clock, cycles;
    double rate;
  };
  const Case cases[] = {
      {0, 0, kClock, kCycles, 59.92274340431231},
      {120, 50, kClock, kCycles, 120},     // --target-fps beats debug.ini
      {0, 50, kClock, kCycles, 50},        // debug.ini beats the clock
      {-5, 30, kClock, kCycles, 30},       // not above 0: not given
      {0, 0, 0, kCycles, 60000.0 / 1001.0},
      {0, 0, kClock, 0, 60000.0 / 1001.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(host_pacing_rate(c.option, c.ini, c.clock, c.cycles), c.rate) << c.option << " " << c.ini;
  char line[64];
  snprintf(line, sizeof line, "%.4f", host_pacing_rate(0, 0, kClock, kCycles));
  EXPECT_STREQ(line, "59.9227");
}

TEST(PacingStartUp, PacingModeTakesExactlyOneName) {
  struct Case {
    const char* option;
    const char* ini;
    const char* spec;
    uint32_t before, after;
    const char* err;
  };
  const Case cases[] = {
      {"", "accurate", "accurate", 1, 0,
       "[pacing] unknown mode '' \xE2\x80\x94 using compiled default\n[pacing] mode=fiber\n"},
      {nullptr, "", "accurate", 0, 1, "[pacing] mode=accurate\n"},
      {"fiber", "accurate", "accurate", 1, 0, "[pacing] mode=fiber\n"},
      {nullptr, "accurate", "fiber", 0, 1, "[pacing] mode=accurate\n"},
      {nullptr, "turbo", "accurate", 1, 0,
       "[pacing] unknown mode 'turbo' \xE2\x80\x94 using compiled default\n[pacing] mode=fiber\n"},
      {nullptr, "", nullptr, 1, 1, "[pacing] mode=accurate\n"},  // no name: unchanged
      {nullptr, "", nullptr, 0, 0, "[pacing] mode=fiber\n"},
  };
  for (const Case& c : cases) {
    uint32_t mode = c.before;
    ::testing::internal::CaptureStderr();
    host_pacing_mode_choose(c.option, c.ini, c.spec, &mode);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << (c.option ? c.option : "(none)");
    EXPECT_EQ(mode, c.after) << (c.option ? c.option : "(none)");
  }
}

TEST(PacingStartUp, InterlaceDisplayMode) {
  struct Case {
    const char* option;
    const char* ini;
    int32_t before, after;
    const char* err;
  };
  const Case cases[] = {
      {"", "raw", 0, 0, "[display] interlace_display=tv\n"},  // given empty: kept, no debug.ini
      {"", "tv", 1, 1, "[display] interlace_display=raw\n"},
      {nullptr, "raw", 0, 1, "[display] interlace_display=raw\n"},
      {nullptr, "", 1, 1, "[display] interlace_display=raw\n"},
      {"original", "raw", 1, 0, "[display] interlace_display=tv\n"},
      {"squash", "", 1, 0, "[display] interlace_display=tv\n"},
      {"full", "", 0, 1, "[display] interlace_display=raw\n"},
      {"expanded", "", 0, 1, "[display] interlace_display=raw\n"},
      {"TV", "", 1, 0,
       "[display] unknown interlace_display=TV (use tv|raw); using tv\n[display] interlace_display=tv\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const int32_t mode = host_interlace_mode_choose(c.option, c.ini, c.before);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << (c.option ? c.option : "(none)");
    EXPECT_EQ(mode, c.after) << (c.option ? c.option : "(none)");
  }
}

// ---- The waits -----------------------------------------------------------------------

using HostWait = FakeClockTest;

TEST_F(HostWait, FrequencyZeroAndPassedDeadlinesReturnAtOnce) {
  const uint64_t r = genesis_host_wait_until(g_clock.now + 1000000, 0);
  EXPECT_EQ(r, g_clock.now);
  EXPECT_EQ(genesis_host_wait_until(5, TEN_MHZ), g_clock.now);
  genesis_host_park_until(g_clock.now + 1000000, 0);
  EXPECT_EQ(g_clock.creates, 0);
  EXPECT_EQ(g_clock.delays, 0);
  EXPECT_EQ(genesis_host_wait_native_active(), 0);
}

TEST_F(HostWait, UnderAFifthOfAMillisecondNeverArmsTheTimer) {
  for (uint64_t ticks : {1u, 1500u, 2000u}) {  // 2,000 ticks = 2,000 units at 10 MHz
    const uint64_t deadline = g_clock.now + ticks;
    EXPECT_GE(genesis_host_wait_until(deadline, TEN_MHZ), deadline);
  }
  EXPECT_EQ(g_clock.creates, 1);  // made on the first wait, kept
  EXPECT_EQ(g_clock.arms, 0);
  EXPECT_EQ(g_clock.delays, 0);
  EXPECT_EQ(genesis_host_wait_native_active(), 1);
}

TEST_F(HostWait, TimerWakesATenthOfAMillisecondEarlyThenSpins) {
  const uint64_t deadline = g_clock.now + 167000;  // 16.7 ms
  const uint64_t r = genesis_host_wait_until(deadline, TEN_MHZ);
  EXPECT_GE(r, deadline);
  EXPECT_LE(r, deadline + 1);  // the spin stops at the first read at or past it
  ASSERT_EQ(g_clock.arms, 1);
  EXPECT_NEAR(double(g_clock.arm_log[0]), 167000.0 - 1000.0, 1.0);
  EXPECT_EQ(g_clock.waits, 1);
  EXPECT_EQ(g_clock.delays, 0);
}

TEST_F(HostWait, WithoutATimerMillisecondSleepsUntilShutdown) {
  g_clock.create_fails = true;
  uint64_t deadline = g_clock.now + 100000;  // just under 10 ms left: sleeps 8
  EXPECT_GE(genesis_host_wait_until(deadline, TEN_MHZ), deadline);
  deadline = g_clock.now + 20000;  // 2 ms: spin only
  EXPECT_GE(genesis_host_wait_until(deadline, TEN_MHZ), deadline);
  EXPECT_EQ(g_clock.creates, 1);  // not tried again
  EXPECT_EQ(g_clock.delay_log, std::vector<uint32_t>({8}));
  EXPECT_EQ(genesis_host_wait_native_active(), 0);
  genesis_host_wait_shutdown();
  g_clock.create_fails = false;
  genesis_host_wait_until(g_clock.now + 100000, TEN_MHZ);
  EXPECT_EQ(g_clock.creates, 2);  // shutdown allows a new timer
  EXPECT_EQ(genesis_host_wait_native_active(), 1);
  genesis_host_wait_shutdown();
  EXPECT_EQ(g_clock.closes, 1);
  EXPECT_EQ(genesis_host_wait_native_active(), 0);
}

TEST_F(HostWait, AFailedArmFallsBackToSleeping) {
  g_clock.arm_fails = true;
  const uint64_t deadline = g_clock.now + 50000;  // just under 5 ms left
  EXPECT_GE(genesis_host_wait_until(deadline, TEN_MHZ), deadline);
  EXPECT_EQ(g_clock.arms, 1);
  EXPECT_EQ(g_clock.waits, 0);
  EXPECT_EQ(g_clock.delay_log, std::vector<uint32_t>({3}));
}

TEST_F(HostWait, ParkSleepsTheWholeWayWithoutASpin) {
  uint64_t deadline = g_clock.now + 50000;
  genesis_host_park_until(deadline, TEN_MHZ);
  EXPECT_GE(g_clock.now, deadline);
  ASSERT_GE(g_clock.arms, 1);
  EXPECT_NEAR(double(g_clock.arm_log[0]), 50000.0, 1.0);  // not woken early
  genesis_host_wait_shutdown();
  g_clock.create_fails = true;
  g_clock.arm_log.clear();
  deadline = g_clock.now + 25001;  // 2.5001 ms: 3 ms rounded up
  genesis_host_park_until(deadline, TEN_MHZ);
  EXPECT_GE(g_clock.now, deadline);
  ASSERT_FALSE(g_clock.delay_log.empty());
  EXPECT_EQ(g_clock.delay_log[0], 3u);
  for (uint32_t ms : g_clock.delay_log) EXPECT_GE(ms, 1u);
}

// Waits over 50 ms go in slices that look for a quit request: a wait of
// 1,000 s (a target of 0.001 fps) ends at the first request; a short one
// never asks.
TEST_F(HostWait, LongWaitsGoInSlicesAndEndAtAQuitRequest) {
  const uint64_t ms = TEN_MHZ / 1000;
  uint64_t deadline = g_clock.now + 40 * ms;
  EXPECT_GE(genesis_host_wait_until(deadline, TEN_MHZ), deadline);
  EXPECT_EQ(g_clock.quit_asks, 0);

  deadline = g_clock.now + 120 * ms;  // two slices, then the last 20 ms as before
  EXPECT_GE(genesis_host_wait_until(deadline, TEN_MHZ), deadline);
  EXPECT_EQ(g_clock.quit_asks, 2);

  g_clock.quit_asks = 0;
  g_clock.quit_after = 3;
  const uint64_t start = g_clock.now;
  deadline = start + 1000000 * ms;
  const uint64_t ended = genesis_host_wait_until(deadline, TEN_MHZ);
  EXPECT_EQ(g_clock.quit_asks, 3);
  EXPECT_LT(ended, start + 151 * ms) << "three slices, then the request ends the wait";
  EXPECT_GE(ended, start + 150 * ms);

  g_clock.quit_asks = 0;
  g_clock.quit_after = 2;
  genesis_host_park_until(g_clock.now + 1000000 * ms, TEN_MHZ);
  EXPECT_EQ(g_clock.quit_asks, 2);
  EXPECT_LT(g_clock.now, deadline);
}

// ---- Interpolated presents -----------------------------------------------------------

TEST(InterpGate, EveryConditionSwitchesThemOff) {
  const HostInterpGate on = {120, 0, kGenesisRate, 224, 1, 0, 1, 1};
  EXPECT_EQ(host_interp_applies(&on), 1);
  struct Case {
    const char* what;
    void (*change)(HostInterpGate*);
  };
  const Case cases[] = {
      {"setting off", [](HostInterpGate* g) { g->presentation_rate = 0; }},
      {"turbo or uncapped", [](HostInterpGate* g) { g->free_running = 1; }},
      {"target 40", [](HostInterpGate* g) { g->target_rate = 40.0; }},
      {"target 70", [](HostInterpGate* g) { g->target_rate = 70.0; }},
      {"height 240", [](HostInterpGate* g) { g->height = 240; }},
      {"no interp_frame", [](HostInterpGate* g) { g->has_interp_frame = 0; }},
      {"menu open", [](HostInterpGate* g) { g->menu_open = 1; }},
      {"HD renderer", [](HostInterpGate* g) { g->frame_texture = 0; }},
      {"no focus", [](HostInterpGate* g) { g->focused = 0; }},
  };
  for (const Case& c : cases) {
    HostInterpGate g = on;
    c.change(&g);
    EXPECT_EQ(host_interp_applies(&g), 0) << c.what;
  }
  HostInterpGate display = on;
  display.presentation_rate = -1;
  EXPECT_EQ(host_interp_applies(&display), 1);
}

TEST(InterpGate, PresentRate) {
  EXPECT_EQ(host_interp_present_rate(144, 60, kGenesisRate), 144.0);
  EXPECT_EQ(host_interp_present_rate(-1, 75, kGenesisRate), 75.0);
  EXPECT_EQ(host_interp_present_rate(-1, 0, kGenesisRate), kGenesisRate);  // display rate unknown
}

namespace {

enum : int32_t { W = 320, H = 224, STRIDE = 512 };

// The frame's own picture, and what the game draws for a phase.
std::vector<uint32_t> g_native(size_t(STRIDE) * H, 0xFF102030u);
struct InterpCalls {
  std::vector<double> phases;
  int result = 1;
};
InterpCalls g_interp;
int fake_interp_frame(double phase, uint32_t* out, int pitch, int height) {
  g_interp.phases.push_back(phase);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < W; ++x) out[size_t(y) * size_t(pitch) + size_t(x)] = 0xFF000000u | uint32_t(x + y);
  return g_interp.result;
}

// What reached the renderer: each picture shown and the counter at each present.
struct Sink {
  std::vector<const uint32_t*> shown;
  std::vector<uint64_t> presented_at;
  uint64_t show_cost = 0;  // ticks an upload and draw take
};
Sink g_sink;
void sink_show(void*, const uint32_t* pixels) {
  g_sink.shown.push_back(pixels);
  g_clock.now += g_sink.show_cost;
}
// Presents of the whole test program, as the presentation module counts them.
uint64_t g_presents;
uint64_t sink_present(void*) {
  g_sink.presented_at.push_back(g_clock.now);
  return ++g_presents;
}
const HostPresentSink kSink = {sink_show, sink_present, nullptr};

class InterpPresents : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    g_interp = InterpCalls{};
    g_sink = Sink{};
    host_interp_reset();
    s_present_pacer = FramePacer{};
    host_guest_pacer_setup(&guest_, TEN_MHZ, kGenesisRate, 1, kClock, kCycles);
  }
  void TearDown() override {
    genesis_present_trace_close();
    genesis_interp_buffer_free();
    FakeClockTest::TearDown();
  }
  // One guest frame as the present path runs it: the guest deadline, then
  // the presents. Phases of this frame only.
  std::vector<double> frame(double present_rate = 120.0) {
    const size_t before = g_interp.phases.size();
    HostInterpFrame f = {};
    f.deadline = frame_pacer_deadline(&guest_, host_wait_counter());
    f.frequency = TEN_MHZ;
    f.target_rate = kGenesisRate;
    f.present_rate = present_rate;
    f.interp_frame = fake_interp_frame;
    f.native = g_native.data();
    f.width = W;
    f.height = H;
    f.stride = STRIDE;
    f.next_frame = ++frames_;
    deadlines_.push_back(f.deadline);
    EXPECT_EQ(host_interp_present_frame(&f, &kSink), 1);
    return std::vector<double>(g_interp.phases.begin() + long(before), g_interp.phases.end());
  }
  FramePacer guest_;
  uint32_t frames_ = 0;
  std::vector<uint64_t> deadlines_;
};

const double kStep = kGenesisRate / 120.0;  // 0.4994 of a guest frame a present

}  // namespace

TEST_F(InterpPresents, PhasesAfterARestart) {
  const std::vector<double> phases = frame();
  ASSERT_EQ(phases.size(), 3u);
  EXPECT_NEAR(phases[0], 0.0, 1e-9);
  EXPECT_NEAR(phases[1], 0.4994, 1e-4);
  EXPECT_NEAR(phases[2], 0.9987, 1e-4);
  // Each present waits for its own deadline: D, D + P, D + 2P.
  ASSERT_EQ(g_sink.presented_at.size(), 3u);
  const uint64_t d = deadlines_[0], period = TEN_MHZ / 120;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(g_sink.presented_at[i], d + i * period);
    EXPECT_LE(g_sink.presented_at[i], d + i * period + 4);  // a few counter reads
  }
  EXPECT_GT(genesis_interp_present_count(), 0u);
}

TEST_F(InterpPresents, TwoOrThreePresentsAGuestFrame) {
  const uint64_t presents_before = g_presents;
  size_t total = 0;
  for (int i = 0; i < 600; ++i) {
    g_clock.now += 40000;  // 4 ms of emulation before the present
    const std::vector<double> phases = frame();
    ASSERT_TRUE(phases.size() == 2 || phases.size() == 3) << "frame " << i << ": " << phases.size();
    for (size_t k = 1; k < phases.size(); ++k) EXPECT_NEAR(phases[k] - phases[k - 1], kStep, 1e-5);  // whole ticks
    for (double ph : phases) {
      EXPECT_GE(ph, 0.0);
      EXPECT_LT(ph, 1.0);
    }
    total += phases.size();
  }
  // 120 presents a second against 59.9227 guest frames.
  EXPECT_NEAR(double(total), 600.0 * 120.0 / kGenesisRate, 2.0);
  EXPECT_EQ(g_presents - presents_before, total);
}

TEST_F(InterpPresents, NativeFrameWhenTheGameDrawsNothing) {
  const uint64_t interp_before = genesis_interp_present_count();
  g_interp.result = 0;
  frame();
  ASSERT_EQ(g_sink.shown.size(), 3u);
  for (const uint32_t* p : g_sink.shown) EXPECT_EQ(p, g_native.data());
  EXPECT_EQ(genesis_interp_present_count(), interp_before);
  g_interp.result = 1;
  frame();
  EXPECT_NE(g_sink.shown.back(), g_native.data());
  EXPECT_GT(genesis_interp_present_count(), interp_before);
}

TEST_F(InterpPresents, APresentAWholePeriodBehindIsSkipped) {
  g_sink.show_cost = TEN_MHZ / 120 * 5 / 2;  // 2.5 present periods to upload and draw
  const std::vector<double> phases = frame();
  // The second present is due 1.5 periods before the first one is done.
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_NEAR(phases[0], 0.0, 1e-9);
  EXPECT_NEAR(phases[1], 2 * kStep, 1e-5);
}

TEST_F(InterpPresents, PresentPacerRestarts) {
  frame();
  EXPECT_NEAR(frame()[0], 3 * kStep - 1.0, 1e-5);  // carried on
  // A pause of a second: the present pacer lags by more than a quarter second.
  g_clock.now += TEN_MHZ;
  EXPECT_NEAR(frame()[0], 0.0, 1e-9);
  EXPECT_NEAR(frame()[0], 3 * kStep - 1.0, 1e-5);
  // Another present rate: restarted at the deadline.
  std::vector<double> at144 = frame(144.0);
  ASSERT_GE(at144.size(), 2u);
  EXPECT_NEAR(at144[0], 0.0, 1e-9);
  EXPECT_NEAR(at144[1], kGenesisRate / 144.0, 1e-5);
  // A frame without interpolation in between restarts it too.
  frame(144.0);
  host_interp_reset();
  EXPECT_NEAR(frame(144.0)[0], 0.0, 1e-9);
}

TEST_F(InterpPresents, NoBufferNoPresents) {
  HostInterpFrame f = {};
  f.deadline = 1000;
  f.frequency = TEN_MHZ;
  f.target_rate = kGenesisRate;
  f.present_rate = 120;
  f.interp_frame = fake_interp_frame;
  f.native = g_native.data();
  f.width = W;
  f.height = H;
  f.stride = 0;  // no buffer can be had
  EXPECT_EQ(host_interp_present_frame(&f, &kSink), 0);
  EXPECT_TRUE(g_sink.shown.empty());
  EXPECT_TRUE(g_interp.phases.empty());
}

TEST_F(InterpPresents, TraceLinesAndTheSnapshot) {
  char path[] = "/tmp/pacing_trace_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string snap = std::string(path) + ".png";
  const uint64_t first = g_presents + 1;
  genesis_present_trace_open(path, snap.c_str(), int32_t(first + 1));
  frame();
  g_interp.result = 0;
  frame();
  genesis_present_trace_close();
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "guest_tick,present,phase,interpolated,counter,hash");
  // The hash of what was presented: FNV-1a 64 over the pixels as 32-bit values.
  const auto fnv = [](const uint32_t* px) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) h = (h ^ px[size_t(y) * STRIDE + size_t(x)]) * 0x100000001b3ull;
    return h;
  };
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), g_sink.shown.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    unsigned tick = 0, drawn = 9;
    unsigned long long present = 0, counter = 0, hash = 0;
    double phase = -1;
    ASSERT_EQ(sscanf(lines[i].c_str(), "%u,%llu,%lf,%u,%llu,%llx", &tick, &present, &phase, &drawn, &counter, &hash),
              6)
        << lines[i];
    const bool second_frame = i >= 3;
    EXPECT_EQ(tick, second_frame ? 2u : 1u);
    EXPECT_EQ(present, first + i);
    EXPECT_EQ(drawn, second_frame ? 0u : 1u);
    EXPECT_EQ(counter, g_sink.presented_at[i] + 1) << "the counter read after the present";
    EXPECT_EQ(hash, fnv(g_sink.shown[i]));
    const size_t dot = lines[i].find('.');
    EXPECT_EQ(lines[i].find(',', dot) - dot - 1, 9u) << "nine decimals: " << lines[i];
  }
  unlink(path);
  // The second present of the run so far, as a PNG.
  std::ifstream png(snap, std::ios::binary);
  std::string signature(8, '\0');
  ASSERT_TRUE(png.read(&signature[0], 8));
  EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
  unlink(snap.c_str());
}

// ---- The frame's present -------------------------------------------------------------

TEST(VerticalSync, WantedOnlyFocusedPacedAndPlain) {
  struct Case {
    int supported, focused, interpolating, free_running, wanted;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 0, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host_vsync_wanted(c.supported, c.focused, c.interpolating, c.free_running), c.wanted)
        << c.supported << c.focused << c.interpolating << c.free_running;
}

namespace {

// A window of SDL's dummy driver (never focused: no interpolated presents)
// with the software renderer, paced at the rate start-up chose.
class PacedPresent : public FakeClockTest {
 protected:
  void SetUp() override {
    FakeClockTest::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("paced", 0, 0, 320, 224, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    ::testing::internal::CaptureStderr();
    const HostPacingStart start = {};
    host_pacing_start(&start);
    start_lines_ = ::testing::internal::GetCapturedStderr();
    g_clock.frequency = host_pacing_frequency();
  }
  void TearDown() override {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    FakeClockTest::TearDown();
  }
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string start_lines_;
};

}  // namespace

TEST_F(PacedPresent, FramesWaitForTheirDeadlinesAndFreeFramesRestartTheSchedule) {
  // The test's descriptor has no clock: 60000/1001 frames a second.
  EXPECT_EQ(start_lines_, "[display] interlace_display=tv\n[pacer] target frame rate: 59.9401 fps\n");
  EXPECT_EQ(s_guest_pacer.exact_den, 0u);
  const uint64_t period = s_guest_pacer.period;
  ASSERT_GT(period, 0u);
  const uint64_t presents = runner_present_count();
  runner_pace_present(renderer_, 0, 1);  // the schedule starts: due at once
  EXPECT_EQ(g_clock.arms + g_clock.delays, 0);
  const uint64_t first = s_guest_pacer.next - period;
  runner_pace_present(renderer_, 0, 2);
  EXPECT_GE(g_clock.now, first + period) << "the second frame is due one period later";
  EXPECT_EQ(g_clock.arms, 1);
  // Turbo or --runtime-uncapped: no wait, and the schedule restarts after it.
  const int arms = g_clock.arms;
  runner_pace_present(renderer_, 1, 3);
  EXPECT_EQ(s_guest_pacer.started, 0u);
  const uint64_t resumed = g_clock.now;
  runner_pace_present(renderer_, 0, 4);
  EXPECT_EQ(g_clock.arms, arms) << "due at once after a free frame";
  EXPECT_GE(s_guest_pacer.next, resumed + period);
  // A hidden window is paced but not presented.
  EXPECT_EQ(runner_present_count(), presents);
  SDL_ShowWindow(window_);
  runner_pace_present(renderer_, 0, 5);
  EXPECT_EQ(runner_present_count(), presents + 1);
  EXPECT_EQ(g_clock.arms, arms + 1);
}
