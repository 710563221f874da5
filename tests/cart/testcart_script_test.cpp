// Input scripts driving TestcartAOT as a child process: each case in a fresh
// user folder (where the crash log goes) that is also the child's working
// folder, with SDL's dummy drivers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class TestcartScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string work = test_work_dir(VASK_SCRIPT_WORK_DIR);
    mkdir(work.c_str(), 0755);
    dir_ = work + "/" + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(cwd_), 0); }

  // Runs program over the cartridge for at most 600 frames with the script
  // named script_arg (and the extra environment).
  ChildResult run_script(const char* script_arg, const char* program = VASK_TESTCART,
                         std::vector<std::pair<std::string, std::string>> env = {}) {
    env.insert(env.end(), {{"GENESIS_USER_DIR", dir_},
                           {"SDL_VIDEODRIVER", "dummy"},
                           {"SDL_AUDIODRIVER", "dummy"},
                           {"DISPLAY", ""}});
    return run_child(program, {"--max-frames", "600", "--input-script", script_arg, VASK_E2E_IMAGE}, env);
  }
  // The same with the script text as "script.txt".
  ChildResult run(const std::string& script, const char* program = VASK_TESTCART) {
    std::ofstream(file("script.txt"), std::ios::binary) << script;
    return run_script("script.txt", program);
  }
  std::string file(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
  char cwd_[1024];
};

