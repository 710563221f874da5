// The click detector's edge list, one table: what each sequence of blocks
// and frame closes prints.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/sound/observability.h"

namespace {

// A quiet FM and PSG frame with a largest step of `step` (FM on the right side).
void frame(int32_t fm_step, int32_t psg_step, uint64_t n = 0) {
  // Only the right side moves, from 0 to the step and back to 0, which makes two equal steps over
  // three samples. The printed mean square follows from that: 2 x 15,000 x 15,000 / 3 =
  // 150,000,000, with any fraction dropped.
  const int16_t fm[] = {0, 0, 0, int16_t(fm_step), 0, 0};
  const int16_t psg[] = {0, int16_t(psg_step), 0};
  audio_obs_ingest_fm(fm, 3);
  audio_obs_ingest_psg(psg, 3);
  // The 7 keeps the two counts apart in the printed line: n = 61 must give frame=61 and
  // intframe=68, so swapped arguments would show.
  audio_obs_tick_frame(n, uint32_t(n + 7), 0x1C);
}

void quiet_frames(int count, int32_t step = 0) {
  for (int i = 0; i < count; ++i) frame(step, step);
}

struct Case {
  const char* name;
  std::function<void()> run;
  // Compared with the whole of stderr, so an empty string demands silence.
  std::string printed;
};

TEST(ClickDetector, EdgeList) {
  const Case cases[] = {
      {"disabled: nothing counts, nothing prints",
       [] {
         audio_obs_set_enabled(0);
         quiet_frames(70);
         frame(30000, 30000);
         audio_obs_set_enabled(1);
         // One short of the 60 frames that judging needs: had any disabled frame been counted, the
         // step below would print.
         quiet_frames(59);  // the disabled frames left no history
         frame(15000, 0, 99);
       },
       ""},
      {"a step of 15,000 after 60 quiet frames",
       [] {
         quiet_frames(60);
         frame(15000, 0, 61);
       },
       "[BOOP] frame=61 gmode=0x1C intframe=68  fm_peak=15000 (med=0)  psg_peak=0 (med=0)  fm_rms^2=150000000  "
       "psg_rms^2=0\n"},
      {"8 x the median at or above the peak: the threshold is 20,000",
       [] {
         // 8 x 2,600 = 20,800 lies above all three peaks, so 20,000 applies. The comparison is
         // strict: 20,000 itself stays silent and 20,001 prints.
         quiet_frames(60, 2600);
         frame(15000, 2600, 61);
         frame(20000, 2600, 62);
         frame(20001, 2600, 63);
       },
       "[BOOP] frame=63 gmode=0x1C intframe=70  fm_peak=20001 (med=2600)  psg_peak=2600 (med=2600)  "
       "fm_rms^2=266693334  psg_rms^2=4506666\n"},
      {"the PSG trips alone; 8 x median just short of the peak keeps 10,000",
       [] {
         quiet_frames(60, 1300);
         frame(1300, 10401, 5);  // 8 x 1,300 = 10,400 < 10,401
       },
       "[BOOP] frame=5 gmode=0x1C intframe=12  fm_peak=1300 (med=1300)  psg_peak=10401 (med=1300)  "
       "fm_rms^2=1126666  psg_rms^2=72120534\n"},
      {"59 frames of history judge nothing",
       [] {
         quiet_frames(59);
         frame(30000, 30000);
       },
       ""},
      {"the first frame ever seen only becomes the previous one",
       [] {
         // Ticks without blocks count as frames of peak 0, which fills the history while no sample
         // has been seen yet.
         for (int i = 0; i < 60; ++i) audio_obs_tick_frame(uint64_t(i), 0, 0);
         const int16_t fm[] = {30000, -30000};
         const int16_t psg[] = {-30000};
         audio_obs_ingest_fm(fm, 1);
         audio_obs_ingest_psg(psg, 1);
         audio_obs_tick_frame(61, 0, 0);  // no step yet
         const int16_t back[] = {0, 0};
         audio_obs_ingest_fm(back, 1);
         audio_obs_tick_frame(62, 0, 0);
       },
       "[BOOP] frame=62 gmode=0x00 intframe=0  fm_peak=30000 (med=0)  psg_peak=0 (med=0)  fm_rms^2=900000000  "
       "psg_rms^2=0\n"},
      {"the step across a block boundary counts",
       [] {
         quiet_frames(60);
         // Both blocks are flat inside; the only step runs from the last frame of a to the first
         // of b, on the left side. Over four frames that gives 12,000 x 12,000 / 4 = 36,000,000.
         const int16_t a[] = {0, 0, 0, 0};
         const int16_t b[] = {-12000, 0, -12000, 0};
         audio_obs_ingest_fm(a, 2);
         audio_obs_ingest_fm(b, 2);
         audio_obs_tick_frame(9, 1, 2);
       },
       "[BOOP] frame=9 gmode=0x02 intframe=1  fm_peak=12000 (med=0)  psg_peak=0 (med=0)  fm_rms^2=36000000  "
       "psg_rms^2=0\n"},
      {"null and empty blocks add nothing",
       [] {
         quiet_frames(60);
         const int16_t big[] = {30000, 30000};
         audio_obs_ingest_fm(nullptr, 5);
         audio_obs_ingest_fm(big, 0);
         audio_obs_ingest_psg(nullptr, 5);
         audio_obs_tick_frame(1, 0, 0);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audio_obs_set_enabled(1);
    // Drops the history of the case before. It runs ahead of the capture, so only the case's own
    // output is compared.
    audio_obs_init();
    ::testing::internal::CaptureStderr();
    c.run();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
  }
}

// The median of the filled part: with 61 frames of history, the entry at
// index 30 of the sorted peaks; entries beyond the filled part are not read.
TEST(ClickDetector, RollingMedian) {
  audio_obs_init();
  audio_obs_set_enabled(1);
  int32_t window[AUDIO_OBS_WINDOW];
  // 37 and 61 share no factor, so i * 37 % 61 takes each value from 0 to 60 once for the first 61
  // entries.
  for (uint32_t i = 0; i < AUDIO_OBS_WINDOW; ++i) window[i] = i < 61 ? int32_t((i * 37) % 61 * 100) : 999999;
  EXPECT_EQ(rolling_median(window), 0) << "nothing filled";
  // The peaks come from the array passed in, but the filled count comes from the detector's own
  // state, which these ticks advance.
  for (int i = 0; i < 61; ++i) audio_obs_tick_frame(uint64_t(i), 0, 0);
  EXPECT_EQ(rolling_median(window), 3000);  // 0, 100, ..., 6,000 shuffled
  for (int i = 0; i < 100; ++i) audio_obs_tick_frame(uint64_t(i), 0, 0);  // the window is full at 120
  EXPECT_EQ(rolling_median(window), 6000);  // index 60 of 61 values up to 6,000 and 59 of 999,999
  audio_obs_set_enabled(0);
}

}  // namespace
