// The enhanced-FM shadow executor: the shadow job on the worker's thread and
// the main job on the caller's, back only when both are done, each job once
// also without a worker; the set-up's conditions and the exit handler's line;
// the mixer over the real chips through the executor and inline gives the
// same blocks and the same enhanced frames (label tsan: the two jobs run at
// the same time on separate chip models).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/host/engine_worker.h"
#include "runtime/host/engine_worker_internal.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/fm_shadow_internal.h"
#include "runtime/sound/mixer.h"

namespace {

struct Jobs {
  std::thread::id main_thread, shadow_thread;
  std::atomic<int> main_runs{0}, shadow_runs{0};
  std::atomic<bool> shadow_done{false};
};

void main_job(void* arg) {
  Jobs* j = static_cast<Jobs*>(arg);
  j->main_thread = std::this_thread::get_id();
  ++j->main_runs;
}

void shadow_job(void* arg) {
  Jobs* j = static_cast<Jobs*>(arg);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // outlasts the main job
  j->shadow_thread = std::this_thread::get_id();
  ++j->shadow_runs;
  j->shadow_done = true;
}

std::string cleanup() {
  ::testing::internal::CaptureStderr();
  shadow_worker_cleanup();
  return ::testing::internal::GetCapturedStderr();
}

// Arms (or disarms) the enhanced path through the mixer's initialisation.
void arm(const char* value) {
  if (value) setenv("GENESIS_AUDIO_SHADOW", value, 1);
  else unsetenv("GENESIS_AUDIO_SHADOW");
  ::testing::internal::CaptureStderr();
  audio_mixer_init();
  ::testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(ShadowExecutor, JobsOnTheirThreads) {
  if (genesis_worker_cpu_count() < 2) GTEST_SKIP() << "one logical processor: no worker";
  GenesisWorker* worker = genesis_worker_create();
  ASSERT_NE(worker, nullptr);
  Jobs jobs;
  execute_shadow_jobs(main_job, &jobs, shadow_job, &jobs, worker);
  EXPECT_TRUE(jobs.shadow_done);  // joined before returning
  EXPECT_EQ(jobs.main_runs, 1);
  EXPECT_EQ(jobs.shadow_runs, 1);
  EXPECT_EQ(jobs.main_thread, std::this_thread::get_id());
  EXPECT_NE(jobs.shadow_thread, std::this_thread::get_id());
  EXPECT_EQ(genesis_worker_completed(worker), 1u);
  genesis_worker_destroy(worker);
}

TEST(ShadowExecutor, WithoutAWorkerBothJobsRunOnceHere) {
  Jobs jobs;
  execute_shadow_jobs(main_job, &jobs, shadow_job, &jobs, nullptr);
  EXPECT_EQ(jobs.main_runs, 1);
  EXPECT_EQ(jobs.shadow_runs, 1);
  EXPECT_EQ(jobs.shadow_thread, std::this_thread::get_id());
}

TEST(ShadowExecutor, SetUpAndExitHandler) {
  if (genesis_worker_cpu_count() < 2) GTEST_SKIP() << "one logical processor: no worker";
  arm(nullptr);
  EXPECT_EQ(host_shadow_executor_setup(0), 0);  // disarmed
  EXPECT_EQ(cleanup(), "");
  arm("1");
  EXPECT_EQ(host_shadow_executor_setup(1), 0);  // GENESIS_ENGINE_WORKERS off or 0
  EXPECT_EQ(cleanup(), "");
  EXPECT_EQ(host_shadow_executor_setup(0), 1);
  EXPECT_EQ(host_shadow_executor_setup(0), 1);  // the same worker again
  for (int i = 0; i < 3; ++i) audio_mixer_drain(895780, nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(cleanup(), "[Engine work] mode=shadow completed=3\n");
  EXPECT_EQ(cleanup(), "");  // the worker is gone
  genesis_worker_override_cpu_count(1);
  EXPECT_EQ(host_shadow_executor_setup(0), 0);  // no worker could be made
  genesis_worker_override_cpu_count(0);
  arm(nullptr);
}

namespace {

std::vector<float> s_enhanced;
void tap(const float* frames, size_t count, void*) { s_enhanced.insert(s_enhanced.end(), frames, frames + 2 * count); }

struct Output {
  std::vector<int16_t> fm, psg;
  std::vector<float> enhanced;
};

// 40 frames of an FM voice and a PSG tone, written across each frame.
Output play(bool worker) {
  arm("1");
  audio_event_queue_reset();
  if (worker) {
    EXPECT_EQ(host_shadow_executor_setup(0), 1);
  }
  s_enhanced.clear();
  fm_shadow_set_tap(tap, nullptr);
  static int16_t fm[2 * 4096], psg[16384];
  Output out;
  for (uint32_t frame = 0; frame < 40; ++frame) {
    const uint8_t voice[][2] = {{0x30, 0x01}, {0x40, 0x00}, {0x50, 0x1F}, {0x80, 0x0F}, {0xB0, 0x07},
                                {0xB4, 0xC0}, {0xA4, uint8_t(0x20 | (frame & 3))}, {0xA0, uint8_t(frame * 7)},
                                {0x28, uint8_t(frame & 1 ? 0x10 : 0x00)}};
    uint32_t stamp = 1000 + frame * 997;
    for (const auto& w : voice) {
      audio_event_push(stamp, 0, w[0]);
      audio_event_push(stamp + 4, 1, w[1]);
      stamp += 20000;
    }
    audio_event_push(stamp, 4, uint8_t(0x80 | (frame & 15)));
    audio_event_push(stamp, 4, 0x10);
    size_t fm_n = 0, psg_n = 0;
    audio_mixer_drain(895780, fm, 4096, &fm_n, psg, 16384, &psg_n);
    out.fm.insert(out.fm.end(), fm, fm + 2 * fm_n);
    out.psg.insert(out.psg.end(), psg, psg + psg_n);
  }
  out.enhanced = s_enhanced;
  fm_shadow_set_tap(nullptr, nullptr);
  if (worker) {
    EXPECT_EQ(cleanup(), "[Engine work] mode=shadow completed=40\n");
  }
  arm(nullptr);
  return out;
}

}  // namespace

TEST(ShadowExecutor, MixerThroughTheWorkerMatchesInline) {
  if (genesis_worker_cpu_count() < 2) GTEST_SKIP() << "one logical processor: no worker";
  const Output threaded = play(true);
  const Output inline_out = play(false);
  ASSERT_GT(threaded.enhanced.size(), 40u * 888 * 2 - 1);
  EXPECT_EQ(threaded.fm, inline_out.fm);
  EXPECT_EQ(threaded.psg, inline_out.psg);
  EXPECT_EQ(threaded.enhanced, inline_out.enhanced);
}
