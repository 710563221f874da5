// The enhanced FM path on the end-to-end cartridge: armed, its replay on the
// runner's worker and inline give the same blocks and the same enhanced
// frames; substitution starts on the cartridge's steady FM voice and puts
// out the enhanced frames times the gain; after the native core is restored
// (rollback section, direct state file) the enhanced core holds the same
// image and no later window fails; the ladder-free core's line; disarmed,
// nothing is printed and nothing is substituted. (Disarmed against the
// always-disarmed stand-in in separate processes: vask_e2e_shadow_disarmed.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/host/engine_worker_internal.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/fm_shadow_internal.h"
#include "runtime/sound/ym2612.h"
#include "tests/cart/e2e_cart.h"

namespace {

constexpr int kFrames = 600;
const char kArmedLadder[] =
    "[AUDIO-SHADOW] FM shadow ARMED (DAC=ym2612 (authentic ladder)). Canon FM remains authoritative + oracle; "
    "substitution only after a proven window.\n";
const char kArmedLadderFree[] =
    "[AUDIO-SHADOW] FM shadow ARMED (DAC=ym3438 ladder-free). Canon FM remains authoritative + oracle; "
    "substitution only after a proven window.\n";

// The enhanced frames of the last verification, through the tap.
std::vector<float> s_enhanced;
size_t s_taps;

void tap(const float* frames, size_t count, void*) {
  s_enhanced.assign(frames, frames + 2 * count);
  ++s_taps;
}

uint64_t fnv(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

void set(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

// Power-on with the three switches (null: unset); what start-up printed.
std::string start(const char* shadow, const char* ladder, const char* workers) {
  set("GENESIS_AUDIO_SHADOW", shadow);
  set("GENESIS_FM_LADDER", ladder);
  set("GENESIS_ENGINE_WORKERS", workers);
  s_enhanced.clear();
  s_taps = 0;
  fm_shadow_set_tap(tap, nullptr);
  ::testing::internal::CaptureStderr();
  const int started = e2e_start(VASK_E2E_IMAGE);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(started, 1) << err;
  return err;
}

// What the exit handler prints.
std::string cleanup() {
  ::testing::internal::CaptureStderr();
  shadow_worker_cleanup();
  return ::testing::internal::GetCapturedStderr();
}

inline int16_t substituted(float enhanced, float gain) {
  const double v = std::trunc(double(enhanced * gain));
  return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

struct FrameRecord {
  uint64_t fm, psg, enhanced;
  size_t fm_frames, enhanced_frames;
  int active;
  bool operator==(const FrameRecord&) const = default;
};

struct Recording {
  std::vector<FrameRecord> frames;
  int first_active = 0;         // frame number, 0 = never
  size_t substitution_faults = 0;
  bool native_differed = false; // some block before substitution was not the enhanced one
};

// One frame with its records; while substituting, the FM block must be the
// enhanced frames times the gain, truncated and clamped.
void run_frame(Recording* run) {
  e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
  size_t fm_n = 0, psg_n = 0;
  const int16_t* fm = e2e_frame_fm(&fm_n);
  const int16_t* psg = e2e_frame_psg(&psg_n);
  FrameRecord r = {fnv(fm, 4 * fm_n), fnv(psg, 2 * psg_n), fnv(s_enhanced.data(), 4 * s_enhanced.size()),
                   fm_n, s_enhanced.size() / 2, fm_shadow_active()};
  const float gain = fm_shadow_verifier()->gain;
  size_t differ = 0;
  for (size_t i = 0; i < 2 * fm_n && i < s_enhanced.size(); ++i) differ += fm[i] != substituted(s_enhanced[i], gain);
  if (r.active) {
    if (!run->first_active) run->first_active = int(e2e_frame_number());
    run->substitution_faults += differ + (r.enhanced_frames != fm_n);
  } else if (differ) {
    run->native_differed = true;
  }
  run->frames.push_back(r);
  s_enhanced.clear();
}

// The native core's image and accumulator out of its rollback section.
void native_core(std::vector<uint8_t>* image, uint32_t* accumulator) {
  std::vector<uint8_t> section(ym2612_rb_save(nullptr, 0));
  ASSERT_EQ(ym2612_rb_save(section.data(), section.size()), section.size());
  uint32_t length;
  std::memcpy(&length, section.data(), 4);
  image->assign(section.begin() + 4, section.begin() + 4 + length);
  std::memcpy(accumulator, section.data() + 4 + length, 4);
}

void expect_cores_equal(const char* after) {
  std::vector<uint8_t> native;
  uint32_t accumulator = 0;
  native_core(&native, &accumulator);
  std::vector<uint8_t> enhanced(fm_shadow_save_core(nullptr, 0));
  ASSERT_EQ(fm_shadow_save_core(enhanced.data(), enhanced.size()), enhanced.size());
  EXPECT_EQ(enhanced, native) << after;
  EXPECT_EQ(fm_shadow_accumulator(), accumulator) << after;
  EXPECT_EQ(fm_shadow_unread(), 0u) << after;
}

class E2eShadow : public ::testing::Test {
 protected:
  void TearDown() override {
    cleanup();
    fm_shadow_set_tap(nullptr, nullptr);
    for (const char* name : {"GENESIS_AUDIO_SHADOW", "GENESIS_FM_LADDER", "GENESIS_ENGINE_WORKERS"}) unsetenv(name);
  }
};

}  // namespace

TEST_F(E2eShadow, WorkerAndInlinePathsAgreeAndSubstitute) {
  if (genesis_worker_cpu_count() < 2) GTEST_SKIP() << "one logical processor: no worker";
  Recording worker, inline_run;
  EXPECT_NE(start("1", nullptr, nullptr).find(kArmedLadder), std::string::npos);
  for (int n = 0; n < kFrames; ++n) run_frame(&worker);
  // Every shadow job ran on the worker's own thread.
  EXPECT_EQ(cleanup(), "[Engine work] mode=shadow completed=600\n");

  start("1", nullptr, "off");  // no worker: both replays inline
  for (int n = 0; n < kFrames; ++n) run_frame(&inline_run);
  EXPECT_EQ(cleanup(), "");

  ASSERT_EQ(worker.frames.size(), inline_run.frames.size());
  for (size_t i = 0; i < worker.frames.size(); ++i) ASSERT_EQ(worker.frames[i], inline_run.frames[i]) << "frame " << i + 1;

  // The steady voice passes the first window (74 frames of 888-889) and stays.
  EXPECT_GT(worker.first_active, 0);
  EXPECT_LE(worker.first_active, 80);
  for (int i = worker.first_active; i <= kFrames; ++i) ASSERT_EQ(worker.frames[i - 1].active, 1) << "frame " << i;
  EXPECT_EQ(worker.substitution_faults, 0u);
  EXPECT_TRUE(worker.native_differed);  // substitution changed the blocks
  EXPECT_EQ(s_taps, size_t(kFrames));
  const ShadowVerifier* vf = fm_shadow_verifier();
  EXPECT_EQ(vf->degradations, 0u);
  EXPECT_EQ(vf->strikes, 0);
}

TEST_F(E2eShadow, NativeRestoresCarryTheEnhancedCore) {
  start("1", nullptr, nullptr);
  Recording run;
  std::vector<uint8_t> rollback;
  for (int n = 1; n <= 300; ++n) {
    run_frame(&run);
    if (n == 150) {
      rollback.resize(e2e_rb_save(nullptr, 0));
      ASSERT_EQ(e2e_rb_save(rollback.data(), rollback.size()), rollback.size());
    }
  }
  ASSERT_EQ(fm_shadow_active(), 1);
  const uint8_t* vf = reinterpret_cast<const uint8_t*>(fm_shadow_verifier());
  const std::vector<uint8_t> before(vf, vf + sizeof(ShadowVerifier));
  ASSERT_EQ(e2e_rb_load(rollback.data(), rollback.size()), 1);
  expect_cores_equal("the rollback load");
  EXPECT_EQ(std::vector<uint8_t>(vf, vf + sizeof(ShadowVerifier)), before);  // the verifier keeps its state

  // The direct state file, saved 100 frames on and loaded 100 frames later.
  for (int n = 0; n < 100; ++n) run_frame(&run);
  ASSERT_EQ(e2e_state_save("shadow_test.state"), 1);
  for (int n = 0; n < 100; ++n) run_frame(&run);
  ASSERT_EQ(e2e_state_load("shadow_test.state"), 1);
  expect_cores_equal("the state file load");

  for (int n = 0; n < kFrames; ++n) {
    run_frame(&run);
    const ShadowVerifier* vf = fm_shadow_verifier();
    ASSERT_TRUE(vf->active == 1 && vf->strikes == 0 && vf->degradations == 0) << "frame " << e2e_frame_number();
  }
  EXPECT_EQ(run.substitution_faults, 0u);
}

TEST_F(E2eShadow, LadderFreeCore) {
  EXPECT_NE(start("1", "off", nullptr).find(kArmedLadderFree), std::string::npos);
  EXPECT_EQ(fm_shadow_ladder_free(), 1);
  Recording run;
  for (int n = 0; n < 80; ++n) run_frame(&run);
  EXPECT_GT(run.first_active, 0);
  EXPECT_EQ(run.substitution_faults, 0u);
  // Not exactly "off": the YM2612 core.
  start("1", "OFF", nullptr);
  EXPECT_EQ(fm_shadow_ladder_free(), 0);
}

TEST_F(E2eShadow, DisarmedPrintsAndTouchesNothing) {
  for (const char* value : {static_cast<const char*>(nullptr), "0", ""}) {
    const std::string err = start(value, nullptr, nullptr);
    EXPECT_EQ(err.find("AUDIO-SHADOW"), std::string::npos) << err;
    EXPECT_EQ(fm_shadow_enabled(), 0);
    Recording run;
    for (int n = 0; n < 100; ++n) run_frame(&run);
    EXPECT_EQ(fm_shadow_active(), 0);
    EXPECT_EQ(s_taps, 0u);  // no verification ran
    EXPECT_EQ(cleanup(), "");  // and no worker was made
  }
}
