// Chip-write queue: ring order and limits, overflow reporting, the "evq"
// section and state image (round trips and refusals), the digest, the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound/audio_event.h"
#include "runtime/sound/audio_event_internal.h"
#include "runtime/state/chip_trace.h"

// Chip-trace context (the state services are not linked here); the trace hook
// records its calls.
uint32_t g_snd_frame;
// audio_event_push sets this to the stamp divided by 3420, remainder dropped: 3420 * 5 + 1 = 17101
// gives 5, a stamp of 10 gives 0.
int32_t g_snd_line;
uint32_t g_snd_pcz;
uint32_t g_snd_mc;

namespace {
struct TraceCall {
  int kind;
  uint8_t port, value;
  bool operator==(const TraceCall& o) const { return kind == o.kind && port == o.port && value == o.value; }
};
std::vector<TraceCall> s_trace;
}  // namespace

// Outside the unnamed namespace because the queue's code has to link to it. It only appends to
// s_trace, so a test can compare the exact sequence of calls.
void snd_trace_chip(int kind, uint8_t port, uint8_t value) { s_trace.push_back({kind, port, value}); }

namespace {

// Pops until the queue reports empty, oldest event first. Some tests call it only to empty the
// queue: popping moves the tail up to the head, where a reset would start the ring over.
std::vector<AudioEvent> drain() {
  std::vector<AudioEvent> out;
  AudioEvent e;
  while (audio_event_pop(&e)) out.push_back(e);
  return out;
}

// Independent reference for audio_event_cosim_hash. Digests are compared for equality, so the
// start value, the multiplier and the order (xor, then multiply) must all match the queue's own.
uint64_t fnv(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0x14650FB0739D0383ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

class AudioEventTest : public ::testing::Test {
 protected:
  // The queue and s_trace are globals that outlive a test. The overflow count is not cleared here,
  // so the tests that use it read it first and check differences.
  void SetUp() override {
    audio_event_queue_reset();
    s_trace.clear();
  }
  void TearDown() override { audio_event_queue_reset(); }
};

TEST_F(AudioEventTest, PushPopInOrderAndSetsLine) {
  audio_event_push(3420 * 5 + 1, 1, 0x22);
  EXPECT_EQ(g_snd_line, 5);
  EXPECT_EQ(g_snd_mc, 3420u * 5 + 1);
  // A smaller stamp after a larger one is accepted: events come out in push order, not sorted by
  // stamp.
  audio_event_push(10, 4, 0x9F);
  EXPECT_EQ(g_snd_line, 0);
  EXPECT_EQ(g_snd_mc, 10u);
  // The chip trace sees YM2612 writes as kind 0 with their port, PSG writes as kind 1, port 0.
  EXPECT_EQ(s_trace, (std::vector<TraceCall>{{0, 1, 0x22}, {1, 0, 0x9F}}));
  EXPECT_EQ(audio_event_queue_count(), 2u);
  AudioEvent e;
  ASSERT_EQ(audio_event_pop(&e), 1);
  EXPECT_EQ(e.stamp, 3420u * 5 + 1);
  EXPECT_EQ(e.port, 1);
  EXPECT_EQ(e.value, 0x22);
  ASSERT_EQ(audio_event_pop(&e), 1);
  EXPECT_EQ(e.port, 4);
  EXPECT_EQ(audio_event_pop(&e), 0);
  EXPECT_EQ(audio_event_queue_count(), 0u);
}

TEST_F(AudioEventTest, RequeueAndWrapAround) {
  // Move head and tail near the end of the ring, then wrap.
  for (uint32_t i = 0; i < AUDIO_EVENT_SLOTS - 2; ++i) audio_event_push(i, 0, 0);
  // Both ends now stand at slot 262142 of 262144, so the three events below land in slots 262142,
  // 262143 and 0.
  drain();
  // The first event carries non-zero padding to show that requeue clears it rather than copying
  // it.
  const AudioEvent batch[3] = {{7, 1, 0x11, {9, 9}}, {8, 2, 0x22, {0, 0}}, {9, 3, 0x33, {0, 0}}};
  audio_event_requeue(batch, 3);
  // An empty batch is a no-op; the count below stays at 3.
  audio_event_requeue(batch, 0);
  EXPECT_EQ(audio_event_queue_count(), 3u);
  std::vector<AudioEvent> got = drain();
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].stamp, batch[i].stamp);
    EXPECT_EQ(got[i].value, batch[i].value);
    EXPECT_EQ(got[i].padding[0], 0) << "padding is always zero";
  }
}

