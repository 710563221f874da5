// The feedback replay recorder in one process on the end-to-end cartridge,
// each case a recording of its own in a folder of its own: the lines of a
// session in order against hashes taken here, the sidecars, the effective
// mods of a provider, the switches that keep it off, and every refusal with
// its reason, reported once, the game running on. The descriptor is this
// test's own: the cartridge's adapter with a startup context behind
// replay_metadata.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"
#include "runtime/state/diagnostic_replay_internal.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/replay_writer.h"
#include "runtime/state/replay_writer_internal.h"
#include "runtime/state/runtime_evidence.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/text_file.h"

namespace {

// ---- The descriptor's startup context --------------------------------------

std::string s_context = "startup context: stage 3, lives 2";
bool s_context_short;  // the fill answers one byte less

// The recorder asks for the length with a null buffer and then for the bytes. s_context_short
// makes the second answer one less than the first, a mismatch that has to count as a failed
// capture.
uint64_t replay_metadata(void* buffer, uint64_t size, int32_t mode) {
  if (mode != 0) return 0;
  if (!buffer) return s_context.size();
  if (size != s_context.size()) return 0;
  memcpy(buffer, s_context.data(), s_context.size());
  return s_context_short ? size - 1 : size;
}

GameSpec make_spec(void) {
  GameSpec s = {};
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.title = "Replay recorder test";
  // Part of the recording's file name: "replaytest" gives logs/replaytest-feedback.replay, the
  // path that SetUp puts in replay_.
  s.exe_id = "replaytest";
  s.rom_size = 0x8000;
  s.master_clock_hz = 53693175;
  s.cycles_per_frame = 896040;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
  s.replay_metadata = replay_metadata;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

namespace {

// ---- Helpers ----------------------------------------------------------------------

std::string hex8(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "%08x", v);
  return b;
}

// Builds the S line expected for a block of the ".sav" sidecar: its offset there, its length, and
// the FNV-1a hash of its bytes. Blocks follow one another, so the startup context's offset is the
// SRAM size, and a loaded file's is the SRAM size plus the context size.
std::string s_line(uint64_t offset, const std::string& bytes) {
  return "S " + std::to_string(offset) + " " + std::to_string(bytes.size()) + " " +
         hex8(replay_fnv1a32(REPLAY_FNV32_BASIS, bytes.data(), bytes.size()));
}

const ReplayDisplayPolicy k_view = {640, 448, 1, 2, 0, 6, 1};

void view_hook(ReplayDisplayPolicy* v, int32_t mode) {
  if (mode == 0) *v = k_view;
}

// Returns a copy, so a test that calls it before start() keeps the SRAM as it was then, whatever
// later frames write.
std::string sram_bytes(void) {
  GenesisBus* bus = &g_machine.bus_io;
  return std::string(reinterpret_cast<const char*>(gbus_sram_buffer(bus)), gbus_sram_size(bus));
}

class ReplayRecord : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps a repeated run of the suite from starting the cartridge a second time in the same
    // process.
    static bool started = false;
    if (started) return;
    started = true;
    ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
    ASSERT_EQ(e2e_warm_up(), 1);
  }

  void SetUp() override {
    const char* base = getenv("GENESIS_USER_DIR");
    ASSERT_TRUE(base && base[0]) << "run with a per-user folder";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    // Parameterised tests have names such as "IsReportedOnceAndTheGameRunsOn/0". The slash would
    // ask for a folder inside one that does not exist, and mkdir makes a single level only.
    for (char& c : name)
      if (c == '/') c = '_';
    folder_ = std::string(base) + "/" + name;
    ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    replay_ = folder_ + "/logs/replaytest-feedback.replay";
    app_config_defaults();
    unsetenv("GENESIS_REPLAY_RECORD");
    // The refusal cases alter both context variables, so they are set back here for whichever test
    // runs next.
    s_context = "startup context: stage 3, lives 2";
    s_context_short = false;
  }
  void TearDown() override { genesis_replay_shutdown(); }