// The cartridge moves its sprite one pixel right in every frame whose input
// holds Right (start at x = 152).
TEST_F(TestcartScript, HoldRightMovesTheSprite) {
  ChildResult r = run("HOLD RIGHT\nWAIT 10\nRELEASE\nWAIT 2\nASSERT_RAM16 FF0006 00A2\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(has(r.output, "input_script: loaded 6 directives from " + file("script.txt") + "\n")) << r.output;
  EXPECT_TRUE(has(r.output, "[input_script] EXIT 0 at frame 13\n")) << r.output;
  EXPECT_TRUE(has(r.output, "[input_script] exiting per script directive (code=0)\n")) << r.output;
  EXPECT_FALSE(has(r.output, "[session] loop ended")) << "the script's exit skips the rest of the shutdown";
}

TEST_F(TestcartScript, ExitCodeAndItsLines) {
  ChildResult r = run("WAIT 3\nEXIT 7\nHOLD A\n");
  EXPECT_EQ(r.exit_code, 7) << r.output;
  const size_t exit_line = r.output.find("[input_script] EXIT 7 at frame 4\n");
  const size_t exiting = r.output.find("[input_script] exiting per script directive (code=7)\n");
  ASSERT_NE(exit_line, std::string::npos) << r.output;
  ASSERT_NE(exiting, std::string::npos) << r.output;
  EXPECT_LT(exit_line, exiting);
}

// A failed assertion: exit code 3, the reason in the crash report on stderr
// and in the crash log, and the replay module shut down first (the
// recording ends with its end marker).
TEST_F(TestcartScript, FailedAssertionEndsWithCode3) {
  const std::string text = "input_script line 3: ASSERT_RAM16 $FF0006 expected $1234 got $0098";
  ChildResult r = run("WAIT 5\n# the sprite stays at x = 152\nASSERT_RAM16 FF0006 1234\nEXIT 0\n", VASK_TESTCART_FIXTURE);
  EXPECT_EQ(r.exit_code, 3) << r.output;
  EXPECT_TRUE(has(r.output, "CRASH REPORT  frame=6  reason: " + text + "\n")) << r.output;
  EXPECT_TRUE(has(slurp(file("last_error.log")), text)) << "the crash log of the user folder";
  const std::string replay = slurp(file("logs/TestcartAOT-feedback.replay"));
  EXPECT_TRUE(has(replay, "\nH 6 ")) << replay;
  EXPECT_EQ(replay.substr(replay.size() < 4 ? 0 : replay.size() - 4), "E 6\n") << replay;
  EXPECT_FALSE(has(r.output, "exiting per script directive")) << r.output;
}

// A flag written after a state save is gone after the load.
TEST_F(TestcartScript, StateLoadRestoresWhatTheSaveHeld) {
  ChildResult r = run(
      "WAIT 60\nSAVE_STATE state.bin\nWAIT 1\n"
      "WRITE_RAM8 FF0030 5A\nASSERT_RAM8 FF0030 5A\nLOAD_STATE state.bin\nWAIT 1\n"
      "ASSERT_RAM8 FF0030 00\nEXIT 5\n");
  EXPECT_EQ(r.exit_code, 5) << r.output;
  EXPECT_TRUE(has(r.output, "[input_script] WRITE_RAM8 at frame 62 ($FF0030=$5A)\n")) << r.output;
  EXPECT_TRUE(has(r.output, "[LOAD] loaded " + file("state.bin") + "\n")) << r.output;
}

TEST_F(TestcartScript, ScreenshotAndDumpsLandInTheUserFolder) {
  ChildResult r = run("WAIT 20\nWRITE_RAM8 FF0031 A5\nSCREENSHOT shot.png\nDUMP_RAM ram.bin\nDUMP_VRAM vram.bin\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string ram = slurp(file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u) << r.output;
  EXPECT_EQ(uint8_t(ram[0x31]), 0xA5);
  EXPECT_EQ(slurp(file("vram.bin")).size(), 65536u) << r.output;
  EXPECT_EQ(slurp(file("shot.png")).substr(0, 8), "\x89PNG\r\n\x1a\n") << r.output;
  EXPECT_TRUE(has(r.output, "[RAMDUMP] wrote " + file("ram.bin") + "\n")) << r.output;
  // The cartridge's VDP layout: plane A $C000, plane B $E000, window $A000,
  // sprites $BC00, h-scroll $B800.
  EXPECT_TRUE(has(r.output, "[VRAMDUMP] wrote " + file("vram.bin") +
                                " (planeA=$C000 planeB=$E000 window=$A000 sprites=$BC00 hscroll=$B800)\n"))
      << r.output;
}

// The RAM dump holds the work RAM the frame log hashed at the dump's frame
// (the script's requests come after the frame's log line, with no guest code
// between).
TEST_F(TestcartScript, RamDumpIsTheWorkRamOfItsFrame) {
  std::ofstream(file("script.txt"), std::ios::binary) << "WAIT 9\nDUMP_RAM ram.bin\nWAIT 3\nEXIT\n";
  ChildResult r = run_child(VASK_TESTCART,
                            {"--max-frames", "600", "--framelog", file("frames.log"), "--input-script", "script.txt",
                             VASK_E2E_IMAGE},
                            {{"GENESIS_USER_DIR", dir_}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string ram = slurp(file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u) << r.output;
  uint64_t wh = 0xcbf29ce484222325ull;
  for (char b : ram) wh = (wh ^ uint8_t(b)) * 0x100000001b3ull;
  char hash[24];
  snprintf(hash, sizeof hash, " wh=%016llX ", (unsigned long long)wh);
  const std::string log = slurp(file("frames.log"));
  const size_t at = log.find(hash);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.rfind('\n', at) + 1, 5), "F009 ") << "the frame of the dump's tick";
}

// A restart at the reset vector's address runs the cartridge's start-up
// again, which clears its frame counter: the count comes back to 5 long
// before frame 600 (without a restart it would be near 600 by then).
TEST_F(TestcartScript, RestartGameAtTheEntryRestartsTheFrameCounter) {
  const std::string image = slurp(VASK_E2E_IMAGE);
  ASSERT_GE(image.size(), 8u);
  const unsigned entry = unsigned(uint8_t(image[5])) << 16 | unsigned(uint8_t(image[6])) << 8 | uint8_t(image[7]);
  char script[256];
  snprintf(script, sizeof script, "WAIT_RAM16 FF0002 00C8\nRESTART_GAME %X\nWAIT_RAM16 FF0002 5\nEXIT 9\n", entry);
  ChildResult r = run(script);
  EXPECT_EQ(r.exit_code, 9) << r.output;
  char restarted[64];
  snprintf(restarted, sizeof restarted, "[fiber] restarted game fiber at $%06X\n", entry);
  EXPECT_TRUE(has(r.output, restarted)) << r.output;
}

// A run that ends before the script's EXIT fails with exit code 3 and the
// line of the first directive that did not run; so does a request the
// runner cannot carry out, with its own line first, before the script's
// EXIT could report 0. A script whose directives all ran passes without an
// EXIT.
TEST_F(TestcartScript, UnfinishedOrFailingScriptEndsWithCode3) {
  struct Case {
    const char* what;
    const char* script;
    const char* frames;
    int exit_code;
    std::vector<std::string> lines;  // each printed, in this order
  } cases[] = {
      {"an unmet WAIT_RAM8", "WAIT_RAM8 FF0000 FF\nEXIT 0\n", "100", 3,
       {"[DONE] 100 frames completed\n", "input_script: ended at frame 100 before line 1\n"}},
      {"a WAIT longer than the run", "# waits\nHOLD A\nWAIT 1000\n\nEXIT 0\n", "50", 3,
       {"input_script: ended at frame 50 before line 5\n"}},
      {"a LOAD_STATE of a missing file", "WAIT 5\nLOAD_STATE missing.bin\nEXIT 0\n", "100", 3,
       {"[LOAD] ", "input_script: line 2: LOAD_STATE failed at frame 6\n"}},
      {"a DUMP_RAM that cannot be written", "WAIT 2\nDUMP_RAM nowhere/ram.bin\nEXIT 0\n", "100", 3,
       {"[RAMDUMP] failed to open " + file("nowhere/ram.bin") + "\n",
        "input_script: line 2: DUMP_RAM failed at frame 3\n"}},
      {"a DUMP_VRAM that cannot be written", "DUMP_VRAM nowhere/vram.bin\nEXIT 0\n", "100", 3,
       {"[VRAMDUMP] failed to open ", "input_script: line 1: DUMP_VRAM failed at frame 1\n"}},
      {"every directive ran, no EXIT", "HOLD A\nWAIT 3\nRELEASE\n", "20", 0, {"[DONE] 20 frames completed\n"}},
  };
  for (const Case& c : cases) {
    std::ofstream(file("script.txt"), std::ios::binary) << c.script;
    ChildResult r = run_child(VASK_TESTCART, {"--max-frames", c.frames, "--input-script", "script.txt", VASK_E2E_IMAGE},
                              {{"GENESIS_USER_DIR", dir_}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.output;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = r.output.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": " << line << r.output;
      if (found != std::string::npos) at = found + line.size();
    }
    EXPECT_FALSE(has(r.output, "exiting per script directive")) << c.what;
    const bool failed_request = has(c.what, "cannot") || has(c.what, "missing");
    EXPECT_EQ(has(r.output, "input_script: ended at frame"), c.exit_code == 3 && !failed_request) << c.what;
  }
}

// A script that does not load ends the program before its window and first
// frame, with exit code 1.
TEST_F(TestcartScript, BadScriptEndsTheRunAtStartUp) {
  struct Case {
    const char* script_arg;
    std::string message;
  } cases[] = {
      {"script.txt", "input_script: parse error at line 2 of " + file("script.txt") + ": HOLD A B\n"},
      {"missing.txt", "input_script: cannot open '" + file("missing.txt") + "'\n"},
      {"../script.txt", "input_script: '../script.txt' is outside the user folder\n"},
      {"", "input_script: '" + file("script.txt") + "' is absolute; name it relative to the user folder\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(file("script.txt"), std::ios::binary) << "WAIT 1\nHOLD A B\n";
    // An empty argument stands for the absolute path of the same file.
    const std::string arg = c.script_arg[0] ? c.script_arg : file("script.txt");
    ChildResult r = run_script(arg.c_str());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(has(r.output, c.message)) << r.output;
    EXPECT_FALSE(has(r.output, "[VIDEO] window")) << r.output;
    EXPECT_FALSE(has(r.output, "[fiber]")) << r.output;
  }
}

// Addresses the running program cannot start from (the cartridge has step
// rows at $200-$5FFF and at its work-RAM routine, $FF8000-$FF80FF) and stack
// pointers the 68000 cannot push to: refused at load with their line, before
// any frame runs.
TEST_F(TestcartScript, UnrunnableAddressesAreRefusedAtLoad) {
  const char* lines[] = {
      "RESTART_GAME 201",     // odd
      "RESTART_GAME 500000",  // neither ROM nor work RAM
      "RESTART_GAME 8000",    // past the 32 KiB image
      "RESTART_GAME 100",     // the header: no instruction
      "RESTART_GAME FF0000",  // work RAM without code
      "RESTART_GAME 3B2",     // inside the MOVE.L at $3B0: not one of the cartridge's instruction starts
      "RESTART_GAME 1000000",
      "WRITE_CPU_A7 FF0001",
      "WRITE_CPU_A7 1",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ChildResult r = run(std::string("WAIT 2\n# hostile\n") + line + "\nEXIT 0\n");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(has(r.output, "input_script: parse error at line 3 of " + file("script.txt") + ": " + line + "\n"))
        << r.output;
    EXPECT_FALSE(has(r.output, "[fiber]")) << r.output;
  }
  // The same directives where the program has code are taken, and the run
  // goes on to the script's EXIT from its entry; a restart into the work-RAM
  // routine runs it, and its RTS, with no return address stacked, ends the
  // run as a step-code miss.
  const struct {
    const char* script;
    int exit_code;
    const char* line;
  } runnable[] = {
      {"WAIT 2\nWRITE_CPU_A7 FFE000\nRESTART_GAME 200\nWAIT 1\nEXIT 7\n", 7,
       "[fiber] restarted game fiber at $000200\n"},
      {"WAIT 2\nWRITE_CPU_A7 FFE000\nRESTART_GAME FF8000\nWAIT 1\nEXIT 7\n", 2,
       "[fiber] restarted game fiber at $FF8000\n"},
  };
  for (const auto& c : runnable) {
    SCOPED_TRACE(c.script);
    ChildResult r = run(c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_TRUE(has(r.output, c.line)) << r.output;
    EXPECT_FALSE(has(r.output, "parse error")) << r.output;
    EXPECT_EQ(has(r.output, "[input_script] exiting per script directive (code=7)\n"), c.exit_code == 7) << r.output;
  }
}

// A step-code miss in the middle of the run (forced from frame 40 on): the
// miss line, the crash report in the user folder, SRAM written, exit code 2;
// the replay holds the frames before it, and plays them back without a
// divergence up to the frame that never ended.
TEST_F(TestcartScript, StepCodeMissEndsWithTheCrashReportAndAPlayableReplay) {
  std::ofstream(file("script.txt"), std::ios::binary) << "WAIT 100\nEXIT 0\n";
  ChildResult r = run_script("script.txt", VASK_TESTCART, {{"VASK_E2E_MISS_FRAME", "40"}});
  EXPECT_EQ(r.exit_code, 2) << r.output;
  EXPECT_TRUE(has(r.output, "[AOT] missing/invalid operation PC=$")) << r.output;
  EXPECT_TRUE(has(r.output, "native main program miss at $")) << r.output;
  EXPECT_TRUE(has(r.output, "CRASH REPORT  frame=40  reason: native main program miss at $")) << r.output;
  const std::string log = slurp(file("last_error.log"));
  EXPECT_TRUE(has(log, "========== crash @ ")) << log;
  EXPECT_TRUE(has(log, "reason: native main program miss at $")) << log;
  // The cartridge writes its frame counter's low byte into SRAM every frame
  // (byte 1): never quiet for 30 frames, so only the fatal path wrote it.
  const std::string sram = slurp(file("game.srm"));
  ASSERT_EQ(sram.size(), 1024u);
  EXPECT_GE(uint8_t(sram[1]), 30u);

  const std::string replay = file("logs/TestcartAOT-feedback.replay");
  const std::string text = slurp(replay);
  ASSERT_EQ(text.rfind("GENESISREPLAY 1\n", 0), 0u) << text.substr(0, 200);
  EXPECT_TRUE(has(text, "\nH 40 ")) << "every frame before the miss has its hashes";
  EXPECT_FALSE(has(text, "\nH 41 "));
  EXPECT_FALSE(has(text, "\nE ")) << "no end marker: the run did not end normally";

  // Played back as a report's folder holds it (without the forced miss).
  const std::string folder = file("play");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder + "/logs").c_str(), 0755), 0);
  for (const char* suffix : {"", ".sav", ".config.ini", ".mods.txt"})
    std::ofstream(folder + "/logs/TestcartAOT-feedback.replay" + suffix, std::ios::binary) << slurp(replay + suffix);
  std::ofstream(folder + "/settings.ini", std::ios::binary) << slurp(replay + ".config.ini");
  ChildResult p = run_child(VASK_TESTCART, {"--replay-diagnostic", "logs/TestcartAOT-feedback.replay", VASK_E2E_IMAGE},
                            {{"GENESIS_USER_DIR", folder}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(p.exit_code, 2) << p.output;
  EXPECT_TRUE(has(p.output, "incomplete result after input (possible hang/crash)")) << p.output;
  EXPECT_FALSE(has(p.output, "FIRST DIVERGENCE")) << p.output;
}

}  // namespace