TEST_F(AudioEventTest, FullRingDropsAndReportsTheFirstNine) {
  // Losses from an earlier test or a repeated run in the same process are already in this count,
  // so each check below is relative to it.
  uint64_t before = audio_event_overflow_count();
  for (uint32_t i = 0; i < AUDIO_EVENT_MAX_PENDING; ++i) audio_event_push(i, 0, uint8_t(i));
  EXPECT_EQ(audio_event_queue_count(), size_t(AUDIO_EVENT_MAX_PENDING));
  // Only the first nine losses of the run print (the count is never reset).
  auto printed = [](uint64_t from, uint64_t to) {
    // Counts the loss numbers in from..to that are 9 or lower. With before = 0 the range 2..10
    // gives 8 lines; with before = 5 the range 7..15 gives 3.
    uint64_t n = 0;
    for (uint64_t k = from; k <= to; ++k) n += k <= 9;
    return n;
  };
  s_trace.clear();
  testing::internal::CaptureStderr();
  audio_event_push(3420 * 7, 2, 0x5C);
  std::string first = testing::internal::GetCapturedStderr();
  // Checked only when this is the first loss of the process; after nine earlier losses nothing
  // would print.
  if (before == 0) {
    // Head 262143 with tail 0 is a full ring: one of the 262144 slots stays empty, so that equal
    // head and tail can only mean an empty queue.
    EXPECT_EQ(first, "[audio-queue] OVERFLOW cap=262144 head=262143 tail=0\n");
  }
  // A dropped write still reaches the trace context.
  EXPECT_EQ(g_snd_line, 7);
  EXPECT_EQ(g_snd_mc, 3420u * 7);
  EXPECT_EQ(s_trace, (std::vector<TraceCall>{{0, 2, 0x5C}}));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 9; ++i) audio_event_push(1, 1, 1);
  std::string rest = testing::internal::GetCapturedStderr();
  uint64_t lines = 0;
  for (char c : rest) lines += c == '\n';
  EXPECT_EQ(lines, printed(before + 2, before + 10)) << "the tenth loss prints nothing";
  EXPECT_EQ(audio_event_overflow_count(), before + 10);
  // Requeue into the full ring: counted once, silently.
  AudioEvent two[2] = {};
  testing::internal::CaptureStderr();
  // Two events are lost but the count rises by one: requeue counts once per call, not per event.
  audio_event_requeue(two, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(audio_event_overflow_count(), before + 11);
  // The stored events are intact.
  AudioEvent e;
  // Stamp 0 is the first event pushed, so overflow discards the new events and never overwrites
  // the oldest.
  ASSERT_EQ(audio_event_pop(&e), 1);
  EXPECT_EQ(e.stamp, 0u);
}

TEST_F(AudioEventTest, RequeueFillsThenDropsTheRest) {
  for (uint32_t i = 0; i < AUDIO_EVENT_MAX_PENDING - 2; ++i) audio_event_push(i, 0, 0);
  uint64_t before = audio_event_overflow_count();
  // Two slots are free: the first two of the five are stored, three are dropped, and the loss
  // counts once.
  std::vector<AudioEvent> five(5, AudioEvent{42, 2, 7, {0, 0}});
  audio_event_requeue(five.data(), five.size());
  EXPECT_EQ(audio_event_queue_count(), size_t(AUDIO_EVENT_MAX_PENDING));
  EXPECT_EQ(audio_event_overflow_count(), before + 1);
}