  // Captures the mods and starts recording (with a trailing separator, as
  // the runner passes its folder); stderr is captured until finish().
  void start(const FerroxLauncherCModProvider* provider = nullptr) {
    // The mods are captured before genesis_replay_init, since their text goes into a sidecar of
    // the recording. The null path selects recording instead of playback.
    ASSERT_EQ(genesis_replay_mods(provider, nullptr), 1);
    testing::internal::CaptureStderr();
    capturing_ = true;
    GenesisBus* bus = &g_machine.bus_io;
    // The folder is passed with a trailing slash while replay_ is built with a single one; the
    // exact path comparisons in the tests would show a doubled separator.
    ASSERT_EQ(genesis_replay_init((folder_ + "/").c_str(), nullptr, 0x0badf00d, 32768, gbus_sram_buffer(bus),
                                  gbus_sram_size(bus), 0, view_hook),
              1);
  }
  // One frame as the simulation step runs it; its hashes after the frame.
  ReplayPartitionHashes frame(uint16_t pad) {
    SimInput in = {};
    // The values besides the pad fill places that would otherwise be zero, so a field written in
    // the wrong column shows up: i_line expects them as "fff", "0 1" and "21".
    in.pad_words[0] = pad;
    in.pad_words[5] = 0xFFF;
    in.six_button[1] = 1;
    in.human_mask = 0x21;
    EXPECT_EQ(genesis_replay_begin(&in), 1);
    e2e_run_frame(pad);
    ReplayPartitionHashes h = {};
    // Hashed after the frame has run and before genesis_replay_end closes it, so the machine is in
    // the state that the recorder's H line has to describe.
    EXPECT_EQ(genesis_rb_replay_hashes(&h, REPLAY_HASH_SCRATCH), 1);
    genesis_replay_end();
    return h;
  }
  // The frame number, six pad words in hex, two six-button flags, the human mask in hex, then the
  // display policy. Frame 0 with pad 0x010 begins "I 0 10 0 0 0 0 fff 0 1 21".
  std::string i_line(uint32_t n, uint16_t pad) const {
    char b[160];
    snprintf(b, sizeof b, "I %u %x 0 0 0 0 fff 0 1 21 %d %d %d %d %d %d %d", n, pad, k_view.output_width,
             k_view.output_height, k_view.mod_widescreen_enabled, k_view.mod_widescreen_aspect, k_view.ws_user_on,
             k_view.ws_user_cells, k_view.pacing_mode);
    return b;
  }
  static std::string h_line(uint32_t n, const ReplayPartitionHashes& h) {
    return "H " + std::to_string(n) + " " + hex8(h.part[0]) + " " + hex8(h.part[1]) + " " + hex8(h.part[2]) + " " +
           hex8(h.part[3]);
  }
  // Shuts the recorder down; its stderr.
  std::string finish() {
    // Shutdown comes before the captured text is collected, so messages printed while closing are
    // part of it. A second call has no capture to collect and returns an empty string.
    genesis_replay_shutdown();
    if (!capturing_) return "";
    capturing_ = false;
    return testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> header() const {
    char build[512];
    snprintf(build, sizeof build, "BUILD %08x %s", genesis_build_exe_fingerprint(), genesis_build_info_string());
    return {"GENESISREPLAY 1", build, "ROM 0badf00d 32768", "SRAM 0"};
  }

  std::string folder_;
  std::string replay_;
  bool capturing_ = false;
};

// ---- A session ---------------------------------------------------------------------

TEST_F(ReplayRecord, SessionLinesFollowTheRunInOrder) {
  // Distinct values let the config sidecar show which setting went where; an aspect of 2, for
  // example, is written as 21:9. Two settings are deliberately not carried over: fullscreen and
  // rewind come out as 0.
  g_app_config.window_scale = 3;
  g_app_config.linear_filter = 1;
  g_app_config.widescreen = 1;
  g_app_config.widescreen_cells = 6;
  g_app_config.presentation_rate = 144;
  g_app_config.volume = 70;
  g_app_config.bypass_filter = 1;
  g_app_config.mod_widescreen_enabled = 1;
  g_app_config.mod_widescreen_aspect = 2;
  g_app_config.fullscreen = 2;     // never recorded: playback runs windowed
  g_app_config.rewind_enabled = 1;  // and without rewind
  const std::string sram = sram_bytes();
  start();
  std::vector<std::string> expected = header();
  expected.push_back(s_line(0, sram));
  expected.push_back("A");
  expected.push_back(s_line(sram.size(), s_context));
  uint32_t n = 0;
  auto run = [&](uint16_t pad) {
    const ReplayPartitionHashes h = frame(pad);
    expected.push_back(i_line(n, pad));
    expected.push_back(h_line(++n, h));
  };
  run(0x010);
  run(0x000);
  std::vector<uint8_t> blob(genesis_rb_bound());
  // genesis_rb_save is the tracked save: the call itself gives the blob its number and writes the
  // K line, and loading that blob writes the matching R line.
  ASSERT_GT(genesis_rb_save(blob.data(), blob.size()), 0u);
  expected.push_back("K 1");
  run(0x0C0);
  ASSERT_EQ(genesis_rb_load(blob.data(), blob.size()), 1);
  expected.push_back("R 1");
  genesis_replay_sram_flushed();
  expected.push_back("P");
  genesis_replay_save_requested();
  expected.push_back("W");
  std::string state(5000, '\0');
  // The contents vary from byte to byte, so an attachment copied from the wrong offset would
  // change both the hash on the S line and the sidecar.
  for (size_t i = 0; i < state.size(); ++i) state[i] = char(i * 13);
  write_file(folder_ + "/state.bin", state);
  genesis_replay_file_loaded((folder_ + "/state.bin").c_str());
  expected.push_back("L");
  expected.push_back(s_line(sram.size() + s_context.size(), state));
  run(0x800);
  expected.push_back("E 4");
  const std::string err = finish();
  genesis_replay_shutdown();  // twice: nothing more

  // Compares the complete list, so an extra, missing or misplaced line fails the test, not just a
  // wrong one.
  EXPECT_EQ(lines_of(slurp(replay_)), expected);
  EXPECT_EQ(slurp(replay_).back(), '\n');
  EXPECT_EQ(slurp(replay_ + ".sav"), sram + s_context + state);
  EXPECT_EQ(slurp(replay_ + ".config.ini"),
            "[video]\nwindow_scale = 3\nfullscreen = 0\nlinear_filter = 1\nwidescreen = 1\nwidescreen_cells = 6\n"
            "presentation_rate = 144\n[audio]\nvolume = 70\nbypass_filter = 1\n[launcher]\nskip_launcher = 1\n"
            "[rewind]\nenabled = 0\n[mods.widescreen]\nenabled = 1\naspect = 21:9\n[mods.diagnostics]\nenabled = 0\n");
  EXPECT_EQ(slurp(replay_ + ".mods.txt"), "(none)\n");
  EXPECT_FALSE(exists(replay_ + ".mods.toml"));
  EXPECT_EQ(err, "[feedback-replay] " + replay_ + " (default on; attach replay and all sidecars)\n");
  EXPECT_EQ(genesis_replay_path(), replay_);
  EXPECT_EQ(genesis_replay_failed(), 0);
}

// The runner's state file: a direct save writes no line; its load keeps a
// safety copy of the machine (a riziderazu), then an L line and the file's
// bytes.
TEST_F(ReplayRecord, StateFileLoadAttachesTheFileItLoaded) {
  const std::string sram = sram_bytes();
  start();
  frame(0);
  ASSERT_EQ(e2e_state_save("replay-record-state.bin"), 1);
  frame(0x20);
  ASSERT_EQ(e2e_state_load("replay-record-state.bin"), 1);
  frame(0);
  finish();
  // The state file is written in the per-user folder itself, not in this test's own folder, so
  // SetUp does not remove it.
  const std::string state = slurp(std::string(getenv("GENESIS_USER_DIR")) + "/replay-record-state.bin");
  ASSERT_GT(state.size(), 65536u);
  const std::vector<std::string> lines = lines_of(slurp(replay_));
  // The lines around L are read through this iterator. The ASSERTs make sure that it and the line
  // after it exist, and the header lines keep the two steps back within the list.
  const auto l = std::find(lines.begin(), lines.end(), "L");
  ASSERT_NE(l, lines.end());
  ASSERT_NE(l + 1, lines.end());
  EXPECT_EQ(*(l + 1), s_line(sram.size() + s_context.size(), state));
  EXPECT_EQ(*(l - 1), "K 1") << "the safety copy";
  // Two frames were finished before the load, so "H 2" must come right before the safety copy's K
  // line. The third frame then makes the ending "E 3".
  EXPECT_EQ((l - 2)->substr(0, 4), "H 2 ") << "between the frames";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "W"), 0) << "a direct save queues nothing";
  EXPECT_EQ(slurp(replay_ + ".sav"), sram + s_context + state);
  EXPECT_EQ(lines.back(), "E 3");
}

