// Playing a feedback replay back, on TestcartAOT as processes through
// tools/replay_diagnostic.py (SDL's dummy drivers, folders of the test's
// own). One recording of 200 frames driven by an input script (buttons held
// and pressed, a state save and load, the cartridge's SRAM written) under the
// rollback probe, so that its riziderazus are saved and restored; then the
// round trip, a table of damaged copies of the set, each refused with its
// line and exit code, and after every playback the folder check: the set,
// settings.ini and the SRAM file as they were, no temporary state file left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/text_file.h"
#include "tests/support/test_work_dir.h"

namespace {

const char k_name[] = "TestcartAOT-feedback.replay";
const char k_shown[] = "logs/TestcartAOT-feedback.replay";  // the path the tool passes
const char* const k_sidecars[] = {"", ".sav", ".config.ini", ".mods.txt"};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> v;
  std::stringstream in(line);
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

std::string with_words(const std::vector<std::string>& w) {
  std::string line;
  for (const std::string& x : w) line += (line.empty() ? "" : " ") + x;
  return line;
}

// A replay set in memory: the replay's lines and its three sidecars
// (has_sav and has_mods false: that file is missing).
struct ReplaySet {
  std::vector<std::string> lines;
  std::string sav, config, mods;
  bool has_sav = true;
  bool has_mods = true;

