// The feedback replay a game program records, on TestcartAOT as a process:
// each case in a fresh user folder with SDL's dummy drivers. The recording of
// a plain run line by line, its sidecars, the switches that keep it off, the
// generations kept over four runs, a foreign file at the replay path, the
// cold reset's restore (testcart_fixture's scripted "Return to Title") and an
// input script's state save and load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/text_file.h"
#include "tests/support/test_work_dir.h"

namespace {

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

uint32_t fnv1a32(const std::string& bytes) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

class TestcartReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mkdir(test_work_dir(VASK_TEST_WORK_DIR).c_str(), 0755);
    dir_ = test_work_dir(VASK_TEST_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    replay_ = dir_ + "/logs/TestcartAOT-feedback.replay";
    unsetenv("GENESIS_REPLAY_RECORD");
  }

  ChildResult run(const char* program, const std::vector<std::string>& args,
                  std::vector<std::pair<std::string, std::string>> env = {}) {
    env.push_back({"GENESIS_USER_DIR", dir_});
    env.push_back({"SDL_VIDEODRIVER", "dummy"});
    env.push_back({"SDL_AUDIODRIVER", "dummy"});
    return run_child(program, args, env);
  }
  ChildResult testcart(int frames, std::vector<std::pair<std::string, std::string>> env = {}) {
    return run(VASK_TESTCART, {"--max-frames", std::to_string(frames), VASK_E2E_IMAGE}, std::move(env));
  }

  std::string dir_;
  std::string replay_;
};

// Checks the I and H lines from index at on: pairs numbered from first to
// last - 1 (other lines between them allowed in others). The index after.
size_t expect_frames(const std::vector<std::string>& lines, size_t at, unsigned first, unsigned last,
                     std::vector<std::string>* others) {
  for (unsigned n = first; n < last; ++n) {
    while (at < lines.size() && lines[at][0] != 'I') others->push_back(lines[at++]);
    if (at + 1 >= lines.size()) {
      ADD_FAILURE() << "no I and H line for execution " << n;
      return at;
    }
    unsigned number = 0, pad[6], six[2], mask;
    int view[7];
    char tail;
    const int got = sscanf(lines[at].c_str(), "I %u %x %x %x %x %x %x %u %u %x %d %d %d %d %d %d %d %c", &number,
                           &pad[0], &pad[1], &pad[2], &pad[3], &pad[4], &pad[5], &six[0], &six[1], &mask, &view[0],
                           &view[1], &view[2], &view[3], &view[4], &view[5], &view[6], &tail);
    EXPECT_EQ(got, 17) << lines[at];
    EXPECT_EQ(number, n) << lines[at];
    unsigned h_number = 0, h[4];
    EXPECT_EQ(sscanf(lines[at + 1].c_str(), "H %u %8x %8x %8x %8x%c", &h_number, &h[0], &h[1], &h[2], &h[3], &tail),
              5)
        << lines[at + 1];
    EXPECT_EQ(h_number, n + 1) << lines[at + 1];
    at += 2;
  }
  return at;
}

TEST_F(TestcartReplay, ThirtyFramesRecordTheWholeRun) {
  const ChildResult r = testcart(30);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count_of(r.output, "[feedback-replay] " + replay_ + " (default on; attach replay and all sidecars)\n"), 1u)
      << r.output;
  EXPECT_EQ(count_of(r.output, "[feedback-replay]"), 1u) << r.output;

  const std::vector<std::string> lines = lines_of(slurp(replay_));
  ASSERT_GT(lines.size(), 7u);
  EXPECT_EQ(lines[0], "GENESISREPLAY 1");
  EXPECT_EQ(lines[1].rfind("BUILD ", 0), 0u);
  EXPECT_EQ(lines[1].size() > 15 && lines[1][14] == ' ', true) << "eight hex digits: " << lines[1];
  EXPECT_EQ(lines[2].rfind("ROM ", 0), 0u);
  EXPECT_EQ(lines[2].substr(12), " 32768");
  EXPECT_EQ(lines[3], "SRAM 0") << "no SRAM file at boot";
  // The boot SRAM heads ".sav".
  const std::string sav = slurp(replay_ + ".sav");
  ASSERT_EQ(sav.size(), 1024u);
  char s_line[64];
  snprintf(s_line, sizeof s_line, "S 0 1024 %08x", fnv1a32(sav));
  EXPECT_EQ(lines[4], s_line);
  EXPECT_EQ(lines[5], "K 1") << "the cold snapshot";
  std::vector<std::string> others;
  const size_t end = expect_frames(lines, 6, 0, 30, &others);
  for (size_t i = end; i + 1 < lines.size(); ++i) others.push_back(lines[i]);
  // Rewind captures every sixth frame, each a tracked save with its riziderazu.
  std::vector<std::string> riziderazus;
  for (const std::string& o : others) {
    if (o.rfind("K ", 0) == 0)
      riziderazus.push_back(o);
    else
      EXPECT_EQ(o, "P") << "only SRAM flushes and rewind captures between the frames";
  }
  EXPECT_EQ(riziderazus, (std::vector<std::string>{"K 2", "K 3", "K 4", "K 5", "K 6"}));
  EXPECT_EQ(lines.back(), "E 30");

  EXPECT_EQ(slurp(replay_ + ".config.ini"),
            "[video]\nwindow_scale = 2\nfullscreen = 0\nlinear_filter = 0\nwidescreen = 0\nwidescreen_cells = 8\n"
            "presentation_rate = 0\n[audio]\nvolume = 100\nbypass_filter = 0\n[launcher]\nskip_launcher = 1\n"
            "[rewind]\nenabled = 0\n[mods.widescreen]\nenabled = 0\naspect = fit\n[mods.diagnostics]\nenabled = 0\n");
  EXPECT_EQ(slurp(replay_ + ".mods.txt"), "F\tplaytest-diagnostics\treplay\t1\n");
  EXPECT_FALSE(exists(replay_ + ".mods.toml"));
  EXPECT_FALSE(exists(replay_ + ".previous-1"));
}

