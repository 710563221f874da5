// The audio output without a device: the setters, the frame mix and the
// master volume (tables), the delivery records with their printed events,
// rings and dump, and WAV capture (header, the device-less flush, a missing
// folder, a failed move, a restart, the end at the u32 limit, killed writers).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runtime/sound/audio.h"
#include "runtime/sound/audio_internal.h"
#include "tests/host/host_test_files.h"
#include "tests/support/spectrum.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// ---- Setters ---------------------------------------------------------------

TEST(AudioSetters, StoreOnlyWhatTheyAccept) {
  struct Case {
    void (*set)(int);
    int (*get)(void);
    int before, value, expected;
  };
  const Case cases[] = {
      {audio_set_output_rate, audio_output_rate, 44100, 7999, 48000},
      {audio_set_output_rate, audio_output_rate, 44100, 8000, 8000},
      {audio_set_output_rate, audio_output_rate, 44100, 192000, 192000},
      {audio_set_output_rate, audio_output_rate, 44100, 192001, 48000},
      {audio_set_master_volume, audio_master_volume, 100, 150, 256},
      {audio_set_master_volume, audio_master_volume, 100, 50, 128},
      {audio_set_master_volume, audio_master_volume, 100, 33, 84},  // 84.48, truncated
      {audio_set_master_volume, audio_master_volume, 100, -5, 0},
      {audio_set_psg_vol_div, audio_psg_vol_div, 4, 0, 4},
      {audio_set_psg_vol_div, audio_psg_vol_div, 4, 65, 4},
      {audio_set_psg_vol_div, audio_psg_vol_div, 4, 1, 1},
      {audio_set_psg_vol_div, audio_psg_vol_div, 4, 64, 64},
  };
  for (const Case& c : cases) {
    c.set(c.before);
    c.set(c.value);
    EXPECT_EQ(c.get(), c.expected) << "value " << c.value;
  }
  audio_set_output_rate(48000);
  audio_set_master_volume(100);
  audio_set_psg_vol_div(8);
}

// ---- Frame mix -------------------------------------------------------------