TEST_F(AudioEventTest, SectionRoundTripAndLayout) {
  uint8_t empty[4] = {1, 2, 3, 4};
  // A null buffer asks for the size needed. An empty queue still takes 4 bytes, the zero event
  // count.
  EXPECT_EQ(audio_event_rb_save(nullptr, 0), 4u);
  EXPECT_EQ(audio_event_rb_save(empty, 4), 4u);
  EXPECT_EQ(std::memcmp(empty, "\0\0\0\0", 4), 0);

  audio_event_push(0x01020304, 3, 0xAB);
  audio_event_push(5, 4, 0xCD);
  std::vector<uint8_t> sec(audio_event_rb_save(nullptr, 0));
  // 4 bytes of count plus 2 records of 8 bytes. A buffer one byte short returns 0 instead of a
  // partial section.
  ASSERT_EQ(sec.size(), 20u);
  EXPECT_EQ(audio_event_rb_save(sec.data(), 19), 0u);
  ASSERT_EQ(audio_event_rb_save(sec.data(), sec.size()), 20u);
  // Count 2, then for each record the stamp with its low byte first, port, value and two zero
  // padding bytes.
  const uint8_t expect[20] = {2, 0, 0, 0, 4, 3, 2, 1, 3, 0xAB, 0, 0, 5, 0, 0, 0, 4, 0xCD, 0, 0};
  EXPECT_EQ(std::memcmp(sec.data(), expect, 20), 0) << "little-endian records, oldest first";
  EXPECT_EQ(audio_event_queue_count(), 2u) << "save leaves the queue alone";

  drain();
  // This event must be gone after the load, which replaces the queue's contents and does not
  // append.
  audio_event_push(99, 0, 0);
  ASSERT_EQ(audio_event_rb_load(sec.data(), sec.size()), 1);
  std::vector<uint8_t> again(20);
  audio_event_rb_save(again.data(), again.size());
  EXPECT_EQ(again, sec);
  std::vector<AudioEvent> got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].stamp, 0x01020304u);
  EXPECT_EQ(got[1].value, 0xCD);
}