// Two identical runs in two fresh folders record the same hashes after
// every frame, all four partitions (the game section holds no host address).
TEST_F(TestcartReplay, TwoIdenticalRunsRecordTheSameHashes) {
  std::vector<std::string> hashes[2];
  const std::string base = dir_;
  for (int k = 0; k < 2; ++k) {
    dir_ = base + "/run" + std::to_string(k);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    const ChildResult r = testcart(40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const std::string& l : lines_of(slurp(dir_ + "/logs/TestcartAOT-feedback.replay")))
      if (l[0] == 'H') hashes[k].push_back(l);
  }
  ASSERT_EQ(hashes[0].size(), 40u);
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(TestcartReplay, ExactlyZeroOrTheSettingKeepRecordingOff) {
  struct Case {
    const char* env;        // GENESIS_REPLAY_RECORD, or null
    const char* settings;   // settings.ini, or null
    bool records;
  } cases[] = {
      {"0", nullptr, false},
      {"00", nullptr, true},
      {"false", nullptr, true},
      {nullptr, "[mods.diagnostics]\nenabled = 0\n", false},
  };
  const std::string base = dir_;
  int k = 0;
  for (const Case& c : cases) {
    dir_ = base + "/case" + std::to_string(k++);
    replay_ = dir_ + "/logs/TestcartAOT-feedback.replay";
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    if (c.settings) write_file(dir_ + "/settings.ini", c.settings);
    std::vector<std::pair<std::string, std::string>> env;
    if (c.env) env.push_back({"GENESIS_REPLAY_RECORD", c.env});
    const ChildResult r = testcart(3, env);
    const std::string what = c.env ? c.env : c.settings;
    EXPECT_EQ(r.exit_code, 0) << what << r.output;
    EXPECT_EQ(exists(dir_ + "/logs"), c.records) << what;
    EXPECT_EQ(r.output.find("[feedback-replay]") != std::string::npos, c.records) << what << r.output;
    if (c.records) {
      EXPECT_EQ(lines_of(slurp(replay_)).back(), "E 3") << what;
    }
  }
}

TEST_F(TestcartReplay, AFourthRunDropsTheOldestGeneration) {
  for (int frames = 2; frames <= 5; ++frames) ASSERT_EQ(testcart(frames).exit_code, 0) << frames;
  const std::string generations[] = {replay_, replay_ + ".previous-1", replay_ + ".previous-2"};
  for (int g = 0; g < 3; ++g) {
    const std::vector<std::string> lines = lines_of(slurp(generations[g]));
    ASSERT_GT(lines.size(), 4u) << g;
    EXPECT_EQ(lines.back(), "E " + std::to_string(5 - g)) << g;
    EXPECT_EQ(lines[3], "SRAM 1") << "the first run's SRAM file was loaded: " << g;
    for (const char* sidecar : {".sav", ".config.ini", ".mods.txt"})
      EXPECT_TRUE(exists(generations[g] + sidecar)) << g << sidecar;
  }
  EXPECT_FALSE(exists(replay_ + ".previous-3"));
  // The boot SRAM of the newest run is what the run before it stored.
  const std::vector<std::string> newest = lines_of(slurp(replay_));
  EXPECT_EQ(newest[4].rfind("S 0 1024 ", 0), 0u);
}

TEST_F(TestcartReplay, AFileThatIsNotAReplayStaysAndTheGameRuns) {
  ASSERT_EQ(mkdir((dir_ + "/logs").c_str(), 0755), 0);
  const std::string notes = "my notes, not a replay\n";
  write_file(replay_, notes);
  const ChildResult r = testcart(30);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count_of(r.output, "[feedback-replay] " + replay_ + ": replay file write failed\n"), 1u) << r.output;
  EXPECT_NE(r.output.find("[session] loop ended: running=0 frame=30\n"), std::string::npos) << r.output;
  EXPECT_EQ(slurp(replay_), notes);
  EXPECT_FALSE(exists(replay_ + ".sav"));
  EXPECT_FALSE(exists(replay_ + ".previous-1"));
}