// Changes from outside the pad between frames: one X line each, a long
// byte run in lines of 256 bytes; a change inside a frame stops the
// recording with its reason.
TEST_F(ReplayRecord, MachineChangesBetweenFramesAreXLines) {
  start();
  frame(0);
  genesis_replay_guest_write(0xFF0030, 0x5A, 1);
  // The recorder keeps the low 24 bits, so 0x1FF0032 is written as ff0032.
  genesis_replay_guest_write(0x1FF0032, 0xBEEF, 2);  // 24-bit address
  genesis_replay_guest_write(0xFF0034, 0x01234567, 4);
  genesis_replay_guest_a7(0x00FFFE00);
  genesis_replay_game_restarted(0x000200);
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  // 300 bytes make one line of 256 and one of 44. The second starts at 0xFFFF80 + 0x100 =
  // 0x1000080, which wraps to 000080 in 24 bits, so the split has to mask the address again.
  genesis_replay_guest_bytes(0xFFFF80, bytes.data(), bytes.size());
  frame(0);
  SimInput in = {};
  ASSERT_EQ(genesis_replay_begin(&in), 1);
  // This write falls between genesis_replay_begin and genesis_replay_end. An X line can stand only
  // between frames, so the recorder stops instead of writing it in a place where playback would
  // differ.
  genesis_replay_guest_write(0xFF0030, 1, 1);
  const std::string err = finish();
  std::string first = "X BYTES ffff80 ", second = "X BYTES 000080 ";
  char hex[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(hex, sizeof hex, "%02x", bytes[i]);
    (i < 256 ? first : second) += hex;
  }
  const std::vector<std::string> lines = lines_of(slurp(replay_));
  const auto at = std::find(lines.begin(), lines.end(), "X WRITE8 ff0030 5a");
  ASSERT_NE(at, lines.end()) << slurp(replay_);
  ASSERT_LE(size_t(lines.end() - at), lines.size());
  EXPECT_EQ((at - 1)->rfind("H 1 ", 0), 0u);
  const std::vector<std::string> events(at, at + 7);
  EXPECT_EQ(events, (std::vector<std::string>{"X WRITE8 ff0030 5a", "X WRITE16 ff0032 beef", "X WRITE32 ff0034 01234567",
                                              "X A7 00fffe00", "X RESTART 000200", first, second}));
  EXPECT_EQ(at[7].rfind("I 1 ", 0), 0u);
  EXPECT_EQ(lines.back().rfind("I 2 ", 0), 0u) << "stopped at the change inside the frame: no end marker";
  EXPECT_EQ(err, "[feedback-replay] " + replay_ + " (default on; attach replay and all sidecars)\n[feedback-replay] " +
                     replay_ + ": machine changed inside a tick; recording cannot reproduce it\n");
  EXPECT_EQ(genesis_replay_failed(), 1);
}