  // The index of the first line for which pick answers true.
  size_t find(const std::function<bool(const std::string&)>& pick) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (pick(lines[i])) return i;
    ADD_FAILURE() << "no such line in the recording";
    return 0;
  }
  size_t find_prefix(const std::string& prefix) const {
    return find([&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  void write(const std::string& folder) const {
    mkdir(folder.c_str(), 0755);
    const std::string base = folder + "/" + k_name;
    write_file(base, join_lines(lines));
    if (has_sav) write_file(base + ".sav", sav);
    write_file(base + ".config.ini", config);
    if (has_mods) write_file(base + ".mods.txt", mods);
  }
};

// "[feedback-replay] logs/...:<line>: <reason>\n", line numbered from 1.
std::string at_line(size_t index, const std::string& reason) {
  return "[feedback-replay] " + std::string(k_shown) + ":" + std::to_string(index + 1) + ": " + reason + "\n";
}

class TestcartPlayback : public ::testing::Test {
 protected:
  // The recording, made once for the suite.
  static void SetUpTestSuite() {
    mkdir(test_work_dir(VASK_TEST_WORK_DIR).c_str(), 0755);
    const std::string folder = test_work_dir(VASK_TEST_WORK_DIR) + "/TestcartPlayback.recording";
    ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Right held, A and Start pressed, a state saved and loaded back 40
    // frames later, B held to the end; the cartridge writes its SRAM.
    write_file(folder + "/script.txt",
               "HOLD RIGHT\nWAIT 30\nPRESS A 10\nWAIT 20\nRELEASE RIGHT\nSAVE_STATE state.bin\nPRESS START 3\n"
               "WAIT 40\nLOAD_STATE state.bin\nHOLD B\nWAIT 30\nPRESS C 5\n");
    const ChildResult r =
        run_child(VASK_TESTCART, {"--max-frames", "200", "--input-script", "script.txt", VASK_E2E_IMAGE},
                  {{"GENESIS_USER_DIR", folder}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"},
                   {"GENESIS_RB_PROBE", "20"}, {"GENESIS_REPLAY_RECORD", "1"}});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string base = folder + "/logs/" + k_name;
    s_recorded.lines = lines_of(slurp(base));
    s_recorded.sav = slurp(base + ".sav");
    s_recorded.config = slurp(base + ".config.ini");
    s_recorded.mods = slurp(base + ".mods.txt");
  }

  void SetUp() override {
    ASSERT_FALSE(s_recorded.lines.empty());
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = test_work_dir(VASK_TEST_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
  }

  // Plays set through the tool in the fresh folder <dir_>/<name>, which it
  // keeps; the folder check follows.
  ChildResult play(const ReplaySet& set, const std::string& name) {
    const std::string source = dir_ + "/" + name + ".set";
    set.write(source);
    const std::string folder = dir_ + "/" + name;
    const ChildResult r = run_child(VASK_PYTHON, {VASK_REPLAY_TOOL, "--user-dir", folder, VASK_TESTCART,
                                                  source + "/" + k_name, VASK_E2E_IMAGE},
                                    {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    expect_untouched(set, folder, "", name);
    return r;
  }

  // The set in folder's logs and settings.ini as the tool put them there,
  // the SRAM file as it was before (sram: "" none), no loaded-state file.
  static void expect_untouched(const ReplaySet& set, const std::string& folder, const std::string& sram,
                               const std::string& what) {
    const std::string base = folder + "/logs/" + k_name;
    EXPECT_EQ(slurp(base), join_lines(set.lines)) << what;
    EXPECT_EQ(exists(base + ".sav"), set.has_sav) << what;
    if (set.has_sav) {
      EXPECT_EQ(slurp(base + ".sav"), set.sav) << what;
    }
    EXPECT_EQ(slurp(base + ".config.ini"), set.config) << what;
    EXPECT_EQ(exists(base + ".mods.txt"), set.has_mods) << what;
    if (set.has_mods) {
      EXPECT_EQ(slurp(base + ".mods.txt"), set.mods) << what;
    }
    EXPECT_FALSE(exists(base + ".previous-1")) << what << ": no recording rotated the set";
    EXPECT_EQ(slurp(folder + "/settings.ini"), set.config) << what;
    EXPECT_EQ(exists(folder + "/game.srm"), !sram.empty()) << what;
    if (!sram.empty()) {
      EXPECT_EQ(slurp(folder + "/game.srm"), sram) << what;
    }
    EXPECT_FALSE(exists(folder + "/replay-loaded-state.bin")) << what;
  }

  static ReplaySet s_recorded;
  std::string dir_;
};

ReplaySet TestcartPlayback::s_recorded;

TEST_F(TestcartPlayback, RecordingPlaysBackToItsEndMarker) {
  const ReplaySet& set = s_recorded;
  // What the recording holds: the probe's riziderazus restored, the state
  // file loaded, an SRAM flush, pressed frames, the end marker.
  const std::string text = join_lines(set.lines);
  EXPECT_GE(count_of(text, "\nR "), 5u) << text;
  EXPECT_EQ(count_of(text, "\nL\n"), 1u);
  EXPECT_GE(count_of(text, "\nP\n"), 1u);
  const std::string& last = set.lines.back();
  ASSERT_EQ(last.rfind("E ", 0), 0u) << last;
  const std::string executions = last.substr(2);
  EXPECT_GT(std::stoul(executions), 200u) << "the probe's re-simulated frames are recorded too";

  const ChildResult r = play(set, "play");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count_of(r.output, "[feedback-replay] all " + executions + " recorded executions matched\n"), 1u)
      << r.output;
  // The check runs unpaced and silent.
  EXPECT_NE(r.output.find("[VIDEO] renderer name="), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("vsync=1"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[audio] DRC bridge"), std::string::npos) << "no audio device: " << r.output;
  EXPECT_EQ(count_of(r.output, "[session] diagnostic replay completed\n"), 1u) << r.output;
  EXPECT_EQ(count_of(r.output, "[feedback-replay]"), 1u) << r.output;

  // Without the tool, in a folder that holds an SRAM file: the file stays.
  const std::string folder = dir_ + "/direct";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  set.write(folder + "/logs");
  write_file(folder + "/settings.ini", set.config);
  const std::string sram(1024, '\x5a');
  write_file(folder + "/game.srm", sram);
  const ChildResult d =
      run_child(VASK_TESTCART, {"--replay-diagnostic", k_shown, VASK_E2E_IMAGE},
                {{"GENESIS_USER_DIR", folder}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(d.exit_code, 0) << d.output;
  EXPECT_NE(d.output.find("recorded executions matched"), std::string::npos) << d.output;
  expect_untouched(set, folder, sram, "direct");
}

// Each damaged copy of the set: the lines it prints (each once) and the
// exit code; 1 refused at opening, 2 in the frames or by the SRAM loader
// (the startup SRAM attachment).
TEST_F(TestcartPlayback, DamagedCopiesAreRefusedWithTheirLine) {
  struct Case {
    const char* what;
    // Damages set; the lines the playback must print.
    std::function<std::vector<std::string>(ReplaySet& set)> damage;
    int exit_code;
  };
  const std::string damaged = "missing, damaged, wrong-ROM or different-build report";
  const std::string history = "invalid riziderazu history";
  const std::string unavailable = "invalid or unavailable replay riziderazu";
  const std::string policy = "invalid frame inputs or display policy";
  const std::string sram_line = "[feedback-replay] invalid startup SRAM attachment\n";
  const std::string mods_line = "[feedback-replay] cannot restore recorded mods\n";
  // A word of the I line of execution 5 replaced: 2-7 the pad words, 10
  // human_mask, 11 the output width, 14 the aspect.
  auto i_field = [&](size_t field, const char* value) {
    return [=](ReplaySet& s) {
      const size_t i = s.find_prefix("I 5 ");
      std::vector<std::string> w = words(s.lines[i]);
      w[field] = value;
      s.lines[i] = with_words(w);
      return std::vector<std::string>{at_line(i, field >= 2 && field <= 7 ? "invalid controller bits" : policy)};
    };
  };
  unsigned zeroed = 0;  // the execution whose pads the second case zeroes
  const Case cases[] = {
      {"a work-RAM hash edited",
       [](ReplaySet& s) {
         const size_t i = s.find_prefix("H 100 ");
         std::vector<std::string> w = words(s.lines[i]);
         const std::string recorded = w[3];
         w[3] = recorded == "00000000" ? "00000001" : "00000000";
         s.lines[i] = with_words(w);
         return std::vector<std::string>{
             "[feedback-replay] FIRST DIVERGENCE execution=99 work RAM actual=" + recorded + " expected=" + w[3] + "\n",
             at_line(i, "riziderazu mismatch")};
       },
       2},
      {"a pressed frame's pads zeroed",
       [&](ReplaySet& s) {
         // The first frame with B (0x010) held on pad 1.
         const size_t i = s.find([](const std::string& l) {
           return l[0] == 'I' && (std::stoul(words(l)[2], nullptr, 16) & 0x10) != 0;
         });
         std::vector<std::string> w = words(s.lines[i]);
         zeroed = unsigned(std::stoul(w[1]));
         for (size_t p = 2; p <= 7; ++p) w[p] = "0";
         s.lines[i] = with_words(w);
         // The divergence is at this frame or later: only its start is fixed.
         return std::vector<std::string>{"[feedback-replay] FIRST DIVERGENCE execution="};
       },
       2},
      {"no end marker",
       [](ReplaySet& s) {
         s.lines.pop_back();
         return std::vector<std::string>{"[feedback-replay] " + std::string(k_shown) +
                                         ": incomplete report: no normal end marker (possible hang/crash)\n"};
       },
       2},
      {"a blank line after the end marker",
       [&](ReplaySet& s) {
         s.lines.push_back("");
         return std::vector<std::string>{at_line(s.lines.size() - 2, unavailable)};
       },
       2},
      {"the last H line gone",
       [](ReplaySet& s) {
         size_t i = s.lines.size();
         while (i > 0 && s.lines[i - 1][0] != 'H') --i;
         s.lines.erase(s.lines.begin() + long(i - 1));
         return std::vector<std::string>{at_line(i - 1, "incomplete result after input (possible hang/crash)")};
       },
       2},
      {"K 2 renumbered 3",
       [&](ReplaySet& s) {
         const size_t i = s.find([](const std::string& l) { return l == "K 2"; });
         s.lines[i] = "K 3";
         return std::vector<std::string>{at_line(i, history)};
       },
       1},
      {"an R line past the last K",
       [&](ReplaySet& s) {
         unsigned last = 0;
         for (const std::string& l : s.lines)
           if (l[0] == 'K') last = unsigned(std::stoul(l.substr(2)));
         const size_t i = s.find_prefix("R ");
         s.lines[i] = "R " + std::to_string(last + 1);
         return std::vector<std::string>{at_line(i, history)};
       },
       1},
      {"pad word 0x1000", i_field(2, "1000"), 2},
      {"human_mask 64", i_field(10, "40"), 2},
      {"aspect 4", i_field(14, "4"), 2},
      {"width 65536", i_field(11, "65536"), 2},
      {"another build's fingerprint",
       [&](ReplaySet& s) {
         std::vector<std::string> w = words(s.lines[1]);
         const std::string other = w[1] == "00000000" ? "00000001" : "00000000";
         const std::string line = "[feedback-replay] recorded by another build (" + other + " " +
                                  s.lines[1].substr(15) + "; this build " + w[1] + " " + s.lines[1].substr(15) +
                                  ")\n";
         w[1] = other;
         s.lines[1] = with_words(w);
         return std::vector<std::string>{line};
       },
       1},
      {"another ROM's CRC-32",
       [&](ReplaySet& s) {
         const std::vector<std::string> w = words(s.lines[2]);
         s.lines[2] = "ROM 12345678 " + w[2];
         return std::vector<std::string>{"[feedback-replay] recorded with another ROM (CRC-32 12345678, " + w[2] +
                                         " bytes; this ROM CRC-32 " + w[1] + ", " + w[2] + " bytes)\n"};
       },
       1},
      {"another ROM's size",
       [&](ReplaySet& s) {
         const std::vector<std::string> w = words(s.lines[2]);
         s.lines[2] = "ROM " + w[1] + " 4096";
         return std::vector<std::string>{"[feedback-replay] recorded with another ROM (CRC-32 " + w[1] +
                                         ", 4096 bytes; this ROM CRC-32 " + w[1] + ", " + w[2] + " bytes)\n"};
       },
       1},
      {"a version-2 header",
       [&](ReplaySet& s) {
         s.lines[0] = "GENESISREPLAY 2";
         return std::vector<std::string>{at_line(0, damaged)};
       },
       1},
      {"an event playback cannot carry out",
       [&](ReplaySet& s) {
         const size_t i = s.find_prefix("I 50 ");
         s.lines.insert(s.lines.begin() + long(i), "X RESTART 201");
         return std::vector<std::string>{at_line(i, "recorded event cannot be played back")};
       },
       1},
      {"an even X RESTART address where no code starts",
       [&](ReplaySet& s) {
         const size_t i = s.find_prefix("I 50 ");
         s.lines.insert(s.lines.begin() + long(i), "X RESTART FF0100");
         return std::vector<std::string>{at_line(i, "recorded event cannot be played back")};
       },
       1},
      {"a flipped byte of the startup SRAM",
       [&](ReplaySet& s) {
         s.sav[10] = char(s.sav[10] ^ 1);
         return std::vector<std::string>{at_line(4, "invalid startup SRAM attachment"), sram_line};
       },
       2},
      {"no .sav",
       [&](ReplaySet& s) {
         s.has_sav = false;
         return std::vector<std::string>{"[feedback-replay] " + std::string(k_shown) + ".sav: " + damaged + "\n",
                                         sram_line};
       },
       2},
      {"a flipped byte of the loaded state file",
       [&](ReplaySet& s) {
         s.sav[s.sav.size() - 100] = char(s.sav[s.sav.size() - 100] ^ 0x80);
         const size_t l = s.find([](const std::string& x) { return x == "L"; });
         return std::vector<std::string>{at_line(l, "recorded event cannot be played back")};
       },
       1},
      {"the loaded state file cut from .sav",
       [&](ReplaySet& s) {
         s.sav.resize(s.sav.size() - 1);
         const size_t l = s.find([](const std::string& x) { return x == "L"; });
         return std::vector<std::string>{at_line(l, "recorded event cannot be played back")};
       },
       1},
      {"no .mods.txt",
       [&](ReplaySet& s) {
         s.has_mods = false;
         return std::vector<std::string>{mods_line};
       },
       1},
      {"a six-field .mods.txt line",
       [&](ReplaySet& s) {
         s.mods = "F\tplaytest-diagnostics\treplay\t1\tx\ty\n";
         return std::vector<std::string>{
             "[feedback-replay] " + std::string(k_shown) + ".mods.txt:1: cannot restore recorded mods\n", mods_line};
       },
       1},
      {"a 2,100-character .mods.txt line",
       [&](ReplaySet& s) {
         s.mods += std::string(2100, 'F') + "\n";
         return std::vector<std::string>{
             "[feedback-replay] " + std::string(k_shown) + ".mods.txt:2: cannot restore recorded mods\n", mods_line};
       },
       1},
      {"a 2,100-character replay line",
       [&](ReplaySet& s) {
         const size_t i = s.find_prefix("I 3 ");
         s.lines[i] += std::string(2100 - s.lines[i].size(), ' ');
         return std::vector<std::string>{at_line(i, history)};
       },
       1},
  };
  int k = 0;
  for (const Case& c : cases) {
    ReplaySet set = s_recorded;
    const std::vector<std::string> expected = c.damage(set);
    const ChildResult r = play(set, "case" + std::to_string(k++));
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.output;
    for (const std::string& e : expected) EXPECT_EQ(count_of(r.output, e), 1u) << c.what << ": " << e << r.output;
    EXPECT_EQ(r.output.find("recorded executions matched"), std::string::npos) << c.what;
    EXPECT_EQ(r.output.find("[session] diagnostic replay completed"), std::string::npos) << c.what;
    if (k == 2) {
      unsigned first = 0;
      const size_t at = r.output.find("FIRST DIVERGENCE execution=");
      ASSERT_NE(at, std::string::npos) << r.output;
      ASSERT_EQ(sscanf(r.output.c_str() + at, "FIRST DIVERGENCE execution=%u", &first), 1);
      EXPECT_GE(first, zeroed) << "a divergence from the zeroed frame on";
      EXPECT_GT(zeroed, 0u);
    }
  }
}

// A script that writes work RAM and restarts the game: both are X lines at
// their frame and play back to the end marker; without either line the
// playback diverges at the frame that follows it.
TEST_F(TestcartPlayback, ScriptChangesOutsideThePadPlayBack) {
  const std::string image = slurp(VASK_E2E_IMAGE);
  ASSERT_GE(image.size(), 8u);
  const unsigned entry = unsigned(uint8_t(image[5])) << 16 | unsigned(uint8_t(image[6])) << 8 | uint8_t(image[7]);
  const std::string folder = dir_ + "/recording";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  char script[160];
  snprintf(script, sizeof script, "HOLD RIGHT\nWAIT 30\nWRITE_RAM16 FF0030 1234\nWAIT 10\nRESTART_GAME %X\nWAIT 20\nEXIT 0\n",
           entry);
  write_file(folder + "/script.txt", script);
  const ChildResult rec =
      run_child(VASK_TESTCART, {"--max-frames", "200", "--input-script", "script.txt", VASK_E2E_IMAGE},
                {{"GENESIS_USER_DIR", folder}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"},
                 {"GENESIS_REPLAY_RECORD", "1"}});
  ASSERT_EQ(rec.exit_code, 0) << rec.output;
  const std::string base = folder + "/logs/" + k_name;
  ReplaySet set;
  set.lines = lines_of(slurp(base));
  set.sav = slurp(base + ".sav");
  set.config = slurp(base + ".config.ini");
  set.mods = slurp(base + ".mods.txt");
  char restart[32];
  snprintf(restart, sizeof restart, "X RESTART %06x", entry);
  const size_t write = set.find([](const std::string& l) { return l == "X WRITE16 ff0030 1234"; });
  const size_t restarted = set.find([&](const std::string& l) { return l == restart; });
  // Host frame F's tick follows execution F - 1: the write at tick 31, the
  // restart at tick 41, EXIT at tick 61.
  ASSERT_EQ(set.lines[write + 1].rfind("I 31 ", 0), 0u) << set.lines[write + 1];
  ASSERT_EQ(set.lines[restarted + 1].rfind("I 41 ", 0), 0u) << set.lines[restarted + 1];
  ASSERT_EQ(set.lines.back(), "E 61");

  const ChildResult r = play(set, "play");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(count_of(r.output, "[feedback-replay] all 61 recorded executions matched\n"), 1u) << r.output;
  EXPECT_EQ(count_of(r.output, "[fiber] restarted game fiber at "), 1u) << r.output;

  const struct {
    size_t line;
    const char* execution;
  } removed[] = {{write, "31"}, {restarted, "41"}};
  int k = 0;
  for (const auto& x : removed) {
    ReplaySet without = set;
    without.lines.erase(without.lines.begin() + long(x.line));
    const ChildResult d = play(without, "without" + std::to_string(k++));
    EXPECT_EQ(d.exit_code, 2) << d.output;
    EXPECT_EQ(count_of(d.output, std::string("[feedback-replay] FIRST DIVERGENCE execution=") + x.execution + " "), 1u)
        << d.output;
  }
}

// A replay path outside the user folder, or an absolute one (even inside it),
// is refused with its own reason before anything is read.
TEST_F(TestcartPlayback, ReplayPathOutsideTheUserFolder) {
  const std::string folder = dir_ + "/user";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  s_recorded.write(folder + "/logs");
  write_file(folder + "/settings.ini", s_recorded.config);
  const std::string paths[] = {folder + "/logs/" + k_name, "../user/logs/" + std::string(k_name),
                               "logs/../logs/" + std::string(k_name)};
  for (const std::string& path : paths) {
    const ChildResult r =
        run_child(VASK_TESTCART, {"--replay-diagnostic", path, VASK_E2E_IMAGE},
                  {{"GENESIS_USER_DIR", folder}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(r.exit_code, 1) << path << r.output;
    const char* reason = path[0] == '/' ? "report path is absolute; name it relative to the user folder"
                                        : "report outside the user folder";
    EXPECT_EQ(count_of(r.output, "[feedback-replay] " + path + ": " + reason + "\n"), 1u) << r.output;
    EXPECT_EQ(r.output.find("[SRAM]"), std::string::npos) << "refused before the SRAM load: " << r.output;
    expect_untouched(s_recorded, folder, "", path);
  }
}

}  // namespace
