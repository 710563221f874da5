// Replay playback in one process on the end-to-end cartridge: restoring the
// recorded mods into a fake provider, and a recording of this process played
// back from the machine it started on, its riziderazus captured only when an
// R line names them and freed after their last restore. The descriptor is
// this test's own: the cartridge's adapter with a startup context.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"
#include "runtime/state/diagnostic_replay_internal.h"
#include "runtime/state/rb_state.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/text_file.h"

namespace {

// ---- The descriptor's startup context --------------------------------------

const std::string k_context = "startup context: stage 5";
int s_context_restores;  // mode 1 calls given the recorded bytes

// The buffer and the mode pick the job: a null buffer asks for the length, mode 0 fills the buffer
// with the context, and another mode compares the given bytes with it. A size other than the
// context's own, or a byte that differs, answers 0.
uint64_t replay_metadata(void* buffer, uint64_t size, int32_t mode) {
  if (!buffer) return k_context.size();
  if (size != k_context.size()) return 0;
  if (mode == 0) {
    memcpy(buffer, k_context.data(), k_context.size());
    return size;
  }
  if (memcmp(buffer, k_context.data(), k_context.size()) != 0) return 0;
  // Counted after the comparison, so the 1 that the riziderazu test expects after init means the
  // recorded context came back byte for byte, not merely that the hook was called.
  s_context_restores += 1;
  return size;
}

// ---- The descriptor's video producer and restore hook -----------------------

std::vector<std::string> s_video_calls;  // producer and restore calls, in order
uint64_t s_producer;                     // the producer's state
bool s_refuse_apply;                     // load_producer refuses flag 1

// Works in two steps, which the call log shows as "size" and then "save": a null buffer asks for
// the length, and a second call copies the state out. A capacity that is not exactly the size of
// s_producer answers 0, so there is no partial copy.
size_t save_producer(void* buffer, size_t capacity) {
  s_video_calls.push_back(buffer ? "save" : "size");
  if (!buffer) return sizeof s_producer;
  if (capacity != sizeof s_producer) return 0;
  memcpy(buffer, &s_producer, sizeof s_producer);
  return sizeof s_producer;
}

// With flag 0 the bytes are only checked and s_producer stays as it is; with flag 1 they are
// copied in. s_refuse_apply acts on flag 1 alone, so a test can let the check pass and make the
// later apply fail, when the machine has already been restored.
int load_producer(const void* buffer, size_t length, int flag) {
  s_video_calls.push_back(flag ? "apply" : "check");
  if (!buffer || length != sizeof s_producer || (flag && s_refuse_apply)) return 0;
  if (flag) memcpy(&s_producer, buffer, sizeof s_producer);
  return 1;
}

// Logged under a name of its own because one restore is expected to reach this hook twice, once on
// each side of after_restore.
void state_restored(void) { s_video_calls.push_back("state_restored"); }
void after_restore(void) { s_video_calls.push_back("after_restore"); }

GameVideo make_video(void) {
  GameVideo v = {};
  v.state_restored = state_restored;
  v.save_producer = save_producer;
  v.load_producer = load_producer;
  return v;
}

// make_spec stores this object's address, so it has to live as long as g_game_spec; a local in
// make_spec would leave the descriptor with a dangling pointer.
const GameVideo k_video = make_video();

GameSpec make_spec(void) {
  GameSpec s = {};
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.title = "Replay playback test";
  // Becomes part of the recording's file name: "playtest" gives logs/playtest-feedback.replay, the
  // path the playback tests open, so the two must change together.
  s.exe_id = "playtest";
  s.rom_size = 0x8000;
  s.master_clock_hz = 53693175;
  s.cycles_per_frame = 896040;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
  s.replay_metadata = replay_metadata;
  s.video = &k_video;
  s.after_restore = after_restore;
  return s;
}

}  // namespace