TEST(AudioFrameMix, DivisorAndClamp) {
  struct Case {
    const char* name;
    std::vector<int16_t> psg;
    int div;
    std::vector<int16_t> expected;  // stereo frames
  };
  const Case cases[] = {
      {"divisor truncates toward zero", {15, -15, 7, -7, -8}, 8, {1, 1, -1, -1, 0, 0, 0, 0, -1, -1}},
      {"without FM both sides carry the PSG", {-32768, 32767}, 1, {-32768, -32768, 32767, 32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioFmStretch st = {};
    std::vector<int16_t> out(2 * c.psg.size(), 0x5555);
    ASSERT_EQ(audio_frame_mix(&st, nullptr, 0, c.psg.data(), c.psg.size(), c.div, out.data()), c.psg.size());
    EXPECT_EQ(out, c.expected);
  }

  // Full-scale FM (left high, right low) on full-scale PSG at divisor 1: once
  // the stretch reads nothing but the block, every frame clamps.
  AudioFmStretch st = {};
  std::vector<int16_t> fm(2 * 889), psg(3732), out(2 * 3732);
  for (size_t i = 0; i < 889; ++i) fm[2 * i] = 32767, fm[2 * i + 1] = -32768;
  for (int frame = 0; frame < 2; ++frame) {
    for (size_t i = 0; i < psg.size(); ++i) psg[i] = i % 2 ? 32767 : -32768;
    audio_frame_mix(&st, fm.data(), 889, psg.data(), psg.size(), 1, out.data());
  }
  for (size_t i = 0; i < psg.size(); ++i) {
    ASSERT_EQ(out[2 * i], i % 2 ? 32767 : -1) << i;
    ASSERT_EQ(out[2 * i + 1], i % 2 ? -1 : -32768) << i;
  }

  // 20,000 samples are cut to 16,384 frames, and nothing is written past them.
  std::vector<int16_t> many(20000, 80), wide(2 * 20000, 0x5555);
  ASSERT_EQ(audio_frame_mix(&st, fm.data(), 889, many.data(), many.size(), 8, wide.data()),
            size_t(AUDIO_MAX_FRAMES));
  EXPECT_EQ(wide[2 * 16384], 0x5555);
}

// The FM core's cadence: a mixer frame of 895,780 master cycles yields 888 or
// 889 FM frames of 1,008 cycles, the remainder carried.
std::vector<size_t> fm_block_counts(size_t frames, uint32_t start_cycles) {
  std::vector<size_t> counts;
  uint32_t acc = start_cycles;
  for (size_t f = 0; f < frames; ++f) {
    acc += 895780;
    counts.push_back(acc / 1008);
    acc %= 1008;
  }
  return counts;
}

// A ramp through the FM stream in the core's blocks: output frame k of the
// stream reads the ramp at k x 895,780 / (1,008 x 3,732) input frames, two
// frames behind, across every frame boundary, with 3,732 frames every frame.
TEST(AudioFrameMix, StretchIsOneContinuousResamplingAcrossFrames) {
  for (uint32_t start : {0u, 500u, 1007u}) {
    SCOPED_TRACE(start);
    AudioFmStretch st = {};
    const std::vector<size_t> counts = fm_block_counts(30, start);
    std::vector<int16_t> psg(3732, 0), out(2 * 3732);
    size_t input = 0, k = 0;
    for (size_t count : counts) {
      std::vector<int16_t> fm(2 * count);
      for (size_t i = 0; i < count; ++i) {
        fm[2 * i] = int16_t(((input + i) % 8192) * 4);
        fm[2 * i + 1] = int16_t(-fm[2 * i]);
      }
      ASSERT_EQ(audio_frame_mix(&st, fm.data(), count, psg.data(), psg.size(), 8, out.data()), size_t(3732));
      for (size_t i = 0; i < 3732; ++i, ++k) {
        const double at = double(k) * 895780.0 / (1008.0 * 3732.0) - 2.0;
        const double r = std::fmod(at, 8192.0);
        if (at < 1.0 || r > 8190.0) continue;  // the silent history, the ramp's wrap
        ASSERT_NEAR(out[2 * i], 4.0 * r, 1.0) << "output " << k;
        ASSERT_NEAR(out[2 * i + 1], -4.0 * r, 1.0) << "output " << k;
      }
      input += count;
    }
  }
}

// Largest component of out (one side of interleaved frames at 223,721 Hz)
// from 20 Hz to 20 kHz, more than 8 Hz from the tone f, in dB below the tone.
double largest_spur_db(const std::vector<int16_t>& out, double f) {
  const double rate = 223721.0, pi = 3.14159265358979323846;
  const size_t n = out.size() / 2;
  size_t size = 1;
  while (size < n) size <<= 1;
  std::vector<std::complex<double>> a(size);
  for (size_t i = 0; i < n; ++i) {
    const double x = 2 * pi * double(i) / double(n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    a[i] = w * out[2 * i];
  }
  spectrum_detail::fft(a);
  double tone = 0, spur = 0;
  for (size_t b = 1; b < size / 2; ++b) {
    const double hz = double(b) * rate / double(size), m = std::abs(a[b]);
    if (std::fabs(hz - f) <= 8.0)
      tone = std::max(tone, m);
    else if (hz >= 20.0 && hz <= 20000.0)
      spur = std::max(spur, m);
  }
  return 20.0 * std::log10(spur / tone);
}

// A pure tone in the FM core's blocks through 120 frames of the mix: no
// sidebands at the frame rate, nothing else above -60 dB.
TEST(AudioFrameMix, PureFmToneStaysPure) {
  const double pi = 3.14159265358979323846, fm_rate = 7670453.0 / 144.0;
  for (double f : {1000.0, 4000.0}) {
    SCOPED_TRACE(f);
    AudioFmStretch st = {};
    std::vector<int16_t> psg(3732, 0), frame(2 * 3732), out;
    size_t input = 0;
    for (size_t count : fm_block_counts(120, 300)) {
      std::vector<int16_t> fm(2 * count);
      for (size_t i = 0; i < count; ++i)
        fm[2 * i] = fm[2 * i + 1] = int16_t(std::lround(16000.0 * std::sin(2 * pi * f * double(input + i) / fm_rate)));
      input += count;
      ASSERT_EQ(audio_frame_mix(&st, fm.data(), count, psg.data(), psg.size(), 8, frame.data()), size_t(3732));
      out.insert(out.end(), frame.begin(), frame.end());
    }
    const double spur = largest_spur_db(out, f);
    EXPECT_LT(spur, -60.0);
    std::printf("tone %.0f Hz: largest spur %.1f dB\n", f, spur);
  }
}

// Blocks that are not the core's stream (a few frames over a few samples) are
// stretched on their own from where the last frame ended: no frame is read
// that the blocks did not hold, and the next frame starts where this one ended.
TEST(AudioFrameMix, OddBlocksStretchFromTheCarriedPosition) {
  AudioFmStretch st = {};
  const std::vector<int16_t> fm = {100, -100, 200, -200, 300, -300, 400, -400};
  const std::vector<int16_t> psg(8, 0);
  std::vector<int16_t> out(16);
  audio_frame_mix(&st, fm.data(), 4, psg.data(), psg.size(), 8, out.data());
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_GE(out[2 * i], 0) << i;  // the silent history, then the block's first frames
    EXPECT_LE(out[2 * i], 300) << i;
    EXPECT_NEAR(out[2 * i + 1], -out[2 * i], 1) << i;  // the weights round down on both sides
    if (i) {
      EXPECT_GE(out[2 * i], out[2 * i - 2]) << i;
    }
  }
  EXPECT_EQ(out[0], 0);
  // The next block continues from the carried frames (300, 400) upward.
  const std::vector<int16_t> next = {500, -500, 600, -600, 700, -700, 800, -800};
  audio_frame_mix(&st, next.data(), 4, psg.data(), psg.size(), 8, out.data());
  EXPECT_GE(out[0], 200);
  EXPECT_LE(out[0], 400);
  for (size_t i = 1; i < 8; ++i) EXPECT_GE(out[2 * i], out[2 * i - 2]) << i;
}

// The mix divides by a multiply: every sample against C's division, for
// every divisor.
TEST(AudioFrameMix, EveryDivisorTruncatesAsDivision) {
  std::vector<int16_t> psg(AUDIO_MAX_FRAMES), out(2 * AUDIO_MAX_FRAMES);
  for (int div = 1; div <= 64; ++div) {
    for (int32_t base = -32768; base < 32768; base += AUDIO_MAX_FRAMES) {
      for (size_t i = 0; i < psg.size(); ++i) psg[i] = int16_t(base + int32_t(i));
      AudioFmStretch st = {};
      audio_frame_mix(&st, nullptr, 0, psg.data(), psg.size(), div, out.data());
      for (size_t i = 0; i < psg.size(); ++i)
        ASSERT_EQ(out[2 * i], psg[i] / div) << psg[i] << " / " << div;
    }
  }
}

TEST(AudioFrameMix, VolumeTruncatesTowardZero) {
  struct Case {
    int16_t sample;
    int volume;
    int16_t expected;
  };
  const Case cases[] = {{-1, 128, 0},      {-3, 128, -1},    {3, 128, 1},        {32767, 0, 0},
                        {-32768, 255, -32640}, {32767, 255, 32639}, {1001, 84, 328}, {-1001, 84, -328}};
  for (const Case& c : cases) {
    int16_t s = c.sample;
    audio_apply_volume(&s, 1, c.volume);
    EXPECT_EQ(s, c.expected) << c.sample << " x " << c.volume;
  }
}

// ---- Delivery records ------------------------------------------------------

class AudioDelivery : public testing::Test {
 protected:
  void SetUp() override { audio_reset_statistics(); }
};

// Every delivery sees the bridge's underrun count move; the first 30 flushes
// record nothing, then events 1-20 and every 100th are printed.
TEST_F(AudioDelivery, UnderrunEventsAfterTheWarmUp) {
  const uint32_t total = 330;
  std::string expected;
  CaptureStderr();
  for (uint32_t k = 0; k < total; ++k) {
    const uint32_t queued = k < 30 ? 3 : 40 + k % 7;  // the warm-up's low fills are not a minimum
    audio_delivery_note(1000 + k, k, queued, 16000 + k, k + 1);
    const uint32_t event = k >= 30 ? k - 29 : 0;
    if (event && (event <= 20 || event % 100 == 0))
      expected += "[AUDIO-DELIVERY] UNDERRUN frame=" + std::to_string(1000 + k) + " flush=" + std::to_string(k) +
                  " dt_us=" + std::to_string(16000 + k) + " (event " + std::to_string(event) + ")\n";
  }
  EXPECT_EQ(GetCapturedStderr(), expected);
  EXPECT_NE(expected.find("(event 20)"), std::string::npos);
  EXPECT_EQ(expected.find("(event 21)"), std::string::npos);
  EXPECT_NE(expected.find("(event 200)"), std::string::npos);

  AudioStats stats;
  audio_get_stats(&stats);
  EXPECT_EQ(stats.underrun_events, total - 30);
  EXPECT_EQ(stats.min_queued_ms, 40u);

  // The ring keeps the newest 256, oldest first.
  std::vector<AudioDeliveryEvent> events(400);
  ASSERT_EQ(audio_get_delivery_events(events.data(), events.size()), 256u);
  EXPECT_EQ(events[0].flush, total - 256);
  EXPECT_EQ(events[255].flush, total - 1);
  EXPECT_EQ(events[255].frame, 1000 + total - 1);
  EXPECT_EQ(events[255].kind, AUDIO_EVENT_UNDERRUN);
  ASSERT_EQ(audio_get_delivery_events(events.data(), 2), 2u);
  EXPECT_EQ(events[0].flush, total - 2);
  EXPECT_EQ(events[1].flush, total - 1);
}

// Underruns during the warm-up are taken in without an event, and a count
// that stands still afterwards records nothing.
TEST_F(AudioDelivery, WarmUpUnderrunsAreNotCarriedOver) {
  CaptureStderr();
  for (uint32_t k = 0; k < 100; ++k) audio_delivery_note(k, k, 50, 16683, k < 30 ? k * 7 : 29 * 7);
  EXPECT_EQ(GetCapturedStderr(), "");
  AudioStats stats;
  audio_get_stats(&stats);
  EXPECT_EQ(stats.underrun_events, 0u);
  EXPECT_EQ(stats.min_queued_ms, 50u);
}

TEST_F(AudioDelivery, DumpText) {
  TempDir dir;
  for (uint32_t k = 0; k < 33; ++k) audio_delivery_note(500 + k, k, k == 32 ? 12 : 50, k ? 16683 : 0, k < 31 ? 0 : k);
  ASSERT_EQ(audio_delivery_dump(dir.file("dump.txt").c_str()), 0);
  std::string expected =
      "# audio delivery rings \xE2\x80\x94 queue depth at flush entry + anomaly events\n"
      "# stats: flushes=0 dropped=0 turbo_dropped=0 underruns=2 min_queued=12\n"
      "# events (oldest first, ring holds last 2 of 2 total):\n"
      "EVENT UNDERRUN frame=531 flush=31 dt_us=16683\n"
      "EVENT UNDERRUN frame=532 flush=32 dt_us=16683\n"
      "# depth ring (oldest first, last 33 of 33 realtime flushes):\n"
      "DEPTH frame=500 queued=50 dt_us=0\n";
  for (uint32_t k = 1; k < 33; ++k)
    expected += "DEPTH frame=" + std::to_string(500 + k) + " queued=" + (k == 32 ? "12" : "50") + " dt_us=16683\n";
  EXPECT_EQ(read_file(dir.file("dump.txt")), expected);

  // The depth ring keeps the last 4,096.
  for (uint32_t k = 33; k < 4100; ++k) audio_delivery_note(500 + k, k, 50, 16683, 32);
  ASSERT_EQ(audio_delivery_dump(dir.file("dump.txt").c_str()), 0);
  const std::string text = read_file(dir.file("dump.txt"));
  EXPECT_NE(text.find("# depth ring (oldest first, last 4096 of 4100 realtime flushes):\nDEPTH frame=504 "),
            std::string::npos);
  EXPECT_EQ(audio_delivery_dump(dir.file("missing/dump.txt").c_str()), -1);
}

// ---- WAV capture -----------------------------------------------------------

TEST(AudioWav, HeaderFields) {
  uint8_t h[AUDIO_WAV_HEADER_SIZE];
  audio_wav_header(h, 4000);
  const std::string b(reinterpret_cast<const char*>(h), sizeof h);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(b, 4), 4036u);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1u);
  EXPECT_EQ(le16(b, 22), 2u);
  EXPECT_EQ(le32(b, 24), 223721u);
  EXPECT_EQ(le32(b, 28), 894884u);
  EXPECT_EQ(le16(b, 32), 4u);
  EXPECT_EQ(le16(b, 34), 16u);
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 40), 4000u);
}

