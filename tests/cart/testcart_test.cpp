// TestcartAOT as a process: each case in a fresh user folder, with SDL's
// dummy drivers unless it needs a picture (then under Xvfb; skipped without
// a display).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A fresh folder per case under the build tree's work folder.
class TestcartProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mkdir(VASK_TEST_WORK_DIR, 0755);
    dir_ = std::string(VASK_TEST_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    std::string clear = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(clear.c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/empty-path").c_str(), 0755), 0);
    env_["GENESIS_USER_DIR"] = dir_;
    env_["SDL_VIDEODRIVER"] = "dummy";
    env_["SDL_AUDIODRIVER"] = "dummy";
    // No dialog program can be found.
    env_["PATH"] = dir_ + "/empty-path";
  }

  // Starts program with args in the case's environment (only the variables
  // set here), its output going to the case's files; the child's id, 0 when
  // it could not start.
  pid_t start(const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> env_text;
    for (const auto& [key, value] : env_) env_text.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
  }

  // Waits up to about 30 s for text on the child's stderr; true when it came.
  bool await_err(const char* text) {
    for (int i = 0; i < 3000; ++i) {
      if (slurp(err_path()).find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

  Outcome finish(pid_t pid) {
    Outcome r;
    if (pid == 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out_path());
    r.err = slurp(err_path());
    return r;
  }

  // Runs program to its end. With interrupt_after, sends SIGINT (which SDL
  // turns into a quit request) once that text has appeared on its stderr.
  Outcome run(const char* program, const std::vector<std::string>& args, const char* interrupt_after = nullptr) {
    const pid_t pid = start(program, args);
    if (pid && interrupt_after) {
      await_err(interrupt_after);
      kill(pid, SIGINT);
    }
    return finish(pid);
  }

  std::string out_path() const { return dir_ + "/stdout.txt"; }
  std::string err_path() const { return dir_ + "/stderr.txt"; }

  // A real window on the X display the tests run under.
  bool use_display() {
    const char* display = getenv("DISPLAY");
    if (!display || !display[0]) return false;
    env_.erase("SDL_VIDEODRIVER");
    env_["DISPLAY"] = display;
    if (const char* auth = getenv("XAUTHORITY")) env_["XAUTHORITY"] = auth;
    if (const char* home = getenv("HOME")) env_["HOME"] = home;
#ifdef VASK_SANITIZED
    // The X11, D-Bus and Mesa libraries keep allocations past exit that the
    // leak checker reports; the dummy-driver cases keep checking the runner.
    env_["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
    return true;
  }

  Outcome testcart(const std::vector<std::string>& args) { return run(VASK_TESTCART, args); }

  std::string file(const char* name) const { return dir_ + "/" + name; }
  // The cartridge image with one byte changed at offset.
  std::string changed_image(size_t offset) {
    std::string bytes = slurp(VASK_E2E_IMAGE);
    bytes[offset] = char(bytes[offset] ^ 0x5A);
    const std::string path = file("changed.bin");
    write_file(path, bytes);
    return path;
  }
  std::string sized_image(const char* name, size_t size) {
    const std::string path = file(name);
    write_file(path, std::string(size, '\0'));
    return path;
  }

  std::string dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(TestcartProcess, TenFramesEndNormallyWithTheLoopEndLine) {
  Outcome r = testcart({"--max-frames", "10", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[VIDEO] window 640x480 (4:3)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=10\n"), std::string::npos) << r.err;
  EXPECT_FALSE(exists(file("settings.ini"))) << "a plain run writes no settings";
}

TEST_F(TestcartProcess, BuildInfoAlonePrintsOneLineAndTouchesNothing) {
  Outcome r = testcart({"--build-info"});
  EXPECT_EQ(r.code, 0);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  EXPECT_NE(r.out.find("compiled "), std::string::npos) << r.out;
  EXPECT_FALSE(exists(file("settings.ini")));
}

TEST_F(TestcartProcess, RelativeUserFolderIsRefused) {
  env_["GENESIS_USER_DIR"] = "relative/folder";
  Outcome r = testcart({"--max-frames", "1", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "GENESIS_USER_DIR must be an absolute directory path\n");
}

TEST_F(TestcartProcess, RomSizeBounds) {
  // 8 MiB passes the size check and meets the identity check; one byte more,
  // or none, is out of range.
  struct Case {
    size_t size;
    const char* message;
  } cases[] = {
      {8388608, "ROM identity mismatch for Synthetic Test Cart: size=8388608, expected=32768. Refusing to execute "
                "address-specific ferroxiled code.\n"},
      {8388609, "ROM size out of range: 8388609 bytes\n"},
      {0, "ROM size out of range: 0 bytes\n"},
  };
  for (const Case& c : cases) {
    Outcome r = testcart({"--max-frames", "1", sized_image("sized.bin", c.size)});
    EXPECT_EQ(r.code, 1) << c.size;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.size << ": " << r.err;
  }
}

TEST_F(TestcartProcess, MissingRomNamesTheOpenError) {
  Outcome r = testcart({"--max-frames", "1", file("absent.bin")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "fopen: No such file or directory\n");
}

TEST_F(TestcartProcess, ChangedByteIsRefusedWithBothCrcs) {
  Outcome r = testcart({"--max-frames", "1", changed_image(0x7000)});
  EXPECT_EQ(r.code, 1);
  const std::string lead = "ROM identity mismatch for Synthetic Test Cart: CRC32=";
  ASSERT_EQ(r.err.find(lead), 0u) << r.err;
  // Eight upper-case hex digits each.
  const std::string got = r.err.substr(lead.size(), 8);
  const size_t expected_at = r.err.find(", expected=");
  ASSERT_NE(expected_at, std::string::npos);
  const std::string expected = r.err.substr(expected_at + 11, 8);
  for (const std::string& hex : {got, expected})
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  EXPECT_NE(got, expected);
  EXPECT_NE(r.err.find(". Refusing to execute address-specific ferroxiled code.\n"), std::string::npos);
}

TEST_F(TestcartProcess, AliasImageIsVerifiedAndRuns) {
  Outcome r = testcart({"--max-frames", "3", VASK_TESTCART_ALIAS_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("ROM verified: Synthetic Test Cart (variant byte) (CRC32="), 0u) << r.err;
  EXPECT_NE(r.err.find("loop ended: running=0 frame=3"), std::string::npos);
}

TEST_F(TestcartProcess, NoRomNoLauncherNoDialogPrintsUsage) {
  env_["GENESIS_NO_LAUNCHER"] = "0";  // present at all suppresses the launcher
  Outcome r = testcart({});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, std::string("Usage: ") + VASK_TESTCART + " <rom.bin>  (or install zenity/kdialog for a file picker)\n");
}

TEST_F(TestcartProcess, OptionErrorExitsTwoBeforeAnyWindow) {
  Outcome r = testcart({"--window-size", "319x224", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "Window size outside 320x224..8192x8192\n");
}

TEST_F(TestcartProcess, WindowSizeOptionOpensWindowedAtThatSize) {
  write_file(file("settings.ini"), "[video]\nfullscreen=1\n");
  Outcome r = testcart({"--window-size", "640x480", "--max-frames", "1", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[VIDEO] window 640x480 (4:3)\n"), std::string::npos) << r.err;
}

TEST_F(TestcartProcess, MenuHooksProgramRuns) {
  Outcome r = run(VASK_TESTCART_MENU, {"--max-frames", "5", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
}

// ---- The scripted launcher (testcart_fixture) ----------------------------

TEST_F(TestcartProcess, LauncherRunsWhenTheRememberedRomIsGone) {
  write_file(file("settings.ini"), "[launcher]\nskip_launcher=1\n");
  write_file(file("rom-TestcartAOT.cfg"), file("vanished.bin") + "\n");
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {});
  EXPECT_EQ(r.code, 0) << "launcher result 1 ends the program normally";
  EXPECT_NE(r.err.find("[fake-launcher] title=Synthetic Test Cart default=" + file("vanished.bin") +
                       " out_size=600 settings=" + file("settings.ini") + " rom_cfg=" + file("rom-TestcartAOT.cfg") +
                       " in_game=0 skip=1\n"),
            std::string::npos)
      << r.err;
}

TEST_F(TestcartProcess, RememberedRomThatOpensSkipsTheLauncher) {
  write_file(file("settings.ini"), "[launcher]\nskip_launcher=1\n");
  const std::string rom = sized_image("remembered.bin", 8388609);
  write_file(file("rom-TestcartAOT.cfg"), rom + "\n");
  Outcome r = run(VASK_TESTCART_FIXTURE, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.find("[fake-launcher]"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ROM size out of range: 8388609 bytes\n"), std::string::npos) << r.err;
}

TEST_F(TestcartProcess, ChosenPathBecomesTheRomAndIsRemembered) {
  const std::string rom = sized_image("chosen.bin", 8388609);
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "0";
  env_["VASK_FAKE_LAUNCHER_ROM"] = rom;
  Outcome r = run(VASK_TESTCART_FIXTURE, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("[fake-launcher] title=Synthetic Test Cart default= "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ROM size out of range: 8388609 bytes\n"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(file("rom-TestcartAOT.cfg")), rom + "\n");
}

TEST_F(TestcartProcess, FailedLauncherFallsBackToTheDialog) {
  Outcome r = run(VASK_TESTCART_FIXTURE, {});  // the fake answers 2 by default
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("[fake-launcher]"), std::string::npos);
  EXPECT_NE(r.err.find("Usage: "), std::string::npos) << r.err;
}

// ---- Cartridge SRAM (the fixture's SRAM hooks) -------------------------------

// The value after "byte1=" on the line that starts with lead, or -1.
int byte1_after(const std::string& err, const std::string& lead) {
  const size_t at = err.find(lead);
  if (at == std::string::npos) return -1;
  const size_t value = err.find("byte1=", at);
  return value == std::string::npos ? -1 : atoi(err.c_str() + value + 6);
}

// The cartridge writes its frame counter into SRAM every frame, so the run's
// one write is the one at its end; the next start reads it back.
TEST_F(TestcartProcess, SramIsWrittenAtTheEndAndReadAtTheNextStart) {
  const std::string srm = file("game.srm");
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[SRAM] no save file yet (" + srm + ") - starting fresh\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[testcart] sram_loaded " + srm + " size=1024 flag=0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[SRAM] flushed 1024 bytes to " + srm + "\n"), std::string::npos) << r.err;
  const int written = byte1_after(r.err, "[testcart] sram_flushed " + srm + " size=1024 ");
  ASSERT_GT(written, 0) << r.err;
  const std::string bytes = slurp(srm);
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(uint8_t(bytes[1]), written);

  r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "1", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[SRAM] loaded 1024/1024 bytes from " + srm + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(byte1_after(r.err, "[testcart] sram_loaded " + srm + " size=1024 flag=1 "), written) << r.err;
}

TEST_F(TestcartProcess, BenchmarkWritesNoSram) {
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--benchmark", "40", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(exists(file("game.srm")));
  EXPECT_EQ(r.err.find("[SRAM] flushed"), std::string::npos) << r.err;
}

TEST_F(TestcartProcess, GameSramName) {
  struct Case {
    const char* name;
    int code;
    const char* file;  // written at the end, or null
  } cases[] = {
      {"..", 1, nullptr},          {".", 1, nullptr},       {"a/b", 1, nullptr},
      {"a\\b", 1, nullptr},        {"c:d", 1, nullptr},     {"custom.sav", 0, "custom.sav"},
      {"", 0, "game.srm"},  // an empty answer keeps the ROM's name
  };
  for (const Case& c : cases) {
    env_["VASK_TESTCART_SRAM_NAME"] = c.name;
    Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "2", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    const bool refused = r.err.find("[SRAM] invalid game-selected save filename\n") != std::string::npos;
    EXPECT_EQ(refused, c.code == 1) << c.name << ": " << r.err;
    if (c.file) {
      EXPECT_TRUE(exists(file(c.file))) << c.name;
      std::remove(file(c.file).c_str());
    }
  }
  env_["VASK_TESTCART_SRAM_NAME"] = std::string(256, 'n');
  EXPECT_EQ(run(VASK_TESTCART_FIXTURE, {"--max-frames", "1", VASK_E2E_IMAGE}).code, 1) << "256 characters";
}

// ---- Shutdown order -------------------------------------------------------

// The journal line the fixture prints at exit, as names.
std::vector<std::string> journal(const std::string& err) {
  const size_t at = err.rfind("[journal]");
  std::vector<std::string> names;
  if (at == std::string::npos) return names;
  std::istringstream line(err.substr(at + 9, err.find('\n', at) - at - 9));
  for (std::string name; line >> name;) names.push_back(name);
  return names;
}

// A run with the command server that ends by its frame limit.
const std::vector<std::string> kServedRunJournal = {
    "genesis_load_hold_cancel",  // start-up: the window's hold state
    // the wait timer (after the state writer), save slots (after the server)
    "genesis_host_wait_shutdown", "genesis_local_states_shutdown",
    // after the execution core (and the audio device and HD renderer): hold
    // state, the six controller slots (the descriptor's removed hook), replay
    "genesis_load_hold_cancel", "genesis_load_hold_destroy_texture",
    "controller_removed", "controller_removed", "controller_removed", "controller_removed", "controller_removed",
    "controller_removed", "genesis_replay_shutdown"};

TEST_F(TestcartProcess, ShutdownReachesTheStandInsInOrder) {
  write_file(file("debug.ini"), "");  // the command server takes part
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "2", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(journal(r.err), kServedRunJournal) << r.err;
  // Port 4390 without one given (another run may hold it just now).
  EXPECT_TRUE(r.err.find("[cmd] Listening on 127.0.0.1:4390\n") != std::string::npos ||
              r.err.find("[cmd] Failed to bind port 4390\n") != std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("[cmd] Shutdown\n"), std::string::npos) << r.err;
}

// The close path closes the audio device at once (its buffer trace prints at
// the close) and the final teardown's second close does nothing.
TEST_F(TestcartProcess, CloseRequestClosesAudioOnceAndPrintsNoLoopLine) {
  env_["GENESIS_AUDIO_BUFFER_TRACE"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {VASK_E2E_IMAGE}, "[fiber] game stack");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[session] loop ended"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[audio device] driver=dummy"), std::string::npos) << r.err;
  const size_t closed = r.err.find("[audio callback ownership] callbacks=");
  ASSERT_NE(closed, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[audio callback ownership]", closed + 1), std::string::npos) << r.err;
  const std::vector<std::string> names = journal(r.err);
  const std::vector<std::string> expected = {"genesis_load_hold_cancel", "genesis_host_wait_shutdown"};
  ASSERT_GE(names.size(), expected.size()) << r.err;
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), expected) << r.err;
}

TEST_F(TestcartProcess, WithoutDebugIniTheServerStaysOff) {
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "1", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[cmd]"), std::string::npos) << r.err;
}

// ---- Frame input ------------------------------------------------------------

// The sprite's X position the fixture prints at exit; -1 without the line.
int sprite_x(const std::string& err) {
  const size_t at = err.rfind("[sprite] x=");
  return at == std::string::npos ? -1 : atoi(err.c_str() + at + 11);
}

TEST_F(TestcartProcess, ScriptRightMovesTheSpriteFromItsFrame) {
  Outcome still = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
  EXPECT_EQ(still.code, 0) << still.err;
  EXPECT_EQ(sprite_x(still.err), 152) << still.err;
  // Right from frame 11 of 40: at most one pixel a frame.
  Outcome moved = run(VASK_TESTCART_FIXTURE, {"--script-right", "11", "--max-frames", "40", VASK_E2E_IMAGE});
  EXPECT_EQ(moved.code, 0) << moved.err;
  EXPECT_GT(sprite_x(moved.err), 152) << moved.err;
  EXPECT_LE(sprite_x(moved.err), 152 + 29) << moved.err;
}

// ---- In a window (Xvfb) ---------------------------------------------------

TEST_F(TestcartProcess, RunsInAWindowUnderX) {
  if (!use_display()) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  write_file(file("debug.ini"), "");
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "30", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[VIDEO] window 640x480 (4:3)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=30\n"), std::string::npos) << r.err;
  EXPECT_EQ(journal(r.err), kServedRunJournal) << r.err;
  EXPECT_EQ(r.err.find("renderer name=software"), std::string::npos) << "Mesa's OpenGL serves the X display";
}

// The Right arrow typed on the X display reaches the cartridge's pad: its
// sprite moves right.
TEST_F(TestcartProcess, RightKeyUnderXMovesTheSprite) {
  if (!use_display()) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  if (system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool (scripts/setup installs it)";
  const pid_t pid = start(VASK_TESTCART_FIXTURE, {VASK_E2E_IMAGE});
  ASSERT_NE(pid, 0);
  // The game fiber's line: the window is open and the frame loop follows.
  const bool running = await_err("[fiber] game stack");
  int typed = -1;
  if (running)
    typed = system(
        "xdotool search --sync --name '^Synthetic Test Cart$' windowfocus --sync keydown Right sleep 1 keyup Right");
  kill(pid, SIGINT);
  Outcome r = finish(pid);
  ASSERT_TRUE(running) << r.err;
  EXPECT_EQ(typed, 0);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GT(sprite_x(r.err), 152) << r.err;
}

}  // namespace