TEST_F(ReplayRecord, FrameOpenAtShutdownLeavesNoEndMarker) {
  start();
  frame(0);
  SimInput in = {};
  ASSERT_EQ(genesis_replay_begin(&in), 1);
  const std::string err = finish();
  const std::vector<std::string> lines = lines_of(slurp(replay_));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("I 1 ", 0), 0u) << "the open frame's I line ends the file";
  // Failure messages have the form "path: reason". The start message has no colon followed by a
  // space, so finding none means that no failure was reported.
  EXPECT_EQ(err.find(": "), std::string::npos) << "no failure: " << err;
  testing::internal::CaptureStderr();
  e2e_run_frame(0);
  genesis_replay_end();  // after shutdown: nothing
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(genesis_replay_failed(), 0);
}

// ---- Switches ------------------------------------------------------------------------

TEST_F(ReplayRecord, OnlyExactlyZeroOrTheSettingSwitchesRecordingOff) {
  struct Case {
    const char* env;  // null: unset
    // The setting wins over the variable: with diagnostics at 0 even "1" does not record. With it
    // at 1, only the exact text "0" turns recording off, while "00", "false" and an empty value do
    // not.
    int diagnostics;
    bool records;
  } cases[] = {{nullptr, 1, true}, {"0", 1, false}, {"00", 1, true},   {"false", 1, true},
               {"", 1, true},      {"1", 0, false}, {nullptr, 0, false}};
  int k = 0;
  for (const Case& c : cases) {
    // Each case gets a folder of its own beside the fixture's, switch0, switch1 and so on. replay_
    // was built from the old folder_, so it has to be set again below.
    folder_ = folder_.substr(0, folder_.rfind('/')) + "/switch" + std::to_string(k++);
    ASSERT_EQ(system(("rm -rf '" + folder_ + "' && mkdir '" + folder_ + "'").c_str()), 0);
    replay_ = folder_ + "/logs/replaytest-feedback.replay";
    if (c.env)
      setenv("GENESIS_REPLAY_RECORD", c.env, 1);
    else
      unsetenv("GENESIS_REPLAY_RECORD");
    g_app_config.diagnostics_enabled = c.diagnostics;
    start();
    frame(0);
    // finish() also ends the stderr capture, which must happen before the next case calls start(),
    // as Google Test allows one such capture at a time.
    const std::string err = finish();
    const std::string what = std::string(c.env ? c.env : "(unset)") + " diagnostics " + std::to_string(c.diagnostics);
    // With recording off not even the logs folder may appear, and nothing may be printed.
    EXPECT_EQ(exists(folder_ + "/logs"), c.records) << what;
    EXPECT_EQ(err.empty(), !c.records) << what << ": " << err;
    if (c.records) {
      EXPECT_EQ(lines_of(slurp(replay_)).back(), "E 1") << what;
    }
  }
}