// The temporary files beside a target in dir.
std::vector<std::string> temporaries(const TempDir& dir, const std::string& target) {
  std::vector<std::string> names;
  for (const std::string& name : list_folder(dir.path()))
    if (name.rfind(target + ".tmp-", 0) == 0) names.push_back(name);
  return names;
}

// Without a device a flush only captures, delivering or not.
TEST(AudioWav, DevicelessFlushCapturesAThousandFrames) {
  for (int deliver : {1, 0}) {
    SCOPED_TRACE(deliver);
    TempDir dir;
    const std::string path = dir.file("cap.wav");
    std::vector<int16_t> psg(1000), fm(2 * 250);
    for (size_t i = 0; i < psg.size(); ++i) psg[i] = int16_t(8 * int(i));
    for (size_t i = 0; i < 250; ++i) fm[2 * i] = 1, fm[2 * i + 1] = -1;
    AudioStats before, after;
    audio_get_stats(&before);
    CaptureStderr();
    ASSERT_EQ(audio_wav_start(path.c_str()), 0);
    EXPECT_EQ(audio_wav_active(), 1);
    audio_flush(7, deliver, fm.data(), 250, psg.data(), psg.size());
    EXPECT_FALSE(file_exists(path)) << "the target appears at the stop";
    EXPECT_EQ(temporaries(dir, "cap.wav").size(), 1u);
    audio_wav_stop();
    EXPECT_EQ(GetCapturedStderr(),
              "[audio] WAV capture started: " + path + "\n[audio] WAV capture stopped: 4000 bytes\n");
    EXPECT_EQ(audio_wav_active(), 0);
    audio_get_stats(&after);
    EXPECT_EQ(after.flushes, before.flushes) << "nothing else happens without a device";
    EXPECT_EQ(after.turbo_dropped_flushes, before.turbo_dropped_flushes);

    const std::string b = read_file(path);
    ASSERT_EQ(b.size(), 4044u);
    EXPECT_EQ(le32(b, 4), 4036u);
    EXPECT_EQ(le32(b, 40), 4000u);
    EXPECT_EQ(int16_t(le16(b, 44 + 4 * 999)), 999 + 1);
    EXPECT_EQ(int16_t(le16(b, 44 + 4 * 999 + 2)), 999 - 1);
    EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"cap.wav"});
  }
}