// Stands outside the unnamed namespace because names inside one have internal linkage and could
// not be reached from other translation units.
const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

namespace {

// ---- A fake mod provider -----------------------------------------------------------

struct FakeFeature {
  std::string package, id;
  int32_t enabled;
};
std::vector<FakeFeature> s_features;
std::vector<std::string> s_calls;  // every enable, option and resource set, in order
int s_failing_get = -1;            // feature index whose get fails

int32_t fake_count(void*) { return int32_t(s_features.size()); }

// The output is cleared first, so a field not filled here reads as zero, and snprintf cuts a long
// name to its array and still terminates it. An index outside the list answers 0, and so does the
// one in s_failing_get.
int fake_get(void*, int32_t i, FerroxLauncherCModFeature* out) {
  if (i < 0 || size_t(i) >= s_features.size() || i == s_failing_get) return 0;
  *out = FerroxLauncherCModFeature{};
  snprintf(out->id, sizeof out->id, "%s", s_features[size_t(i)].id.c_str());
  snprintf(out->package_id, sizeof out->package_id, "%s", s_features[size_t(i)].package.c_str());
  out->enabled = s_features[size_t(i)].enabled;
  return 1;
}

// The call is logged before the search, so a feature that is not in the list still leaves its
// line: "enable zz zz 1" is expected in the log although the answer is 0.
int32_t fake_enable(void*, const char* package, const char* feature, int32_t on) {
  s_calls.push_back(std::string("enable ") + package + " " + feature + " " + std::to_string(on));
  for (FakeFeature& f : s_features)
    if (f.package == package && f.id == feature) {
      f.enabled = on;
      return 1;
    }
  return 0;  // not this provider's
}

// Accepts what it is given without looking the feature up, so in the mods cases a provider's
// refusal can come only from fake_enable or a failing get.
int32_t fake_option_set(void*, const char* package, const char* feature, const char* key, const char* value) {
  s_calls.push_back(std::string("option ") + package + " " + feature + " " + key + "=" + value);
  return 1;
}

int32_t fake_resource_set(void*, const char* package, const char* feature, const char* id, const char* path) {
  s_calls.push_back(std::string("resource ") + package + " " + feature + " " + id + "=" + path);
  return 1;
}

FerroxLauncherCModProvider fake_provider(void) {
  FerroxLauncherCModProvider p = {};
  p.feature_count = fake_count;
  p.feature_get = fake_get;
  p.feature_enable = fake_enable;
  p.option_set = fake_option_set;
  p.resource_set = fake_resource_set;
  return p;
}

const ReplayDisplayPolicy k_view = {800, 600, 0, 1, 1, 4, 1};
std::vector<ReplayDisplayPolicy> s_applied;  // mode 1 calls of the hook

// Mode 0 supplies the display policy to record; another mode hands a recorded policy back, which
// is kept in s_applied so that a test can count and compare the calls.
void view_hook(ReplayDisplayPolicy* v, int32_t mode) {
  if (mode == 0)
    *v = k_view;
  else
    s_applied.push_back(*v);
}

class Playback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The cartridge is started once per process. A repeated run of the suite calls SetUpTestSuite
    // again, and this flag makes that second call do nothing.
    static bool started = false;
    if (started) return;
    started = true;
    ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
    ASSERT_EQ(e2e_warm_up(), 1);
  }

  void SetUp() override {
    const char* base = getenv("GENESIS_USER_DIR");
    ASSERT_TRUE(base && base[0]) << "run with a per-user folder";
    base_ = base;
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each test works in a folder named after it, emptied first, so a recording left by an earlier
    // run cannot be played back by mistake.
    ASSERT_EQ(system(("rm -rf '" + base_ + "/" + name_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir((base_ + "/" + name_).c_str(), 0755), 0);
    // Settings and the environment can both switch recording off, so both go back to their
    // defaults before a test records.
    app_config_defaults();
    unsetenv("GENESIS_REPLAY_RECORD");
    s_features = {{"pa", "fa", 1}, {"pa", "fb", 0}, {"pb", "fc", 1}};
    s_calls.clear();
    s_failing_get = -1;
    s_applied.clear();
    s_context_restores = 0;
    s_video_calls.clear();
    s_producer = 0;
    s_refuse_apply = false;
  }
  // Runs also when an ASSERT ended the test early, so a recording or playback left open does not
  // reach into the next test.
  void TearDown() override { genesis_replay_shutdown(); }

  std::string base_, name_;
};

// ---- Mods ----------------------------------------------------------------------------

TEST_F(Playback, RecordedModsReplaceTheProvidersOwn) {
  // The recorded list replaces the provider's state instead of adding to it: the features are
  // first switched off in the provider's order, and then the file's lines are carried out in the
  // order they stand.
  const std::vector<std::string> all_off = {"enable pa fa 0", "enable pa fb 0", "enable pb fc 0"};
  struct Case {
    const char* what;
    const char* text;  // null: no ".mods.txt"
    bool provider;
    int result;
    std::vector<std::string> calls_after_off;  // after every feature was switched off (with a file)
  } cases[] = {
      {"(none)", "(none)\n", true, 1, {}},
      {"resources and options before the feature",
       "P\tpa\tfa\tr1\t/mods/a.bin\nO\tpa\tfa\tk\t16:9\nF\tpa\tfa\t1\n", true, 1,
       {"resource pa fa r1=/mods/a.bin", "option pa fa k=16:9", "enable pa fa 1"}},
      {"tab runs, a CR and no last LF", "F\t\tpb\t\t\tfc\t1\r\nO\tpa\t\tfb\tk\tv", true, 1,
       {"enable pb fc 1", "option pa fb k=v"}},
      {"F ending 0", "F\tpa\tfa\t0\n", true, 0, {}},
      {"an empty line", "\n", true, 0, {}},
      {"six fields", "O\tpa\tfa\tk\tv\tw\n", true, 0, {}},
      {"an unknown letter", "X\tpa\tfa\t1\n", true, 0, {}},
      {"an operation answering 0", "F\tpb\tfc\t1\nF\tzz\tzz\t1\nF\tpa\tfa\t1\n", true, 0,
       {"enable pb fc 1", "enable zz zz 1"}},
      {"no file", nullptr, true, 0, {}},
      {"no provider, (none)", "(none)\n", false, 1, {}},
      {"no provider, a feature", "F\tpa\tfa\t1\n", false, 0, {}},
  };
  // Playback paths are relative to the per-user folder: the test writes base_ + "/" + relative but
  // passes only the relative part, and the messages quote that part too.
  const std::string relative = name_ + "/set.replay";
  for (const Case& c : cases) {
    // A case changes the enabled flags and may leave a mods file behind, so the features, the call
    // log and the file are reset for each one; otherwise the "no file" case would find its
    // predecessor's.
    s_features = {{"pa", "fa", 1}, {"pa", "fb", 0}, {"pb", "fc", 1}};
    s_calls.clear();
    std::remove((base_ + "/" + relative + ".mods.txt").c_str());
    if (c.text) write_file(base_ + "/" + relative + ".mods.txt", c.text);
    FerroxLauncherCModProvider p = fake_provider();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(genesis_replay_mods(c.provider ? &p : nullptr, relative.c_str()), c.result) << c.what;
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Passing a replay path selects playback even when the mods cannot be restored, so this holds
    // for the cases that answer 0 as well.
    EXPECT_EQ(genesis_replay_playing(), 1) << c.what;
    std::vector<std::string> calls = c.provider && c.text ? all_off : std::vector<std::string>{};
    calls.insert(calls.end(), c.calls_after_off.begin(), c.calls_after_off.end());
    EXPECT_EQ(s_calls, calls) << c.what;
    // A bad or refused line is reported under the file's name; a missing file answers 0 without
    // printing anything.
    if (c.result == 0 && c.text) {
      EXPECT_NE(err.find("[feedback-replay] " + relative + ".mods.txt:"), std::string::npos) << c.what << err;
    } else {
      EXPECT_EQ(err, "") << c.what;
    }
  }
  // A replay path whose ".mods.txt" name cannot be formed is refused with
  // that name, never with a path that was not made.
  const std::string too_long = name_ + "/" + std::string(2400, 'r');
  FerroxLauncherCModProvider none = fake_provider();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(genesis_replay_mods(&none, too_long.c_str()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[feedback-replay] " + too_long + ".mods.txt: name too long\n");
  // "(none)" leaves every feature off; a failing get stops before any line.
  write_file(base_ + "/" + relative + ".mods.txt", "(none)\n");
  FerroxLauncherCModProvider p = fake_provider();
  ASSERT_EQ(genesis_replay_mods(&p, relative.c_str()), 1);
  for (const FakeFeature& f : s_features) EXPECT_EQ(f.enabled, 0) << f.id;
  // Index 0 can still be read and is switched off; the get of index 1 then fails. That leaves the
  // single call "enable pa fa 0", and the "(none)" in the file is not reached.
  s_failing_get = 1;
  s_calls.clear();
  EXPECT_EQ(genesis_replay_mods(&p, relative.c_str()), 0);
  EXPECT_EQ(s_calls, std::vector<std::string>{"enable pa fa 0"});
}

// ---- Riziderazus -------------------------------------------------------------------------

// Recorded here: K 1 restored twice, K 2 never; played back from the
// machine the recording started on.
TEST_F(Playback, RiziderazuCapturedOnceAndFreedAfterItsLastRestore) {
  std::vector<uint8_t> start(genesis_rb_bound()), kept(genesis_rb_bound()), unused(genesis_rb_bound());
  // Saved untracked and before recording starts, so it takes no K number. It is loaded again ahead
  // of playback, because the recorded hashes match only if the run starts from the same machine
  // state.
  const size_t start_length = genesis_rb_save_untracked(start.data(), start.size());
  ASSERT_GT(start_length, 0u);
  GenesisBus* bus = &g_machine.bus_io;
  // Copied out now because the bus buffer belongs to the running machine. The copy serves as the
  // recording's SRAM and later as the bytes that genesis_replay_boot_sram must give back.
  const std::vector<uint8_t> sram(gbus_sram_buffer(bus), gbus_sram_buffer(bus) + gbus_sram_size(bus));
  ASSERT_FALSE(sram.empty());

  // Recording.
  ASSERT_EQ(genesis_replay_mods(nullptr, nullptr), 1);
  const std::string folder = base_ + "/" + name_;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(genesis_replay_init(folder.c_str(), nullptr, 0x600df00d, 32768, sram.data(), sram.size(), 1, view_hook),
            1);
  const uint16_t pads[] = {0x010, 0x000, 0x040, 0x008, 0x000, 0x080};
  size_t kept_length = 0;
  for (int f = 0; f < 6; ++f) {
    // Saves and loads sit between genesis_replay_end and the next genesis_replay_begin, as a
    // snapshot inside an open frame cannot be recorded. K 1 comes before frame 2, R 1 before
    // frames 3 and 4, and K 2 before frame 5.
    if (f == 2) kept_length = genesis_rb_save(kept.data(), kept.size());  // K 1
    if (f == 3 || f == 4) {
      ASSERT_EQ(genesis_rb_load(kept.data(), kept_length), 1);  // R 1, twice
    }
    if (f == 5) {
      ASSERT_GT(genesis_rb_save(unused.data(), unused.size()), 0u);  // K 2
    }
    SimInput in = {};
    in.pad_words[0] = pads[f];
    ASSERT_EQ(genesis_replay_begin(&in), 1);
    e2e_run_frame(pads[f]);
    genesis_replay_end();
  }
  genesis_replay_shutdown();
  const std::string recording = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(genesis_replay_failed(), 0) << recording;

  // Playback; the producer moves on every frame, its capture comes back.
  ASSERT_EQ(genesis_rb_load(start.data(), start_length), 1);
  const std::string relative = name_ + "/logs/playtest-feedback.replay";
  // Filled with 0xEE instead of zeros so that bytes the call leaves untouched stand out in the
  // comparison with the SRAM.
  std::vector<uint8_t> boot(sram.size(), 0xEE);
  int32_t loaded = 0;
  ASSERT_EQ(genesis_replay_boot_sram(relative.c_str(), boot.data(), uint32_t(boot.size()), &loaded), 1);
  EXPECT_EQ(boot, sram);
  EXPECT_EQ(loaded, 1);
  ASSERT_EQ(genesis_replay_mods(nullptr, relative.c_str()), 1);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(genesis_replay_init(base_.c_str(), relative.c_str(), 0x600df00d, 32768, sram.data(), sram.size(), 1,
                                view_hook),
            1);
  EXPECT_EQ(s_context_restores, 1);
  // A reference, not a copy: the loop below reads the slots and cache size as genesis_replay_begin
  // leaves them.
  const ::ReplayPlayback& p = g_replay_playback;
  // Slots are indexed by K number, starting at 1. The restore counts are known right after init,
  // before a frame is played, which is how K 2 can be recognised as one that need not be captured.
  ASSERT_EQ(p.slot_count, 2u);
  EXPECT_EQ(p.slots[1].restores, 2u);
  EXPECT_EQ(p.slots[2].restores, 0u);

  struct Seen {
    uint16_t pad;
    uint64_t cache_bytes;
    const uint8_t* blob1;
    uint32_t restores1;
    int32_t width, height;
    std::vector<std::string> video_calls;  // made before the frame
  };
  std::vector<Seen> seen;
  // The value is 1 before frame 0 and goes up by one in each frame, so K 1 captures 3 before frame
  // 2. Frame 2 raises it to 4, R 1 brings back 3, frame 3 raises it again, and the second R 1
  // brings back 3 once more.
  s_producer = 1;
  int f_playing = 0;
  for (;;) {
    SimInput in = {};
    in.pad_words[0] = 0x0FF;  // what the devices gave: replaced
    // Cleared just before genesis_replay_begin, which carries out the K and R lines ahead of a
    // frame, so the log copied into Seen holds that call's work alone.
    s_video_calls.clear();
    if (!genesis_replay_begin(&in)) break;
    int32_t w = -1, h = -1;
    genesis_replay_viewport(&w, &h);
    seen.push_back({in.pad_words[0], p.cache_bytes, p.slots[1].blob, p.slots[1].restores, w, h, s_video_calls});
    if (f_playing == 3 || f_playing == 4) {
      EXPECT_EQ(s_producer, 3u) << "captured before frame 2, moved on since";
    }
    s_producer += 1;
    e2e_run_frame(in.pad_words[0]);
    genesis_replay_end();
    f_playing += 1;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[feedback-replay] all 6 recorded executions matched\n");
  EXPECT_EQ(genesis_replay_finished(), 1);
  EXPECT_EQ(genesis_replay_failed(), 0);
  ASSERT_EQ(seen.size(), 6u);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(seen[size_t(f)].pad, pads[f]) << f;
    EXPECT_EQ(seen[size_t(f)].width, k_view.output_width) << f;
    EXPECT_EQ(seen[size_t(f)].height, k_view.output_height) << f;
  }
  // Nothing held before K 1; one blob from it to its second restore, the
  // same one; nothing after it, and K 2 costs nothing.
  EXPECT_EQ(seen[0].cache_bytes, 0u);
  EXPECT_EQ(seen[1].cache_bytes, 0u);
  // The cache counts the machine blob and the producer state kept beside it. It falls back to 0 by
  // frame 4, whose R 1 was the last one.
  EXPECT_EQ(seen[2].cache_bytes, kept_length + sizeof s_producer);
  EXPECT_NE(seen[2].blob1, nullptr);
  EXPECT_EQ(seen[2].restores1, 2u);
  EXPECT_EQ(seen[3].blob1, seen[2].blob1) << "captured once";
  EXPECT_EQ(seen[3].restores1, 1u);
  EXPECT_EQ(seen[4].cache_bytes, 0u);
  EXPECT_EQ(seen[4].blob1, nullptr);
  EXPECT_EQ(seen[5].cache_bytes, 0u);
  EXPECT_EQ(p.slots[2].blob, nullptr);
  // The producer's state kept with the blob, checked before the machine is
  // restored and applied after it (genesis_rb_load reports the restore too).
  const std::vector<std::string> none, capture = {"size", "save"},
                                       restore = {"check", "state_restored", "after_restore", "state_restored", "apply"};
  // One entry per frame: K 1 captures before frame 2, R 1 restores before frames 3 and 4, and K 2
  // before frame 5 makes no calls because it is not restored.
  const std::vector<std::string> calls[] = {none, none, capture, restore, restore, none};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(seen[size_t(f)].video_calls, calls[f]) << f;
  ASSERT_EQ(s_applied.size(), 6u);
  EXPECT_EQ(memcmp(&s_applied[5], &k_view, sizeof k_view), 0);
  // Outside a frame the viewport stays as it was.
  int32_t w = 7, h = 9;
  genesis_replay_viewport(&w, &h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
}

}  // namespace

namespace {

uint64_t s_clock_ms;
// Each reading moves the time on by 5000 ms, so the progress lines depend on how often the clock
// is read and not on how fast the test runs.
uint64_t fake_clock(void) { return s_clock_ms += 5000; }

}  // namespace

// Guest writes and a byte run between frames come back from their X lines
// at the same place; with the wall clock 5 s on at every look, a progress
// line every second frame.
TEST_F(Playback, MachineChangesComeBackAndProgressIsReported) {
  std::vector<uint8_t> start(genesis_rb_bound());
  const size_t start_length = genesis_rb_save_untracked(start.data(), start.size());
  ASSERT_GT(start_length, 0u);
  ASSERT_EQ(genesis_replay_mods(nullptr, nullptr), 1);
  const std::string folder = base_ + "/" + name_;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(genesis_replay_init(folder.c_str(), nullptr, 1, 32768, nullptr, 0, 0, view_hook), 1);
  const uint8_t run[] = {0x11, 0x22, 0x33};
  std::vector<uint32_t> work_ram;  // the work-RAM hash after each frame
  for (int f = 0; f < 6; ++f) {
    if (f == 2) {
      // The poke changes the machine and the call after it tells the recorder. Both are needed:
      // without the report there would be no X line, and playback would lack the change.
      glue_poke16(0xFF0040, 0x1234);
      genesis_replay_guest_write(0xFF0040, 0x1234, 2);
    }
    if (f == 4) {
      for (uint32_t i = 0; i < sizeof run; ++i) glue_poke8(0xFF0050 + i, run[i]);
      genesis_replay_guest_bytes(0xFF0050, run, sizeof run);
    }
    SimInput in = {};
    ASSERT_EQ(genesis_replay_begin(&in), 1);
    e2e_run_frame(0);
    genesis_replay_end();
    ReplayPartitionHashes h;
    ASSERT_EQ(genesis_rb_replay_hashes(&h, REPLAY_HASH_SCRATCH), 1);
    work_ram.push_back(h.part[1]);
  }
  genesis_replay_shutdown();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(genesis_replay_failed(), 0);
  ASSERT_NE(work_ram[2], work_ram[1]) << "the write shows in work RAM";

  ASSERT_EQ(genesis_rb_load(start.data(), start_length), 1);
  const std::string relative = name_ + "/logs/playtest-feedback.replay";
  ASSERT_EQ(genesis_replay_mods(nullptr, relative.c_str()), 1);
  s_clock_ms = 0;
  // Installed before genesis_replay_init so that playback reads the fake time from its start.
  g_replay_clock_ms = fake_clock;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(genesis_replay_init(base_.c_str(), relative.c_str(), 1, 32768, nullptr, 0, 0, view_hook), 1);
  for (SimInput in = {}; genesis_replay_begin(&in);) {
    e2e_run_frame(0);
    genesis_replay_end();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The clock pointer is global to the process, so the real one goes back before the checks, and
  // later tests do not run on fake time.
  g_replay_clock_ms = SDL_GetTicks64;
  EXPECT_EQ(err,
            "[feedback-replay] progress: 2 of 6 recorded executions matched\n"
            "[feedback-replay] progress: 4 of 6 recorded executions matched\n"
            "[feedback-replay] progress: 6 of 6 recorded executions matched\n"
            "[feedback-replay] all 6 recorded executions matched\n");
  EXPECT_EQ(genesis_replay_finished(), 1);
  // The second byte of the run that starts at 0xFF0050. The machine was reset to the start blob
  // before playback, so 0x22 is here because the recorded bytes were written again.
  EXPECT_EQ(glue_peek8(0xFF0051), 0x22);
}

// A producer state the video table will not apply fails the restore, after
// the machine came back; the playback stops there.
TEST_F(Playback, RefusedProducerStateFailsTheRestore) {
  std::vector<uint8_t> start(genesis_rb_bound()), kept(genesis_rb_bound());
  const size_t start_length = genesis_rb_save_untracked(start.data(), start.size());
  ASSERT_GT(start_length, 0u);
  ASSERT_EQ(genesis_replay_mods(nullptr, nullptr), 1);
  const std::string folder = base_ + "/" + name_;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(genesis_replay_init(folder.c_str(), nullptr, 1, 32768, nullptr, 0, 0, view_hook), 1);
  size_t kept_length = 0;
  for (int f = 0; f < 3; ++f) {
    // K 1 is taken before frame 1 and R 1 restores it before frame 2, which gives playback exactly
    // one restore to fail on.
    if (f == 1) kept_length = genesis_rb_save(kept.data(), kept.size());
    if (f == 2) {
      ASSERT_EQ(genesis_rb_load(kept.data(), kept_length), 1);
    }
    SimInput in = {};
    ASSERT_EQ(genesis_replay_begin(&in), 1);
    e2e_run_frame(0);
    genesis_replay_end();
  }
  genesis_replay_shutdown();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(genesis_replay_failed(), 0);

  ASSERT_EQ(genesis_rb_load(start.data(), start_length), 1);
  const std::string relative = name_ + "/logs/playtest-feedback.replay";
  ASSERT_EQ(genesis_replay_mods(nullptr, relative.c_str()), 1);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(genesis_replay_init(base_.c_str(), relative.c_str(), 1, 32768, nullptr, 0, 0, view_hook), 1);
  s_refuse_apply = true;
  int frames = 0;
  for (SimInput in = {}; genesis_replay_begin(&in); ++frames) {
    e2e_run_frame(0);
    genesis_replay_end();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Frames 0 and 1 play. The third genesis_replay_begin meets R 1, whose apply is refused, and
  // answers 0 before the counter moves on.
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(genesis_replay_failed(), 1);
  EXPECT_EQ(genesis_replay_finished(), 0);
  // Header 4, the SRAM's S, A and its S, a frame, K 1, a frame: R 1 is line 13.
  EXPECT_EQ(err, "[feedback-replay] " + relative + ":13: validated local riziderazu restore failed\n");
  EXPECT_EQ(genesis_replay_begin(nullptr), 0) << "failed for good";
}