// ---- Effective mods -------------------------------------------------------------------

struct FakeFeature {
  std::string package, id;
  int enabled;
  std::vector<std::pair<std::string, std::string>> options;    // key, value
  std::vector<std::pair<std::string, std::string>> resources;  // id, path
};
std::vector<FakeFeature> s_features;
int s_failing_get = -1;  // feature_get of this index fails

int32_t fake_feature_count(void*) { return int32_t(s_features.size()); }
int32_t fake_feature_get(void*, int32_t i, FerroxLauncherCModFeature* out) {
  if (i == s_failing_get || i < 0 || size_t(i) >= s_features.size()) return 0;
  const FakeFeature& f = s_features[size_t(i)];
  snprintf(out->id, sizeof out->id, "%s", f.id.c_str());
  snprintf(out->package_id, sizeof out->package_id, "%s", f.package.c_str());
  out->enabled = f.enabled;
  // The number of options travels in the feature itself, whereas resources are counted through the
  // separate fake_resource_count callback.
  out->option_count = int32_t(f.options.size());
  return 1;
}
// Package and id together identify a feature. A null result makes the option and resource getters
// answer 0 and the resource count zero.
const FakeFeature* fake_find(const char* package, const char* id) {
  for (const FakeFeature& f : s_features)
    if (f.package == package && f.id == id) return &f;
  return nullptr;
}
int32_t fake_option_get(void*, const char* package, const char* id, int32_t i, FerroxLauncherCModOption* out) {
  const FakeFeature* f = fake_find(package, id);
  if (!f || i < 0 || size_t(i) >= f->options.size()) return 0;
  snprintf(out->key, sizeof out->key, "%s", f->options[size_t(i)].first.c_str());
  snprintf(out->value, sizeof out->value, "%s", f->options[size_t(i)].second.c_str());
  return 1;
}
int32_t fake_resource_count(void*, const char* package, const char* id) {
  const FakeFeature* f = fake_find(package, id);
  return f ? int32_t(f->resources.size()) : 0;
}
int32_t fake_resource_get(void*, const char* package, const char* id, int32_t i, FerroxLauncherCModResource* out) {
  const FakeFeature* f = fake_find(package, id);
  if (!f || i < 0 || size_t(i) >= f->resources.size()) return 0;
  snprintf(out->id, sizeof out->id, "%s", f->resources[size_t(i)].first.c_str());
  snprintf(out->path, sizeof out->path, "%s", f->resources[size_t(i)].second.c_str());
  return 1;
}

// Either getter can be left null to build a provider that announces options or resources but
// cannot deliver them.
FerroxLauncherCModProvider fake_provider(bool option_get = true, bool resource_get = true) {
  FerroxLauncherCModProvider p = {};
  p.feature_count = fake_feature_count;
  p.feature_get = fake_feature_get;
  if (option_get) p.option_get = fake_option_get;
  p.resource_count = fake_resource_count;
  if (resource_get) p.resource_get = fake_resource_get;
  return p;
}

