// The audio output without a device: the setters, the frame mix and the
// master volume (tables), the delivery records with their printed events,
// rings and dump, and WAV capture (header, the device-less flush, a missing
// folder, a failed move, a restart, the end at the u32 limit, killed writers).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runtime/sound/audio.h"
#include "runtime/sound/audio_internal.h"
#include "tests/host/host_test_files.h"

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

TEST(AudioFrameMix, StretchClampAndCut) {
  struct Case {
    const char* name;
    std::vector<int16_t> fm;   // stereo frames
    std::vector<int16_t> psg;
    int div;
    std::vector<int16_t> expected;  // stereo frames
  };
  const Case cases[] = {
      // 3 FM frames held over 8 PSG samples: frame i takes floor(i x 3 / 8).
      {"stretch", {100, -100, 200, -200, 300, -300}, std::vector<int16_t>(8, 0), 8,
       {100, -100, 100, -100, 100, -100, 200, -200, 200, -200, 200, -200, 300, -300, 300, -300}},
      {"divisor truncates toward zero", {}, {15, -15, 7, -7, -8}, 8, {1, 1, -1, -1, 0, 0, 0, 0, -1, -1}},
      {"clamp at divisor 1 with full-scale PSG and FM",
       {32767, -32768, -32768, 32767},
       {32767, -32768},
       1,
       {32767, -1, -32768, -1}},
      {"without FM both sides carry the PSG", {}, {-32768, 32767}, 1, {-32768, -32768, 32767, 32767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> out(2 * c.psg.size(), 0x5555);
    const size_t n = audio_frame_mix(c.fm.empty() ? nullptr : c.fm.data(), c.fm.size() / 2, c.psg.data(),
                                     c.psg.size(), c.div, out.data());
    ASSERT_EQ(n, c.psg.size());
    EXPECT_EQ(out, c.expected);
  }

  // 20,000 samples are cut to 16,384 frames; the stretch spans those.
  std::vector<int16_t> psg(20000, 80), fm(2 * 4);
  for (int i = 0; i < 4; ++i) fm[2 * i] = fm[2 * i + 1] = int16_t(1000 * i);
  std::vector<int16_t> out(2 * 20000, 0x5555);
  ASSERT_EQ(audio_frame_mix(fm.data(), 4, psg.data(), psg.size(), 8, out.data()), size_t(AUDIO_MAX_FRAMES));
  EXPECT_EQ(out[2 * 4095], 10);
  EXPECT_EQ(out[2 * 4096], 1010);
  EXPECT_EQ(out[2 * 16383 + 1], 3010);
  EXPECT_EQ(out[2 * 16384], 0x5555) << "nothing past the cut";
}

// The mix divides by a multiply: every sample against C's division, for
// every divisor.
TEST(AudioFrameMix, EveryDivisorTruncatesAsDivision) {
  std::vector<int16_t> psg(AUDIO_MAX_FRAMES), out(2 * AUDIO_MAX_FRAMES);
  for (int div = 1; div <= 64; ++div) {
    for (int32_t base = -32768; base < 32768; base += AUDIO_MAX_FRAMES) {
      for (size_t i = 0; i < psg.size(); ++i) psg[i] = int16_t(base + int32_t(i));
      audio_frame_mix(nullptr, 0, psg.data(), psg.size(), div, out.data());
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