// A run that died before its replay's first flush leaves it empty: the next
// run moves that set aside and records its own.
TEST_F(TestcartReplay, AnEmptyReplayIsRotatedAsideAndTheNextRunRecords) {
  ASSERT_EQ(mkdir((dir_ + "/logs").c_str(), 0755), 0);
  write_file(replay_, "");
  write_file(replay_ + ".sav", "");
  const ChildResult r = testcart(20);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("replay file write failed"), std::string::npos) << r.output;
  EXPECT_EQ(slurp(replay_ + ".previous-1"), "");
  EXPECT_TRUE(exists(replay_ + ".previous-1.sav"));
  const std::vector<std::string> lines = lines_of(slurp(replay_));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "GENESISREPLAY 1");
  EXPECT_EQ(lines.back(), "E 20");
}

// "Return to Title" restores the cold snapshot: its riziderazu comes back as
// an R line, after the SRAM the reset stores first.
TEST_F(TestcartReplay, ColdResetRestoresTheFirstRiziderazu) {
  const ChildResult r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE},
                            {{"GENESIS_HOST_SETTINGS_TEST", "1"}, {"VASK_FAKE_LAUNCHER_RESULT", "5"}});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_NE(r.output.find("[session] cold reset: machine restored"), std::string::npos) << r.output;
  const std::vector<std::string> lines = lines_of(slurp(replay_));
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[5], "K 1");
  std::vector<std::string> others;
  const size_t end = expect_frames(lines, 6, 0, 60, &others);
  for (size_t i = end; i + 1 < lines.size(); ++i) others.push_back(lines[i]);
  EXPECT_EQ(lines.back(), "E 60");
  const auto restore = std::find(others.begin(), others.end(), "R 1");
  ASSERT_NE(restore, others.end()) << slurp(replay_);
  EXPECT_NE(std::find(others.begin(), restore, "P"), restore) << "the reset stores SRAM first";
  EXPECT_EQ(std::count(others.begin(), others.end(), "R 1"), 1);
}

// A script's state save and load: the load's safety copy (a riziderazu),
// its L line and the state file's bytes; the script's exit still ends the
// recording with its end marker.
TEST_F(TestcartReplay, ScriptStateLoadAttachesTheStateFile) {
  write_file(dir_ + "/script.txt", "WAIT 20\nSAVE_STATE state.bin\nWAIT 5\nLOAD_STATE state.bin\nWAIT 5\nEXIT 4\n");
  const ChildResult r = run(VASK_TESTCART, {"--max-frames", "100", "--input-script", "script.txt", VASK_E2E_IMAGE},
                            {{"VUREZUDOVAZED_REWIND", "0"}});  // no rewind captures' riziderazus
  ASSERT_EQ(r.exit_code, 4) << r.output;
  const std::string state = slurp(dir_ + "/state.bin");
  ASSERT_GT(state.size(), 65536u) << r.output;
  const std::vector<std::string> lines = lines_of(slurp(replay_));
  const auto l = std::find(lines.begin(), lines.end(), "L");
  ASSERT_NE(l, lines.end()) << slurp(replay_);
  ASSERT_NE(l + 1, lines.end());
  EXPECT_EQ(*(l - 1), "K 2") << "the load's safety copy";
  const std::string sav = slurp(replay_ + ".sav");
  ASSERT_EQ(sav.size(), 1024 + state.size());
  EXPECT_EQ(sav.substr(1024), state);
  char s_line[64];
  snprintf(s_line, sizeof s_line, "S 1024 %zu %08x", state.size(), fnv1a32(state));
  EXPECT_EQ(*(l + 1), s_line);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "W"), 0) << "a direct save queues nothing";
  EXPECT_EQ(lines.back().rfind("E ", 0), 0u) << slurp(replay_);
}

}  // namespace