TEST_F(AudioEventTest, SectionRefusalsChangeNothing) {
  audio_event_push(1, 1, 1);
  // The digest stands in for the whole queue: if it is unchanged after a refused load, count and
  // events are too.
  uint64_t digest = audio_event_cosim_hash();
  // One record: count 1, stamp 9, port 2, value 0x55, padding. Byte 8 is the port, which the port
  // case below overwrites.
  std::vector<uint8_t> good = {1, 0, 0, 0, 9, 0, 0, 0, 2, 0x55, 0, 0};
  struct Case { const char* what; std::vector<uint8_t> bytes; };
  std::vector<Case> cases = {
      {"below 4 bytes", {0, 0, 0}},
      {"one byte too many", [&] { auto b = good; b.push_back(0); return b; }()},
      {"one byte short", [&] { auto b = good; b.pop_back(); return b; }()},
      {"port 5", [&] { auto b = good; b[8] = 5; return b; }()},
      {"count above capacity", {0xFF, 0xFF, 0x03, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(audio_event_rb_load(c.bytes.data(), c.bytes.size()), 0) << c.what;
    EXPECT_EQ(audio_event_cosim_hash(), digest) << c.what;
  }
  EXPECT_EQ(audio_event_rb_load(nullptr, 4), 0);
  EXPECT_EQ(audio_event_rb_load(good.data(), good.size()), 1);
  // Shows that the accepted load does change the digest, so the equal digests above mean
  // something.
  EXPECT_NE(audio_event_cosim_hash(), digest);
}

TEST_F(AudioEventTest, StateImage) {
  // The image has a fixed size however many events wait: 4 + 262144 * 8 = 2097156.
  EXPECT_EQ(audio_event_state_size(), 2097156u);
  // The 0xEE fill makes any byte the save fails to write show up in the zero checks below.
  std::vector<uint8_t> img(audio_event_state_size(), 0xEE);
  audio_event_push(0x10, 2, 0x20);
  EXPECT_EQ(audio_event_state_save(img.data(), img.size() - 1), 0);
  EXPECT_EQ(audio_event_state_save(nullptr, img.size()), 0);
  ASSERT_EQ(audio_event_state_save(img.data(), img.size()), 1);
  EXPECT_EQ(img[0], 1);
  EXPECT_EQ(img[4], 0x10);
  // Offset 12 is the first byte after the count (4) and the single record (8).
  EXPECT_EQ(img[12], 0) << "the rest is zero-filled";
  EXPECT_EQ(img.back(), 0);

  drain();
  EXPECT_EQ(audio_event_state_load(img.data(), img.size(), 0), 1);
  EXPECT_EQ(audio_event_queue_count(), 0u) << "apply 0 only validates";
  EXPECT_EQ(audio_event_state_load(img.data(), img.size() + 0, 1), 1);
  EXPECT_EQ(audio_event_queue_count(), 1u);
  img[8] = 7;  // port of the first record
  EXPECT_EQ(audio_event_state_load(img.data(), img.size(), 1), 0);
  EXPECT_EQ(audio_event_state_load(img.data(), img.size() - 1, 1), 0);
}

TEST_F(AudioEventTest, DigestCoversStampPortValueNotPadding) {
  // The digest begins with the event count as 8 bytes, so an empty queue hashes eight zeros, not
  // nothing.
  EXPECT_EQ(audio_event_cosim_hash(), fnv(std::vector<uint8_t>(8, 0)));
  audio_event_push(0x0A0B0C0D, 1, 0x42);
  uint64_t h = audio_event_cosim_hash();
  // Count 1 in 8 bytes, the stamp low byte first, port, value: 14 bytes, with no padding among
  // them.
  EXPECT_EQ(h, fnv({1, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 1, 0x42}));
  // The same event requeued with padding bytes set hashes the same.
  audio_event_queue_reset();
  AudioEvent padded = {0x0A0B0C0D, 1, 0x42, {0xFF, 0xFF}};
  // Requeue is used because push takes no padding argument.
  audio_event_requeue(&padded, 1);
  EXPECT_EQ(audio_event_cosim_hash(), h);
  // Each variant changes exactly one field, and the reset keeps the count at 1, so only that field
  // can move the digest.
  for (AudioEvent change : {AudioEvent{0x0A0B0C0E, 1, 0x42, {}}, AudioEvent{0x0A0B0C0D, 3, 0x42, {}},
                            AudioEvent{0x0A0B0C0D, 1, 0x43, {}}}) {
    audio_event_queue_reset();
    audio_event_requeue(&change, 1);
    EXPECT_NE(audio_event_cosim_hash(), h);
  }
}

TEST(AudioEventDump, WritesOneLinePerPush) {
  // A fresh child process: the dump variable is read once, at the first push of a run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child copies the dump file to stderr because that is the stream the pattern is matched
  // against. It flushes all streams first so the pushed lines are in the file when it is read. The
  // stamp 3420 * 2 + 5 = 6845 appears as sl=2 and mc=6845. The dollar signs are escaped since the
  // expected text is a regular expression.
  EXPECT_EXIT(
      {
        std::string path = testing::TempDir() + "audio_writedump.txt";
        setenv("GENESIS_AUDIO_WRITEDUMP", path.c_str(), 1);
        g_snd_frame = 12;
        g_snd_pcz = 0x1234;
        audio_event_push(3420 * 2 + 5, 4, 0x9F);
        audio_event_push(7, 3, 0x0A);
        std::fflush(nullptr);
        FILE* f = std::fopen(path.c_str(), "r");
        char buf[256] = {};
        size_t n = f ? std::fread(buf, 1, sizeof buf - 1, f) : 0;
        buf[n] = 0;
        std::remove(path.c_str());
        std::fputs(buf, stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "f=12 sl=2 PSG \\$9F mc=6845 wf=12 pcz=\\$1234\nf=12 sl=0 FM  p3 \\$0A mc=7 wf=12 pcz=\\$1234\n");
}

}  // namespace