TEST_F(ReplayRecord, EffectiveModsOfEveryEnabledFeature) {
  // SetUp does not reset the fake provider's two variables, so a test that depends on them sets
  // them itself.
  s_failing_get = -1;
  s_features = {
      {"pa", "fa", 1, {{"k1", "v1"}, {"k2", "16:9"}}, {{"r1", "/mods/a.bin"}, {"r2", ""}}},
      {"pa", "off", 0, {{"k", "\t"}}, {}},  // disabled: neither listed nor checked
      {"pb", "fb", 1, {}, {}},
  };
  FerroxLauncherCModProvider p = fake_provider();
  start(&p);
  // For each enabled feature the resources come first, then the options, and the F line last, so a
  // playback working from top to bottom switches a feature on after it is configured. The resource
  // r2 has an empty path and gets no line.
  const std::string expected =
      "P\tpa\tfa\tr1\t/mods/a.bin\nO\tpa\tfa\tk1\tv1\nO\tpa\tfa\tk2\t16:9\nF\tpa\tfa\t1\nF\tpb\tfb\t1\n";
  EXPECT_STREQ(g_replay_module.effective, expected.c_str());
  finish();
  EXPECT_EQ(slurp(replay_ + ".mods.txt"), expected);

  // Tabs and line ends separate the fields and lines of the text, so a value containing one cannot
  // be written. In the last case one option line takes 131 characters with its line feed, and 140
  // of them make 18,340, above the 16,383 allowed.
  struct Case {
    const char* what;
    std::vector<FakeFeature> features;
    const char* text;  // null: the capture fails
  } cases[] = {
      {"no feature", {}, "(none)\n"},
      {"none enabled", {{"p", "f", 0, {}, {}}}, "(none)\n"},
      {"a tab in a package id", {{"p\tq", "f", 1, {}, {}}}, nullptr},
      {"a CR in an option value", {{"p", "f", 1, {{"k", "a\rb"}}, {}}}, nullptr},
      {"a LF in a resource path", {{"p", "f", 1, {}, {{"r", "/a\nb"}}}}, nullptr},
      {"a tab in an option key", {{"p", "f", 1, {{"k\t", "v"}}, {}}}, nullptr},
      {"an empty option value", {{"p", "f", 1, {{"k", ""}}, {}}}, nullptr},
      {"more than 16,383 characters", {{"p", "f", 1, std::vector<std::pair<std::string, std::string>>(
                                                          140, {"key", std::string(120, 'v')}), {}}},
       nullptr},
  };
  for (const Case& c : cases) {
    s_features = c.features;
    EXPECT_EQ(genesis_replay_mods(&p, nullptr), c.text ? 1 : 0) << c.what;
    // A failed capture leaves an empty text, not the part written before the failure.
    EXPECT_STREQ(g_replay_module.effective, c.text ? c.text : "") << c.what;
  }
  s_features = {{"p", "f", 1, {{"k", "v"}}, {{"r", "/x"}}}};
  FerroxLauncherCModProvider no_option_get = fake_provider(false, true);
  FerroxLauncherCModProvider no_resource_get = fake_provider(true, false);
  FerroxLauncherCModProvider no_feature_count = fake_provider();
  // Without a feature count the provider counts as having no features, which is a valid "(none)".
  // A missing getter for something announced is an error, because the list would be incomplete.
  no_feature_count.feature_count = nullptr;
  EXPECT_EQ(genesis_replay_mods(&no_option_get, nullptr), 0) << "options need option get";
  EXPECT_EQ(genesis_replay_mods(&no_resource_get, nullptr), 0) << "resources need resource get";
  EXPECT_EQ(genesis_replay_mods(&no_feature_count, nullptr), 1);
  EXPECT_STREQ(g_replay_module.effective, "(none)\n");
  s_failing_get = 0;
  EXPECT_EQ(genesis_replay_mods(&p, nullptr), 0) << "a failing feature get";
  s_failing_get = -1;
  EXPECT_EQ(genesis_replay_mods(nullptr, nullptr), 1);
  EXPECT_STREQ(g_replay_module.effective, "(none)\n");
}