TEST(AudioWav, MissingFolderRefusesAtStart) {
  TempDir dir;
  EXPECT_EQ(audio_wav_start(dir.file("no/such/folder.wav").c_str()), -1);
  EXPECT_EQ(audio_wav_active(), 0);
  EXPECT_TRUE(list_folder(dir.path()).empty());
}

// The target is a folder: the move fails, the temporary goes, the folder stays.
TEST(AudioWav, FailedMoveReportsAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("taken");
  std::filesystem::create_directory(path);
  const int16_t psg[4] = {1, 2, 3, 4};
  CaptureStderr();
  ASSERT_EQ(audio_wav_start(path.c_str()), 0);
  audio_flush(1, 1, nullptr, 0, psg, 4);
  audio_wav_stop();
  EXPECT_EQ(GetCapturedStderr(), "[audio] WAV capture started: " + path +
                                     "\n[audio] WAV capture write failed\n[audio] WAV capture stopped: 16 bytes\n");
  EXPECT_EQ(list_folder(dir.path()), std::set<std::string>{"taken"});
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(AudioWav, StartStopsARunningCapture) {
  TempDir dir;
  const int16_t psg[2] = {8, 16};
  ASSERT_EQ(audio_wav_start(dir.file("a.wav").c_str()), 0);
  audio_flush(1, 1, nullptr, 0, psg, 2);
  ASSERT_EQ(audio_wav_start(dir.file("b.wav").c_str()), 0);
  EXPECT_EQ(read_file(dir.file("a.wav")).size(), 44u + 8u);
  audio_flush(2, 1, nullptr, 0, psg, 1);
  audio_wav_stop();
  EXPECT_EQ(read_file(dir.file("b.wav")).size(), 44u + 4u);
  EXPECT_EQ(list_folder(dir.path()), (std::set<std::string>{"a.wav", "b.wav"}));
}

// About 80 minutes in, the block that would pass the u32 sizes stops the
// capture; the file ends with the last block that fits.
TEST(AudioWav, StopsItselfBeforeTheSizesWrap) {
  TempDir dir;
  const std::string path = dir.file("long.wav");
  std::vector<int16_t> psg(1000, 0);
  const uint32_t seeded = (AUDIO_WAV_DATA_LIMIT - 4000) & ~3u;
  CaptureStderr();
  ASSERT_EQ(audio_wav_start(path.c_str()), 0);
  audio_wav_seed_count(seeded);
  audio_flush(1, 1, nullptr, 0, psg.data(), psg.size());
  EXPECT_EQ(audio_wav_active(), 1) << "the last block that fits";
  audio_flush(2, 1, nullptr, 0, psg.data(), psg.size());
  EXPECT_EQ(audio_wav_active(), 0);
  const std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("[audio] WAV capture stopped: " + std::to_string(seeded + 4000) + " bytes\n"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("failed"), std::string::npos) << err;
  const std::string b = read_file(path);
  ASSERT_EQ(b.size(), 44u + 4000u);
  EXPECT_EQ(le32(b, 40), seeded + 4000);
  EXPECT_EQ(le32(b, 4), seeded + 4000 + 36) << "no wrap";
  EXPECT_GE(le32(b, 4), le32(b, 40));
}

// A child capturing without end is killed once its temporary file grows: the
// target is as before (absent, or an earlier file untouched).
TEST(AudioWav, KilledCaptureLeavesTheTargetAsItWas) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier target" : "no target");
    TempDir dir;
    const std::string path = dir.file("kill.wav");
    if (earlier) write_file(path, "earlier contents");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<int16_t> psg(3732, 100);
      if (audio_wav_start(path.c_str()) != 0) _exit(3);
      for (uint32_t frame = 0;; ++frame) {
        audio_flush(frame, 1, nullptr, 0, psg.data(), psg.size());
        usleep(1000);
      }
    }
    bool grown = false;
    for (int i = 0; i < 1000 && !grown; ++i) {
      for (const std::string& name : temporaries(dir, "kill.wav"))
        if (std::filesystem::file_size(dir.file(name)) > 600000) grown = true;
      if (!grown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(grown) << "the child's capture never grew";
    if (earlier)
      EXPECT_EQ(read_file(path), "earlier contents");
    else
      EXPECT_FALSE(file_exists(path));
  }
}

}  // namespace