// A failed capture makes the runner switch diagnostics off: nothing records.
TEST_F(ReplayRecord, FailedCaptureRecordsNothing) {
  s_features = {{"p", "f", 1, {{"k", "tab\there"}}, {}}};
  FerroxLauncherCModProvider p = fake_provider();
  ASSERT_EQ(genesis_replay_mods(&p, nullptr), 0);
  g_app_config.diagnostics_enabled = 0;  // the runner's answer
  testing::internal::CaptureStderr();
  capturing_ = true;
  // start() cannot be used here because it asserts that the mods were captured, so the capture
  // flag is set by hand to let finish() collect stderr. The frame below still expects
  // genesis_replay_begin to answer 1 with nothing being recorded.
  ASSERT_EQ(genesis_replay_init(folder_.c_str(), nullptr, 1, 2, nullptr, 0, 0, view_hook), 1);
  frame(0);
  EXPECT_EQ(finish(), "");
  EXPECT_FALSE(exists(folder_ + "/logs"));
}

// ---- Refusals ------------------------------------------------------------------------

struct Refusal {
  const char* reason;
  std::function<void(const std::string& folder, const std::string& replay)> before;  // before the start
  std::function<void(const std::string& folder)> event;                            // after two frames
};

class ReplayRefusal : public ReplayRecord, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReplayRefusal, IsReportedOnceAndTheGameRunsOn) {
  const Refusal& r = GetParam();
  if (r.before) r.before(folder_, replay_);
  // start() asserts that genesis_replay_init answers 1, also in the rows where the recording
  // cannot be set up: a refusal must not keep the game from starting.
  start();
  frame(0);
  frame(0x10);
  if (r.event) r.event(folder_);
  // frame() expects genesis_replay_begin to go on answering 1, so these frames check that a failed
  // recorder no longer affects the game. They also give it three chances to report a second time.
  for (int i = 0; i < 3; ++i) frame(0);  // the game goes on
  const std::string err = finish();
  EXPECT_EQ(genesis_replay_failed(), 1);
  const std::string report = "[feedback-replay] " + replay_ + ": " + r.reason + "\n";
  const size_t at = err.find(report);
  EXPECT_NE(at, std::string::npos) << err;
  // Looks for another message with the same prefix and any reason. The start message has a space
  // and a bracket after the path, not a colon, so it does not match.
  EXPECT_EQ(err.find("[feedback-replay] " + replay_ + ": ", at + 1), std::string::npos) << "reported once: " << err;
  // Some rows fail before the file is created, so the missing end marker can be checked only when
  // the file exists.
  if (exists(replay_)) {
    const std::string text = slurp(replay_);
    EXPECT_EQ(text.find("\nE "), std::string::npos) << "no end marker after a failure";
  }
}

std::string file_of(const std::string& folder, const char* name, size_t size) {
  const std::string path = folder + "/" + name;
  write_file(path, std::string(size, 'z'));
  return path;
}

const Refusal k_refusals[] = {
    {"snapshot taken inside a tick; recording cannot reproduce it", nullptr,
     [](const std::string&) {
       SimInput in = {};
       genesis_replay_begin(&in);
       std::vector<uint8_t> blob(genesis_rb_bound());
       ASSERT_GT(genesis_rb_save(blob.data(), blob.size()), 0u);
       // The save itself succeeds, but bytes 8 to 15, which hold the blob's number, stay zero,
       // because a snapshot inside a frame gets no K line to refer to.
       for (int i = 8; i < 16; ++i) EXPECT_EQ(blob[size_t(i)], 0) << "no riziderazu number";
       e2e_run_frame(0);
       genesis_replay_end();
     }},
    {"restored riziderazu was not recorded", nullptr,
     [](const std::string&) {
       std::vector<uint8_t> blob(genesis_rb_bound());
       // An untracked save is a good blob without a number. Loading it works for the game, but the
       // recorder has no K line that an R line could name, so it stops.
       const size_t n = genesis_rb_save_untracked(blob.data(), blob.size());
       ASSERT_EQ(genesis_rb_load(blob.data(), n), 1);
     }},
    {"restored riziderazu was not recorded", nullptr, [](const std::string&) { genesis_replay_snapshot_loaded(1); }},
    {"cannot attach loaded state file", nullptr,
     [](const std::string& folder) {
       // At 9 MiB the file is too large for one attachment; the queue case further down uses 8 MiB
       // files, which are still accepted singly.
       genesis_replay_file_loaded(file_of(folder, "big.bin", 9u << 20).c_str());
       EXPECT_EQ(slurp(folder + "/logs/replaytest-feedback.replay").find("\nL\n"), std::string::npos);
     }},
    {"cannot attach loaded state file", nullptr,
     [](const std::string& folder) { genesis_replay_file_loaded((folder + "/missing.bin").c_str()); }},
    {"cannot attach loaded state file", nullptr,
     [](const std::string& folder) { genesis_replay_file_loaded(file_of(folder, "empty.bin", 0).c_str()); }},
    {"riziderazu history limit reached", nullptr,
     [](const std::string&) {
       // Sets the counter to the limit instead of taking that many snapshots. The next save then
       // gets 0, which stands for no number.
       g_replay_module.key_id = REPLAY_RIZIDERAZU_LIMIT;
       EXPECT_EQ(genesis_replay_snapshot_saved(), 0u);
     }},
    {"replay disk writer fell behind; bounded queue full", nullptr,
     [](const std::string& folder) {
       const std::string state = file_of(folder, "state.bin", 8u << 20);
       // With the writer held nothing leaves the queue, so two 8 MiB attachments overfill it
       // whatever the disk's speed. It is released again before the game goes on.
       replay_writer_hold(g_replay_module.writer, 1);
       genesis_replay_file_loaded(state.c_str());
       genesis_replay_file_loaded(state.c_str());
       replay_writer_hold(g_replay_module.writer, 0);
     }},
    {"64 MiB input history limit reached; restart the game for another report", nullptr,
     [](const std::string&) { g_replay_module.text_bytes = REPLAY_TEXT_LIMIT - 5; }},
    {"input history limit reached", nullptr,
     [](const std::string&) {
       SimInput in = {};
       genesis_replay_begin(&in);
       // Set after genesis_replay_begin, so the limit is met while the frame is being closed,
       // which has a reason text of its own. An H line for this third frame takes 40 bytes with
       // its line feed, so the refusal at 63 free bytes shows that more room than the line itself
       // is required.
       g_replay_module.text_bytes = REPLAY_TEXT_LIMIT - 63;
       e2e_run_frame(0);
       genesis_replay_end();
     }},
    {"bounded state attachment limit reached", nullptr,
     [](const std::string& folder) {
       // Leaves room for 100 bytes and attaches 101, one more than fits.
       g_replay_module.state_bytes = REPLAY_STATE_LIMIT - 100;
       genesis_replay_file_loaded(file_of(folder, "state.bin", 101).c_str());
     }},
    {"replay file write failed",
     [](const std::string& folder, const std::string& replay) {
       mkdir((folder + "/logs").c_str(), 0755);
       // The existing file does not begin with a replay header, so the recorder must fail instead
       // of replacing it.
       write_file(replay, "not a replay\n");
     },
     nullptr},
    {"cannot create logs directory",
     [](const std::string& folder, const std::string&) { write_file(folder + "/logs", "a file"); }, nullptr},
    {"cannot capture startup save context",
     [](const std::string&, const std::string&) { s_context_short = true; }, nullptr},
    {"cannot capture startup save context",
     [](const std::string&, const std::string&) { s_context = std::string((8u << 20) + 1, 'c'); }, nullptr},
};

// No name generator is given, so the rows are numbered by position. Inserting one renumbers the
// tests after it, and with them the folders that SetUp names after the tests.
INSTANTIATE_TEST_SUITE_P(Recorder, ReplayRefusal, ::testing::ValuesIn(k_refusals));

TEST_F(ReplayRecord, NonReplayFileAtThePathStaysByteForByte) {
  mkdir((folder_ + "/logs").c_str(), 0755);
  // Differs from a real recording's first line only in the version digit. Even so the file must
  // not be overwritten, moved aside as ".previous-1" or given a sidecar.
  const std::string notes = "GENESISREPLAY 2\nmy own notes\n";
  write_file(replay_, notes);
  start();
  for (int i = 0; i < 5; ++i) frame(0);
  const std::string err = finish();
  EXPECT_EQ(slurp(replay_), notes);
  EXPECT_FALSE(exists(replay_ + ".sav"));
  EXPECT_FALSE(exists(replay_ + ".previous-1"));
  EXPECT_NE(err.find("[feedback-replay] " + replay_ + ": replay file write failed\n"), std::string::npos) << err;
}

}  // namespace
