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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "platform/files.h"
#include "runtime/host/overlay_draw.h"
#include "runtime/machine/color_lut.h"
#include "tests/cart/testcart_wide.h"
#include "tests/support/child_process.h"
#include "tests/support/cmd_client.h"
#include "tests/support/small_fs.h"
#include "tests/support/stop_requests.h"
#include "tests/support/text_file.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_window.h"
#include "tests/support/test_work_dir.h"
#include "tests/support/killed_writers.h"

extern char** environ;

namespace {

// How often what occurs in text.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// A fresh folder per case under the build tree's work folder.
class TestcartProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mkdir(test_work_dir(VASK_TEST_WORK_DIR).c_str(), 0755);
    dir_ = test_work_dir(VASK_TEST_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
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

  // A started program: its pid and where its output goes.
  struct Running {
    pid_t pid = -1;
    std::string out_path, err_path;
  };

  // Starts program with args in the case's environment (only the variables
  // set here).
  Running start(const char* program, const std::vector<std::string>& args) {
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

    Running p;
    p.out_path = dir_ + "/stdout.txt";
    p.err_path = dir_ + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&p.pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
  }

  // Waits (at most 30 s) until text has appeared on the program's stderr.
  bool wait_for(const Running& p, const char* text) {
    for (int i = 0; i < 3000; ++i) {
      if (slurp(p.err_path).find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

  // With interrupt, sends SIGINT (which SDL turns into a quit request) first.
  Outcome finish(const Running& p, bool interrupt) {
    Outcome r;
    if (p.pid < 0) return r;
    if (interrupt) kill(p.pid, SIGINT);
    int status = 0;
    waitpid(p.pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(p.out_path);
    r.err = slurp(p.err_path);
    return r;
  }

  // Waits at most seconds for the end, then kills the program: code -2 says
  // it was still running (blocked) then.
  Outcome finish_within(const Running& p, int seconds) {
    Outcome r;
    if (p.pid < 0) return r;
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < seconds * 100 && (done = waitpid(p.pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
    if (done == 0) {
      kill(p.pid, SIGKILL);
      waitpid(p.pid, &status, 0);
      r.code = -2;
    } else {
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.out = slurp(p.out_path);
    r.err = slurp(p.err_path);
    return r;
  }

  // Runs program to its end; with interrupt_after, interrupts it once that
  // text has appeared on its stderr.
  Outcome run(const char* program, const std::vector<std::string>& args, const char* interrupt_after = nullptr) {
    const Running p = start(program, args);
    if (interrupt_after) wait_for(p, interrupt_after);
    return finish(p, interrupt_after != nullptr);
  }

  // A real window on the X display the tests run under; false without one.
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

  std::string file(const std::string& name) const { return dir_ + "/" + name; }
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

// A missing file is named with the reason; a FIFO (nothing writes to it)
// is refused at once instead of blocking the start.
TEST_F(TestcartProcess, RomPathThatIsNoFileIsRefused) {
  ASSERT_EQ(mkdir(file("roms").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(file("pipe.bin").c_str(), 0644), 0);
  const struct {
    std::string path, err;
  } cases[] = {
      {file("absent.bin"), "fopen '" + file("absent.bin") + "': No such file or directory\n"},
      {file("pipe.bin"), "'" + file("pipe.bin") + "' is not a regular file, not a ROM image\n"},
      {file("roms"), "'" + file("roms") + "' is a folder, not a ROM image\n"},
      {file("roms") + "/", "'" + file("roms") + "/' is a folder, not a ROM image\n"},
  };
  for (const auto& c : cases) {
    Outcome r = testcart({"--max-frames", "1", c.path});
    EXPECT_EQ(r.code, 1) << c.path;
    EXPECT_EQ(r.err, c.err);
  }
}

// A FIFO (nothing ever writes to it) in place of a file the program reads
// from the user folder: the start goes on, or ends, at once with the file
// named and why, and the FIFO is left as it is.
TEST_F(TestcartProcess, UserFolderFilesThatAreNoFilesNeverStallTheStart) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    int code;
    std::string err;
  } cases[] = {
      {"settings.ini", {}, 0, "[config] " + file("settings.ini") + ": not a regular file; the settings are the defaults\n"},
      {"debug.ini", {}, 0, "[debug] " + file("debug.ini") + ": not a regular file; ignored (no command server from it)\n"},
      {"game.srm", {}, 4, "[SRAM] " + file("game.srm") + ": not a regular file; SRAM is not kept\n"},
      {"script.txt", {"--input-script", "script.txt"}, 1,
       "input_script: '" + file("script.txt") + "' is not a regular file\n"},
      {"run.replay", {"--replay-diagnostic", "run.replay"}, 1,
       "[feedback-replay] " + file("run.replay") + ": not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(file(c.name).c_str());  // the save an earlier case made
    ASSERT_EQ(mkfifo(file(c.name).c_str(), 0644), 0);
    std::vector<std::string> args = {"--max-frames", "30"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(VASK_E2E_IMAGE);
    const Outcome r = finish_within(start(VASK_TESTCART, args), 20);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(occurrences(r.err, c.err), 1u) << r.err;
    struct stat st {};
    EXPECT_EQ(lstat(file(c.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    unlink(file(c.name).c_str());
  }
}

// A FIFO in the crash log's place (nothing reads it): a start refused for a
// folder given as the ROM ends at once, says why on standard error, and
// leaves the FIFO as it was.
TEST_F(TestcartProcess, ARefusedStartBesideAFifoLogEndsAtOnce) {
  ASSERT_EQ(mkdir(file("roms").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(file("last_error.log").c_str(), 0644), 0);
  const Outcome r = finish_within(start(VASK_TESTCART, {"--max-frames", "1", file("roms")}), 20);
  EXPECT_EQ(r.code, 1) << "ended, not held: " << r.err;
  EXPECT_EQ(r.err, "'" + file("roms") + "' is a folder, not a ROM image\n");
  struct stat st {};
  ASSERT_EQ(lstat(file("last_error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The refusal of a replay path names its real cause: an absolute path is
// refused as absolute also when it points into the user folder.
TEST_F(TestcartProcess, AnAbsoluteReplayPathIsRefusedAsAbsolute) {
  write_file(file("run.replay"), "GENESISREPLAY 1\n");
  const Outcome r = testcart({"--replay-diagnostic", file("run.replay"), VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("[feedback-replay] " + file("run.replay") +
                       ": report path is absolute; name it relative to the user folder\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("outside the user folder"), std::string::npos) << r.err;
}

// A refused replay is named whole in its line, however long its path: 1,279
// bytes fit the module's path buffer, longer ones did not.
TEST_F(TestcartProcess, ARefusedReplayIsNamedWholeAtAnyLength) {
  // "logs/" and parts of 99 characters and a "/" down to the length.
  const auto nested = [](size_t length) {
    std::string path = "logs";
    while (path.size() + 100 < length) path += "/" + std::string(99, 'd');
    return path + "/" + std::string(length - path.size() - 1, 'r');
  };
  const struct {
    std::string path, reason;
  } cases[] = {
      {nested(1279), "missing, damaged, wrong-ROM or different-build report"},
      {nested(1300), "missing, damaged, wrong-ROM or different-build report"},
      {nested(5000), "missing, damaged, wrong-ROM or different-build report"},
      {"/" + nested(2000), "report path is absolute; name it relative to the user folder"},
      {nested(2000) + "/../../../..", "report outside the user folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    const Outcome r = testcart({"--replay-diagnostic", c.path, VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(occurrences(r.err, "[feedback-replay] " + c.path + ": " + c.reason + "\n"), 1u) << r.err;
  }
}

// A replay without GENESIS_USER_DIR is refused before anything is written:
// the program's own folder (a copy of the program here) keeps only it.
TEST_F(TestcartProcess, ReplayWithoutUserFolderWritesNothingBesideTheProgram) {
  const std::string folder = file("program");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string program = folder + "/TestcartAOT";
  write_file(program, slurp(VASK_TESTCART));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  env_.erase("GENESIS_USER_DIR");
  Outcome r = run(program.c_str(), {"--replay-diagnostic", "logs/x.replay", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Replay requires an isolated GENESIS_USER_DIR; use tools/replay_diagnostic.py\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"TestcartAOT"});
}

// A killed run's temporaries go at the next start, with one line.
TEST_F(TestcartProcess, StartUpRemovesTheTemporariesOfEndedRuns) {
  const pid_t ended = ended_process_id();
  ASSERT_GT(ended, 0);
  const std::string stale = file("native_save_1.bin.tmp-" + std::to_string(ended) + "-0x7ffd00001000-0");
  const std::string live = file("settings.ini.tmp-" + std::to_string(getpid()) + "-0x7ffd00001000-0");
  write_file(stale, "cut");
  write_file(live, "being written");
  Outcome r = testcart({"--max-frames", "1", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[files] removed 1 stale temporary file of ended runs from " + dir_ + "/\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::ifstream(stale).good());
  EXPECT_TRUE(std::ifstream(live).good());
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

// Start-up's pacing choices: exactly one pacing name (an empty or unknown
// one runs fiber, the descriptor's "accurate" is not tried after it), the
// interlace display name (given empty: kept, debug.ini not read), and the
// target rate from --target-fps, else debug.ini, else the clock.
TEST_F(TestcartProcess, PacingAndInterlaceNamesAndTheTargetRate) {
  struct Case {
    std::vector<std::string> args;
    const char* ini;  // debug.ini, null for none
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"--pacing="}, nullptr, {"[pacing] unknown mode '' \xE2\x80\x94 using compiled default\n[pacing] mode=fiber\n"}},
      {{"--pacing=turbo"}, "pacing=accurate\n",
       {"[pacing] unknown mode 'turbo' \xE2\x80\x94 using compiled default\n[pacing] mode=fiber\n"}},
      {{}, nullptr,
       {"[display] interlace_display=tv\n[pacer] target frame rate: 59.9227 fps\n", "[pacing] mode=accurate\n"}},
      {{"--interlace-display="}, "interlace_display=raw\npacing=fiber\ntarget_fps=50\n",
       {"[display] interlace_display=tv\n[pacer] target frame rate: 50.0000 fps\n", "[pacing] mode=fiber\n"}},
      {{"--target-fps", "100", "--interlace-display", "full"}, "interlace_display=tv\ntarget_fps=50\n",
       {"[display] interlace_display=raw\n[pacer] target frame rate: 100.0000 fps\n", "[pacing] mode=accurate\n"}},
      {{}, "interlace_display=wide\n",
       {"[display] unknown interlace_display=wide (use tv|raw); using tv\n[display] interlace_display=tv\n"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (c.ini) {
      // The command server takes part, on a port of its own.
      write_file(file("debug.ini"), std::string(c.ini) + "port=" + std::to_string(cmd_free_port()) + "\n");
    } else {
      unlink(file("debug.ini").c_str());
    }
    args.insert(args.end(), {"--max-frames", "1", VASK_E2E_IMAGE});
    Outcome r = testcart(args);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_NE(r.err.find(line), std::string::npos) << line << " in\n" << r.err;
    EXPECT_EQ(r.err.find("[pacing] mode="), r.err.rfind("[pacing] mode=")) << "one mode line: " << r.err;
  }
}

// A user folder that is missing is made and keeps the session's SRAM, also
// under a name that is not UTF-8; one that cannot be is refused before the
// window opens.
TEST_F(TestcartProcess, UserFolderIsMadeOrRefusedBeforeTheWindow) {
  Outcome r;
  for (const std::string& made : {file("new/nested/user"), file("caf\xe9/\xff user")}) {
    env_["GENESIS_USER_DIR"] = made;
    r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(made + "/game.srm").size(), 1024u) << r.err;
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
  }

  write_file(file("plain"), "x");
  for (const std::string& folder : {file("plain"), file("plain/below")}) {
    env_["GENESIS_USER_DIR"] = folder;
    r = testcart({"--max-frames", "40", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 1) << folder;
    EXPECT_EQ(r.err, "user folder '" + folder + "' cannot be used: not a folder\n") << "nothing else ran";
  }
}

// A folder the 510 rule lets through but too long for the longest file name
// the programs keep in it: refused before anything is made, not accepted and
// then its files refused one by one (the session's save lost).
TEST_F(TestcartProcess, UserFolderTooLongForItsFilesIsRefused) {
  std::string folder = dir_ + "/long";
  while (folder.size() < 510) folder += "/" + std::string(std::min<size_t>(200, 510 - folder.size() - 1), 'u');
  ASSERT_EQ(folder.size(), 510u);
  env_["GENESIS_USER_DIR"] = folder;
  const Outcome r = testcart({"--max-frames", "40", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string head = "user folder '" + folder +
                           "' cannot be used: its path is too long for the files kept in it (510 characters, at most ";
  EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(", so that its longest file name, logs/Vaskorin2AOT-feedback.replay.previous-2.config.ini, "
                       "fits)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "nothing else ran: " << r.err;
  EXPECT_FALSE(exists(dir_ + "/long")) << "nothing made";
}

// What three sessions leave in the user folder is in the check's list of the
// fixed names (in its longest forms: the longer program id, the highest
// generation; the cartridge save is named after the ROM).
TEST_F(TestcartProcess, TheFilesASessionKeepsAreInTheUserFolderNameList) {
  for (int run = 0; run < 3; ++run) ASSERT_EQ(testcart({"--max-frames", "40", VASK_E2E_IMAGE}).code, 0);
  const std::set<std::string> listed(k_platform_user_folder_names,
                                     k_platform_user_folder_names + k_platform_user_folder_name_count);
  const auto in_longest_form = [](std::string name) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"TestcartAOT", "Vaskorin2AOT"}, {"previous-1", "previous-2"}}) {
      const size_t at = name.find(from);
      if (at != std::string::npos) name.replace(at, from.size(), to);
    }
    return name;
  };
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().string().substr(dir_.size() + 1);
    if (name == "game.srm" || name == "stdout.txt" || name == "stderr.txt") continue;
    EXPECT_EQ(listed.count(in_longest_form(name)), 1u) << name;
    ++seen;
  }
  EXPECT_GE(seen, 15) << "the replay's three generations and the evidence files";
}

// A --target-fps that is not a finite number of at least 1 is refused with a
// line that names it, as a fraction is, and the run is paced at the game's own
// rate.
TEST_F(TestcartProcess, TargetRatesThatAreNoRatesAreRefusedWithALine) {
  const struct {
    const char* value;
    const char* line;
  } cases[] = {
      {"inf", "[pacer] --target-fps inf is not a frame rate; ignored\n"},
      {"1e308", "[pacer] --target-fps 1e+308 fps is above 1000000 fps; ignored\n"},
      {"nan", "[pacer] --target-fps nan is not a frame rate; ignored\n"},
      {"0", "[pacer] --target-fps 0 fps is below 1 fps; ignored\n"},
      {"0.5", "[pacer] --target-fps 0.5 fps is below 1 fps; ignored\n"},
      // Not wholly a number: quoted as typed, not as the 0 it reads as.
      {"abc", "[pacer] --target-fps \"abc\" is not a frame rate; ignored\n"},
      {"0.5x", "[pacer] --target-fps \"0.5x\" is not a frame rate; ignored\n"},
      {"", "[pacer] --target-fps \"\" is not a frame rate; ignored\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = testcart({"--max-frames", "3", "--target-fps", c.value, VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << c.value << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string(c.line) + "[pacer] target frame rate: 59.9227 fps\n"), std::string::npos)
        << c.value << "\n" << r.err;
  }
}

// Rates below 1 fps are refused; a long wait (1 fps) still ends at once when
// SIGTERM asks the program to quit.
TEST_F(TestcartProcess, TinyTargetRatesAreRefusedAndLongWaitsEndAtATermSignal) {
  write_file(file("debug.ini"), "target_fps=0.001\nport=" + std::to_string(cmd_free_port()) + "\n");
  Outcome r = testcart({"--max-frames", "3", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[pacer] debug.ini target_fps 0.001 fps is below 1 fps; ignored\n"
                       "[pacer] target frame rate: 59.9227 fps\n"),
            std::string::npos)
      << r.err;
  unlink(file("debug.ini").c_str());

  env_["VASK_FAKE_FRAME_TRACE"] = "1";
  const Running p = start(VASK_TESTCART_FIXTURE, {"--target-fps", "1", VASK_E2E_IMAGE});
  // The second frame has begun: its wait of about a second is under way.
  for (int i = 0; i < 3000 && occurrences(slurp(p.err_path), "[frame] ") < 2; ++i) usleep(10000);
  usleep(20000);
  const auto asked = std::chrono::steady_clock::now();
  kill(p.pid, SIGTERM);
  r = finish(p, false);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[pacer] target frame rate: 1.0000 fps\n"), std::string::npos) << r.err;
  // A wait that ran its course would end some 980 ms after the request; the
  // margin below that is for the ordered shutdown on a loaded machine.
  EXPECT_LT(took.count(), 900) << "the wait did not end at the request";
}

// Screenshots before anything was presented: a script's at frame 1 and the
// exit screenshot of a benchmark take the last rendered frame.
TEST_F(TestcartProcess, ScreenshotsBeforeTheFirstPresentTakeTheRenderedFrame) {
  write_file(file("shot.script"), "SCREENSHOT first.png\n");
  env_["GENESIS_SCREENSHOT_AT_EXIT"] = file("exit.png");
  Outcome r = testcart({"--benchmark", "5", "--input-script", "shot.script", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const char* name : {"first.png", "exit.png"}) {
    EXPECT_NE(r.err.find("[SCREENSHOT] wrote " + file(name) + "\n"), std::string::npos) << name << ": " << r.err;
    const std::string png = slurp(file(name));
    ASSERT_GT(png.size(), 33u) << name;
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
    // IHDR: 320 x 224.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x40\0\0\0\xE0", 8)) << name;
  }
}

// A port outside 1..65535, given on the command line or in debug.ini, keeps
// the server off; one inside is the one announced and bound.
TEST_F(TestcartProcess, CommandServerPortsOutsideTheRangeAreRefused) {
  write_file(file("debug.ini"), "");
  for (const char* port : {"0", "65536", "99999", "-1"}) {
    for (const bool in_ini : {false, true}) {
      std::vector<std::string> args = {"--max-frames", "1", VASK_E2E_IMAGE};
      if (in_ini)
        write_file(file("debug.ini"), std::string("port=") + port + "\n");
      else
        args.insert(args.begin(), {"--port", port});
      Outcome r = testcart(args);
      EXPECT_EQ(r.code, 0) << port << ": " << r.err;
      EXPECT_NE(r.err.find(std::string("[cmd] port ") + port + " is outside 1..65535; the command server stays off\n"),
                std::string::npos)
          << port << ": " << r.err;
      EXPECT_EQ(r.err.find("[cmd] Listening"), std::string::npos) << port << ": " << r.err;
      EXPECT_EQ(r.err.find("[cmd] Shutdown"), std::string::npos) << port << ": " << r.err;
    }
  }
  const int port = cmd_free_port();
  ASSERT_GT(port, 0);
  write_file(file("debug.ini"), "port=" + std::to_string(port) + "\n");
  const Running p = start(VASK_TESTCART, {VASK_E2E_IMAGE});
  const bool listening = wait_for(p, ("[cmd] Listening on 127.0.0.1:" + std::to_string(port) + "\n").c_str());
  CmdClient c;
  const bool connected = listening && c.connect_to(port);
  const std::string reply = connected ? c.request("{\"id\":4,\"cmd\":\"quit\"}") : std::string();
  Outcome r = finish(p, !connected);
  EXPECT_TRUE(connected) << r.err;
  EXPECT_EQ(reply, "{\"id\":4,\"ok\":true}");
  EXPECT_EQ(r.code, 0) << r.err;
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

// With skip_launcher, a remembered ROM that is gone, out of range or not
// this game's is named with the reason, and the start goes on as if none
// were remembered: the launcher, with no ROM to offer (here it quits).
TEST_F(TestcartProcess, RememberedRomThatCannotBeUsedLeavesTheChoiceToTheLauncher) {
  write_file(file("settings.ini"), "[launcher]\nskip_launcher=1\n");
  struct Case {
    std::string rom;
    std::string why;
  } cases[] = {
      {file("vanished.bin"), "fopen '" + file("vanished.bin") + "': No such file or directory\n"},
      {sized_image("big.bin", 8388609), "ROM size out of range: 8388609 bytes\n"},
      {changed_image(0x7000), "ROM identity mismatch for Synthetic Test Cart: CRC32="},
  };
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "1";
  for (const Case& c : cases) {
    write_file(file("rom-TestcartAOT.cfg"), c.rom + "\n");
    Outcome r = run(VASK_TESTCART_FIXTURE, {});
    EXPECT_EQ(r.code, 0) << "launcher result 1 ends the program normally: " << r.err;
    const size_t why = r.err.find(c.why);
    const size_t named = r.err.find("[launcher] remembered ROM '" + c.rom + "' not used; choose one\n");
    const size_t launcher = r.err.find("[fake-launcher] title=Synthetic Test Cart default= out_size=600 settings=" +
                                       file("settings.ini") + " rom_cfg=" + file("rom-TestcartAOT.cfg") +
                                       " in_game=0 skip=1\n");
    ASSERT_NE(why, std::string::npos) << r.err;
    ASSERT_NE(named, std::string::npos) << r.err;
    ASSERT_NE(launcher, std::string::npos) << r.err;
    EXPECT_LT(why, named);
    EXPECT_LT(named, launcher);
  }
  // Without a launcher to choose in, the file dialog asks (none here).
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "2";
  Outcome r = run(VASK_TESTCART_FIXTURE, {});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Usage: "), std::string::npos) << r.err;
}

TEST_F(TestcartProcess, RememberedRomThatIsThisGameSkipsTheLauncher) {
  write_file(file("settings.ini"), "[launcher]\nskip_launcher=1\n");
  write_file(file("rom-TestcartAOT.cfg"), std::string(VASK_E2E_IMAGE) + "\n");
  Outcome r = run(VASK_TESTCART_FIXTURE, {}, "[VIDEO] window");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[fake-launcher]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("not used"), std::string::npos) << r.err;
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

// Every ROM name the runner takes gets its save: 255 bytes with ".bin" make
// a 255-byte ".srm", whose temporary name would not fit a folder entry.
TEST_F(TestcartProcess, ARomOfTheLongestNameGetsItsSave) {
  const std::string stem(251, 'r');
  const std::string rom = file(stem + ".bin");
  write_file(rom, slurp(VASK_E2E_IMAGE));
  const Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", rom});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("atomic flush failed"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(file(stem + ".srm")).size(), 1024u) << r.err;
}

// The user folder on a small file system that fills while the game runs:
// space that returns before the end gets the session's save; space that
// never does keeps the old file, says so and ends with exit code 4.
TEST_F(TestcartProcess, ADiskThatFillsDuringPlay) {
  SmallFs disk;
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const std::string user = disk.root() + "/user";
  ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
  env_["GENESIS_USER_DIR"] = user;
  const std::string srm = user + "/game.srm";
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string first = slurp(srm);
  ASSERT_EQ(first.size(), 1024u) << r.err;

  struct Case {
    bool space_returns;
    int code;
  } cases[] = {{false, 4}, {true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space_returns ? "space returns" : "space never returns");
    const Running p = start(VASK_TESTCART_FIXTURE, {"--target-fps", "20", "--max-frames", "70", VASK_E2E_IMAGE});
    ASSERT_TRUE(wait_for(p, "[SRAM] loaded 1024/1024 bytes")) << slurp(p.err_path);
    disk.fill();
    if (c.space_returns) {
      usleep(300000);
      disk.release();
    }
    r = finish(p, false);
    disk.release();
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string lost =
        "[SRAM] the cartridge save could not be written; this session's save is lost (" + srm + " kept as it was)\n";
    if (c.space_returns) {
      EXPECT_EQ(r.err.find(lost), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("[SRAM] flushed 1024 bytes to " + srm + "\n"), std::string::npos) << r.err;
      const int written = byte1_after(r.err, "[testcart] sram_flushed " + srm + " size=1024 ");
      EXPECT_EQ(uint8_t(slurp(srm)[1]), written) << r.err;
    } else {
      EXPECT_NE(r.err.find("[SRAM] atomic flush failed: " + srm + "\n" + lost), std::string::npos) << r.err;
      EXPECT_EQ(slurp(srm), first);
    }
  }
}

// Folder commits that fail after each rename (fsync of a folder wrapped to
// fail with EIO): the run's save is in place, so it is said to be written,
// with the folder's failure and what it means, never lost; the run still
// ends with exit status 4, and the next start reads the save back.
TEST_F(TestcartProcess, ASaveWhoseFolderCannotBeSyncedIsNotCalledLost) {
  const std::string srm = file("game.srm");
  env_["VASK_FAKE_FOLDER_SYNC"] = std::to_string(EIO);
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 4) << r.err;
  const std::string reason = std::strerror(EIO);
  EXPECT_EQ(occurrences(r.err, "[SRAM] " + srm + " written, but its folder could not be synced: " + reason +
                                   "; it may not survive a power cut\n" +
                                   "[SRAM] the cartridge save was written, but its folder could not be synced: " +
                                   reason + "; it may not survive a power cut (" + srm + ")\n"),
            1u)
      << r.err;
  EXPECT_EQ(r.err.find("lost"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("atomic flush failed"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(srm).size(), 1024u);
  env_.erase("VASK_FAKE_FOLDER_SYNC");
  r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "1", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[SRAM] loaded 1024/1024 bytes from " + srm + "\n"), std::string::npos) << r.err;
}

// The same failing folder commits under every other file the run replaces
// whole: a script's state and screenshot, and the settings and ROM choice the
// in-game launcher stores. Each is in place and said to be written, with the
// folder's failure; none is called unsaved, and the script goes on.
TEST_F(TestcartProcess, FilesWhoseFolderCannotBeSyncedAreToldAsWritten) {
  const std::string copy = file("copy.bin");
  write_file(copy, slurp(VASK_E2E_IMAGE));
  write_file(file("script.txt"), "WAIT 5\nSAVE_STATE native_save_1.bin\nSCREENSHOT shot.png\n");
  env_["VASK_FAKE_FOLDER_SYNC"] = std::to_string(EIO);
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";  // the launcher opens after frame 30
  env_["VASK_FAKE_MENU_ACTION"] = "45:host.settings";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "0";
  env_["VASK_FAKE_LAUNCHER_ROM"] = copy;
  const Outcome r =
      run(VASK_TESTCART_FIXTURE, {"--input-script", "script.txt", "--max-frames", "60", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 4) << "the cartridge save's folder too: " << r.err;
  const std::string unsynced = std::string(" written, but its folder could not be synced: ") + std::strerror(EIO) +
                               "; it may not survive a power cut\n";
  for (const std::string& line : {"[SAVE] " + file("native_save_1.bin") + unsynced,
                                  "[SCREENSHOT] " + file("shot.png") + unsynced,
                                  "[config] " + file("settings.ini") + unsynced,
                                  "[config] " + file("rom-TestcartAOT.cfg") + unsynced}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  }
  for (const char* untrue : {"failed", "not save", "Could not save", "could not write", "previous"}) {
    EXPECT_EQ(r.err.find(untrue), std::string::npos) << untrue << ": " << r.err;
  }
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=60\n"), std::string::npos) << r.err;
  EXPECT_GT(slurp(file("native_save_1.bin")).size(), 0u);
  EXPECT_GT(slurp(file("shot.png")).size(), 0u);
  EXPECT_EQ(slurp(file("rom-TestcartAOT.cfg")), copy + "\n");
}

// "Return to Title" under the same failing folder commits: the save stored
// first is in place, so the reset goes on (said once) and reads it back; the
// run still ends with exit status 4 for a save that may not survive a power
// cut.
TEST_F(TestcartProcess, ReturnToTitleGoesOnOverASaveWhoseFolderCannotBeSynced) {
  const std::string srm = file("game.srm");
  env_["VASK_FAKE_FOLDER_SYNC"] = std::to_string(EIO);
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "5";
  const Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 4) << r.err;
  const size_t launched = r.err.find("[fake-launcher] ");
  const size_t restored = r.err.find("[session] cold reset: machine restored to its pre-boot state\n");
  ASSERT_NE(launched, std::string::npos) << r.err;
  ASSERT_NE(restored, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("cold reset FAILED"), std::string::npos) << r.err;
  const std::string reset = r.err.substr(launched, restored - launched);
  const std::string unsynced = std::string(" written, but its folder could not be synced: ") + std::strerror(EIO) +
                               "; it may not survive a power cut\n";
  EXPECT_EQ(occurrences(reset, "[SRAM] " + srm + unsynced), 1u) << reset;
  EXPECT_EQ(occurrences(reset, "[config] " + file("settings.ini") + unsynced), 1u) << reset;
  EXPECT_LT(reset.find("[SRAM] " + srm + unsynced), reset.find("[SRAM] loaded 1024/1024 bytes from " + srm + "\n"))
      << reset;
  EXPECT_NE(r.err.find("[SRAM] the cartridge save was written, but its folder could not be synced: "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("save is lost"), std::string::npos) << r.err;
}

// A save file that cannot be opened turns the cartridge save off for the
// run: the file is left as it was, and the run, whose cartridge writes its
// SRAM every frame, says the session's save is lost and ends with exit
// status 4 (the hub reads it). A file of mode 000 is tried as a user who is
// not root (root opens it all the same).
TEST_F(TestcartProcess, ASaveThatCannotBeOpenedEndsWithExitStatusFour) {
  const std::string long_rom = file(std::string(252, 'r') + ".md");  // its ".srm" would need 256 bytes
  write_file(long_rom, slurp(VASK_E2E_IMAGE));
  enum Kind { FOLDER, FIFO, NO_RIGHTS, LONG_NAME };
  const struct {
    const char* what;
    Kind kind;
    std::string save, reason;
  } cases[] = {
      {"a folder", FOLDER, "game.srm", "not a regular file"},
      {"a FIFO", FIFO, "game.srm", "not a regular file"},
      {"mode 000", NO_RIGHTS, "game.srm", "Permission denied"},
      {"a ROM of the longest name", LONG_NAME, std::string(252, 'r') + ".srm", "File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Another user runs in a folder of its own: the test's may lie below
    // folders only root may enter.
    const bool other_user = c.kind == NO_RIGHTS && geteuid() == 0;
    if (other_user && access("/usr/bin/setpriv", X_OK) != 0) {
      std::printf("[ SKIPPED  ] mode 000: running as root and no setpriv to run as another user\n");
      continue;
    }
    std::string folder = dir_;
    if (other_user) {
      char pattern[] = "/tmp/vask-no-rights-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      folder = pattern;
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
      env_["GENESIS_USER_DIR"] = folder;
    }
    const std::string save = folder + "/" + c.save;
    std::string program = VASK_TESTCART_FIXTURE;
    std::vector<std::string> args = {"--max-frames", "40", c.kind == LONG_NAME ? long_rom : VASK_E2E_IMAGE};
    if (c.kind == FOLDER) {
      ASSERT_EQ(mkdir(save.c_str(), 0755), 0);
    } else if (c.kind == FIFO) {
      ASSERT_EQ(mkfifo(save.c_str(), 0644), 0);
    } else if (c.kind == NO_RIGHTS) {
      write_file(save, std::string(1024, 'S'));
      ASSERT_EQ(chmod(save.c_str(), 0), 0);
      if (other_user) {
        ASSERT_EQ(chown(save.c_str(), 65534, 65534), 0);
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        program = "/usr/bin/setpriv";
      }
    }
    const Outcome r = run(program.c_str(), args);
    env_["GENESIS_USER_DIR"] = dir_;
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(occurrences(r.err, "[SRAM] " + save + ": " + c.reason + "; SRAM is not kept\n"), 1u) << r.err;
    EXPECT_EQ(occurrences(r.err, "[SRAM] the cartridge save is off (" + c.save + ": " + c.reason +
                                     "); this session's save is lost\n"),
              1u)
        << r.err;
    EXPECT_EQ(r.err.find("[SRAM] flushed"), std::string::npos) << "nothing written over it";
    struct stat st {};
    if (c.kind == LONG_NAME) continue;
    ASSERT_EQ(lstat(save.c_str(), &st), 0);
    if (c.kind == FOLDER) {
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    } else if (c.kind == FIFO) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_EQ(st.st_mode & 07777, 0u);
      chmod(save.c_str(), 0600);
      EXPECT_EQ(slurp(save), std::string(1024, 'S')) << "left as it was";
    }
    EXPECT_EQ(c.kind == FOLDER ? rmdir(save.c_str()) : unlink(save.c_str()), 0);
    if (other_user) std::filesystem::remove_all(folder);
  }
}

// A save of the wrong size is kept aside before the first write: the first
// as "game.srm.bak", a later one as "game.srm.bak.1", never over the first.
TEST_F(TestcartProcess, EveryWrongSizedSaveIsKept) {
  const struct {
    size_t size;
    const char* copy;
  } starts[] = {{500, "game.srm.bak"}, {65536, "game.srm.bak.1"}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.copy);
    const std::string foreign(start.size, char('A' + start.size % 7));
    write_file(file("game.srm"), foreign);
    const Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, "[SRAM] kept the ignored file as " + file(start.copy) + "\n"), 1u) << r.err;
    EXPECT_EQ(slurp(file(start.copy)), foreign);
    EXPECT_EQ(slurp(file("game.srm")).size(), 1024u);
  }
  EXPECT_EQ(slurp(file("game.srm.bak")).size(), 500u) << "the first copy stays";
}

// A ROM chosen in the launcher inside the game is the next start's: the
// remembered-ROM file names it, the launcher opened again in the game shows
// it, the running game goes on, and the next start offers it.
TEST_F(TestcartProcess, ARomChosenInTheGameIsTheNextStarts) {
  const std::string copy = file("copy of the cart.bin");
  write_file(copy, slurp(VASK_E2E_IMAGE));
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";  // the launcher opens after frame 30
  env_["VASK_FAKE_MENU_ACTION"] = "45:host.settings";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "0";
  env_["VASK_FAKE_LAUNCHER_ROM"] = copy;
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string shown = "[fake-launcher] title=Synthetic Test Cart default=";
  const size_t first = r.err.find(shown + VASK_E2E_IMAGE + " ");
  const size_t again = r.err.find(shown + copy + " ");
  ASSERT_NE(first, std::string::npos) << r.err;
  ASSERT_NE(again, std::string::npos) << "shown when opened again: " << r.err;
  EXPECT_LT(first, again);
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=60\n"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(file("rom-TestcartAOT.cfg")), copy + "\n");

  env_.erase("GENESIS_HOST_SETTINGS_TEST");
  env_.erase("VASK_FAKE_MENU_ACTION");
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "1";  // closed: the program ends
  r = run(VASK_TESTCART_FIXTURE, {});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(shown + copy + " out_size=600 "), std::string::npos) << r.err;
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

// The presents the fixture counted at exit, -1 without its line.
long presents(const std::string& err) {
  const size_t at = err.rfind("[presents] ");
  return at == std::string::npos ? -1 : strtol(err.c_str() + at + 11, nullptr, 10);
}

// Shutdown: after the execution core (and the audio device and HD renderer):
// the six controller slots (the descriptor's removed hook).
const std::vector<std::string> kEndJournal = {"controller_removed", "controller_removed", "controller_removed",
                                              "controller_removed", "controller_removed", "controller_removed"};

// A run that ended by its frame limit: no stand-in is reached in its passes.
std::vector<std::string> run_journal() {
  std::vector<std::string> names;
  names.insert(names.end(), kEndJournal.begin(), kEndJournal.end());
  return names;
}

// With GENESIS_AUDIO_BUFFER_TRACE the device's close prints its ownership
// line once. 1 when it came before the SRAM write at the end of the run (the
// close path closes audio first), 0 when after, -1 without both lines.
int audio_closed_before_final_sram(const std::string& err) {
  const size_t closed = err.find("[audio callback ownership] callbacks=");
  const size_t written = err.rfind("[SRAM] flushed");
  if (closed == std::string::npos || written == std::string::npos) return -1;
  EXPECT_EQ(err.find("[audio callback ownership]", closed + 1), std::string::npos) << "closed once: " << err;
  return closed < written ? 1 : 0;
}

TEST_F(TestcartProcess, StartUpLoopAndShutdownReachTheStandInsInOrder) {
  write_file(file("debug.ini"), "");  // the command server takes part
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "2", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(journal(r.err), run_journal()) << r.err;
  EXPECT_EQ(presents(r.err), 2) << r.err;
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
  env_["VASK_FAKE_FRAME_TRACE"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {VASK_E2E_IMAGE}, "[fiber] game stack");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[session] loop ended"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[audio device] driver=dummy"), std::string::npos) << r.err;
  const size_t closed = r.err.find("[audio callback ownership] callbacks=");
  ASSERT_NE(closed, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[audio callback ownership]", closed + 1), std::string::npos) << r.err;
  const std::vector<std::string> names = journal(r.err);
  // Frames presented until the quit request came, then the shutdown.
  EXPECT_EQ(names, run_journal()) << r.err;
  // The request is read before a frame begins: every frame begun was
  // presented (none, when it came before the first).
  EXPECT_EQ(presents(r.err), long(occurrences(r.err, "[frame] "))) << r.err;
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

// ---- Extra frames (command server), overlay chords (a virtual controller) ---

// Owner review holds the game from the start. One step, with ten extra
// frames asked for in the same poll, runs eleven frames in one pass and
// presents one; the server's quit then ends the loop with the window kept.
TEST_F(TestcartProcess, ExtraFramesAdvanceElevenInOnePassAndQuitKeepsTheWindow) {
  const int port = cmd_free_port();
  ASSERT_GT(port, 0);
  env_["GENESIS_OWNER_REVIEW"] = "1";
  env_["GENESIS_AUDIO_BUFFER_TRACE"] = "1";
  const Running p = start(VASK_TESTCART_FIXTURE, {"--port", std::to_string(port), VASK_E2E_IMAGE});
  const std::string listening = "[cmd] Listening on 127.0.0.1:" + std::to_string(port) + "\n";
  CmdClient c;
  const bool connected = wait_for(p, listening.c_str()) && c.connect_to(port);
  std::string extra, step, quit;
  if (connected) {
    c.send_text("{\"id\":1,\"cmd\":\"owner_review\",\"action\":\"step\"}\n"
                "{\"id\":2,\"cmd\":\"run_frames\",\"count\":10}\n");
    c.read_reply(&extra);
    c.read_reply(&step);
    quit = c.request("{\"id\":3,\"cmd\":\"quit\"}");
  }
  Outcome r = finish(p, !connected);
  ASSERT_TRUE(connected) << r.err;
  EXPECT_EQ(extra, "{\"id\":2,\"ok\":true,\"frames_run\":10}");
  EXPECT_EQ(step, "{\"id\":1,\"ok\":true,\"owner_review\":true,\"paused\":true,\"frames_run\":1,\"current_frame\":11}");
  EXPECT_EQ(quit, "{\"id\":3,\"ok\":true}");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=11\n"), std::string::npos) << r.err;
  EXPECT_EQ(presents(r.err), 1) << "extra frames are not presented";
  EXPECT_EQ(audio_closed_before_final_sram(r.err), 0) << "not the close path: audio closes in the teardown";
}

// The modals open for real here (the fixture reports and closes each one);
// a snapshot every frame gives the rewind view enough history by frame 10.
TEST_F(TestcartProcess, OverlayChordHeldForFramesOpensItsViewOnce) {
  struct Case {
    const char* script;
    const char* interval;
    size_t rewind, menu;
  } cases[] = {
      {"10-25:3", "1", 1, 0},
      {"10-25:5", "1", 0, 1},
      {"10-25:7", "1", 1, 0},  // bits 0 and 1 first
      {"10-25:3", "6", 0, 0},  // one snapshot by frame 10: refused, and the chord is not asked again
  };
  for (const Case& c : cases) {
    env_["VASK_FAKE_OVERLAY"] = c.script;
    env_["VASK_FAKE_MODAL_CLOSE"] = "1";
    env_["VUREZUDOVAZED_REWIND_INTERVAL"] = c.interval;
    Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "40", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, "[fixture] modal=1\n"), c.rewind) << c.script << ": " << r.err;
    EXPECT_EQ(occurrences(r.err, "[fixture] modal=2\n"), c.menu) << c.script << ": " << r.err;
  }
}

// ---- Session actions through the in-game launcher, the settings self-test ---

TEST_F(TestcartProcess, SettingsSelfTestPassesWithTheLauncherInsideTheGame) {
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[fake-launcher] title=Synthetic Test Cart default=" + std::string(VASK_E2E_IMAGE) +
                       " out_size=1024 settings=" + file("settings.ini") + " rom_cfg=" + file("rom-TestcartAOT.cfg") +
                       " in_game=1 skip=0\n"),
            std::string::npos)
      << r.err;
  const std::string pass = "[host-settings-test] PASS same game window/renderer; CPU/RAM/VDP unchanged\n";
  const size_t at = r.err.find(pass);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(pass, at + 1), std::string::npos) << "the test runs once";
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=60\n"), std::string::npos) << r.err;
}

TEST_F(TestcartProcess, SettingsSelfTestAbortsWhenTheLauncherWritesWorkRam) {
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";
  env_["VASK_FAKE_LAUNCHER_POKE"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 128 + SIGABRT) << r.err;
  EXPECT_NE(r.err.find("[host-settings-test] FAIL guest state or host surface changed\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("[host-settings-test] PASS"), std::string::npos);
}

TEST_F(TestcartProcess, LauncherQuitInsideTheGameEndsThroughTheClosePath) {
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";
  env_["GENESIS_AUDIO_BUFFER_TRACE"] = "1";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "600", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[session] loop ended"), std::string::npos) << r.err;
  EXPECT_EQ(audio_closed_before_final_sram(r.err), 1) << r.err;
  EXPECT_EQ(presents(r.err), 30) << "the launcher opens after frame 30";
}

TEST_F(TestcartProcess, MenuQuitActionsEndThroughTheirExitCodes) {
  const struct {
    const char* key;
    int code;
  } cases[] = {{"system.quit", 42}, {"vask.quit_game", 0}};
  for (const auto& c : cases) {
    env_["VASK_FAKE_MENU_ACTION"] = std::string("10:") + c.key;
    Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "600", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, c.code) << c.key << "\n" << r.err;
    const std::string first = std::string("[fixture] menu action ") + c.key + " -> 0\n";
    const std::string second = std::string("[fixture] menu action ") + c.key + " -> 1\n";
    EXPECT_NE(r.err.find(first + second), std::string::npos) << "confirmed by the second press\n" << r.err;
  }
}

// Without a menu-tick hook the pad drives the menu by itself: Back opens it
// at once (so Back has no fast-forward here), the d-pad moves and only A
// accepts: A walks to SYSTEM > QUIT GAME and confirms it (exit 0 before the
// frame limit); Start in its place chooses nothing.
TEST_F(TestcartProcess, PadOpensTheMenuWithBackAndAcceptsWithAOnly) {
  const struct {
    const char* accept;
    bool quits;
  } cases[] = {{"80", true}, {"400", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept);
    const std::string a = c.accept;
    // Back; Down three times (DISPLAY to SYSTEM); accept; Down (QUIT GAME);
    // accept twice (the second confirms).
    env_["VASK_FAKE_OVERLAY"] =
        "30-32:1,40-42:10,50-52:10,60-62:10,70-72:" + a + ",80-82:10,90-92:" + a + ",100-102:" + a;
    env_["VASK_FAKE_FRAME_TRACE"] = "1";
    const Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "200", VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("tick=30 p1=000"), std::string::npos) << r.err;
    const size_t open = r.err.find(" menu=1 ");
    ASSERT_NE(open, std::string::npos) << r.err;
    const size_t tick = r.err.rfind("tick=", open);
    EXPECT_LE(std::stoi(r.err.substr(tick + 5)), 32) << "Back opens the menu at once: " << r.err.substr(tick, 80);
    EXPECT_EQ(r.err.find("[session] loop ended: running=0 frame=200\n") == std::string::npos, c.quits) << r.err;
    EXPECT_EQ(r.err.find("tick=150 ") == std::string::npos, c.quits) << r.err;
  }
  env_.erase("VASK_FAKE_OVERLAY");
  env_.erase("VASK_FAKE_FRAME_TRACE");
}

// The pad's rewind chord with rewind off says where it is switched on, and,
// once the in-game launcher has switched it on, that it begins at the next
// start (the history is set up once, at start-up).
TEST_F(TestcartProcess, RewindOffSaysWhereItIsSwitchedOnAndWhenItBegins) {
  const struct {
    bool turned_on;
    const char* line;
  } cases[] = {
      {false, "[rewind] off: tick Rewind under Display in the launcher's Settings, or set enabled = 1 under [rewind] "
              "in settings.ini\n"},
      {true, "[rewind] off in this run: it was turned on after the start and begins at the next one\n"},
  };
  for (const auto& c : cases) {
    write_file(file("settings.ini"), "[rewind]\nenabled = 0\n");
    env_["VASK_FAKE_MENU_ACTION"] = "10:host.settings";
    env_["VASK_FAKE_LAUNCHER_RESULT"] = "0";  // back to the game
    if (c.turned_on) env_["VASK_FAKE_LAUNCHER_REWIND"] = "1";
    env_["VASK_FAKE_OVERLAY"] = "40-45:3";  // Back with the right stick click
    const Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE});
    env_.erase("VASK_FAKE_LAUNCHER_REWIND");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("in_game=1"), std::string::npos) << "the launcher ran inside the game: " << r.err;
    EXPECT_EQ(occurrences(r.err, c.line), 1u) << r.err;
    EXPECT_EQ(r.err.find("[rewind] off", r.err.find(c.line) + 1), std::string::npos) << "one line: " << r.err;
  }
}

// The README's exit-code table, one run for each of its rows (and each kind
// a row names), with the line that says why.
TEST_F(TestcartProcess, ExitCodesOfTheReferenceTable) {
  struct Case {
    const char* row;
    const char* program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* script;  // written as script.txt and given with --input-script; null: none
    int code;
    std::string line;
  };
  const std::string rom = VASK_E2E_IMAGE;
  const Case cases[] = {
      {"0: frame limit reached", VASK_TESTCART, {"--max-frames", "5", rom}, {}, nullptr, 0,
       "[session] loop ended: running=0 frame=5\n"},
      {"0: the script's EXIT", VASK_TESTCART, {"--max-frames", "600", rom}, {}, "WAIT 3\nEXIT\n", 0,
       "[input_script] exiting per script directive (code=0)\n"},
      {"1: bad user folder", VASK_TESTCART, {"--max-frames", "5", rom}, {{"GENESIS_USER_DIR", "relative"}}, nullptr, 1,
       "GENESIS_USER_DIR must be an absolute directory path\n"},
      {"1: missing ROM", VASK_TESTCART, {"--max-frames", "5", file("absent.bin")}, {}, nullptr, 1,
       "fopen '" + file("absent.bin") + "': No such file or directory\n"},
      {"1: refused ROM", VASK_TESTCART, {"--max-frames", "5", sized_image("sized.bin", 4096)}, {}, nullptr, 1,
       "ROM identity mismatch for Synthetic Test Cart: size=4096, expected=32768."},
      {"1: a replay refused before its first frame", VASK_TESTCART,
       {"--replay-diagnostic", "logs/absent.replay", rom}, {}, nullptr, 1,
       "[feedback-replay] logs/absent.replay: missing, damaged, wrong-ROM or different-build report\n"},
      {"2: option error", VASK_TESTCART, {"--window-size", "319x224", rom}, {}, nullptr, 2,
       "Window size outside 320x224..8192x8192\n"},
      {"2: fatal guest fault", VASK_TESTCART, {"--max-frames", "100", rom}, {{"VASK_E2E_MISS_FRAME", "20"}}, nullptr,
       2, "native main program miss at $"},
      {"3: a failed assertion", VASK_TESTCART, {"--max-frames", "600", rom}, {}, "WAIT 3\nASSERT_RAM8 FF0030 5A\n",
       3, "ASSERT_RAM8"},
      {"3: a run that ended before the script's last directive", VASK_TESTCART, {"--max-frames", "5", rom}, {},
       "WAIT 100\nEXIT 0\n", 3, "input_script: ended at frame 5 before line 2\n"},
      {"42: quit to desktop", VASK_TESTCART_FIXTURE, {"--max-frames", "600", rom},
       {{"VASK_FAKE_MENU_ACTION", "10:system.quit"}}, nullptr, 42, "[fixture] menu action system.quit -> 1\n"},
      {"other: the script's EXIT N", VASK_TESTCART, {"--max-frames", "600", rom}, {}, "WAIT 3\nEXIT 7\n", 7,
       "[input_script] exiting per script directive (code=7)\n"},
  };
  const std::map<std::string, std::string> base = env_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    env_ = base;
    for (const auto& [key, value] : c.env) env_[key] = value;
    std::vector<std::string> args = c.args;
    remove(file("script.txt").c_str());
    if (c.script) {
      write_file(file("script.txt"), c.script);
      args.insert(args.begin(), {"--input-script", "script.txt"});
    }
    const Outcome r = run(c.program, args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
  env_ = base;
}

TEST_F(TestcartProcess, ColdResetWithoutSnapshotFailsAndPlayGoesOn) {
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "5";  // "Return to Title"
  env_["VASK_FAKE_REFUSE_SNAPSHOT"] = "1";
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "60", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[session] could not capture the cold machine; rematch will be refused\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("[session] cold reset FAILED\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[session] cold reset: machine restored"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=60\n"), std::string::npos) << r.err;
}

// The "[frame]" lines after mark.
struct TracedFrame {
  unsigned tick, pad, count, title;
};
std::vector<TracedFrame> frames_after(const std::string& err, const std::string& mark) {
  std::vector<TracedFrame> out;
  const size_t at = err.find(mark);
  if (at == std::string::npos) return out;
  std::istringstream lines(err.substr(at));
  for (std::string line; std::getline(lines, line);) {
    TracedFrame f;
    if (sscanf(line.c_str(), "[frame] tick=%u p1=%x count=%u title=%u", &f.tick, &f.pad, &f.count, &f.title) == 4)
      out.push_back(f);
  }
  return out;
}

// The cartridge changes SRAM every frame: the reset stores it first and
// reads the file again once the machine is back at its pre-boot state.
TEST_F(TestcartProcess, ColdResetRestartsTheCartridgeAndPulsesStartUntilTheTitle) {
  env_["GENESIS_HOST_SETTINGS_TEST"] = "1";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "5";
  env_["VASK_FAKE_FRAME_TRACE"] = "1";
  env_["VASK_FAKE_TITLE_AFTER"] = "45";  // the title shows 45 frames after a boot
  Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", "200", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[session] could not capture the cold machine"), std::string::npos) << r.err;
  const std::string srm = file("game.srm");
  const size_t restored = r.err.find("[session] cold reset: machine restored to its pre-boot state\n");
  ASSERT_NE(restored, std::string::npos) << r.err;
  const size_t flushed = r.err.find("[SRAM] flushed 1024 bytes to " + srm + "\n");
  const size_t loaded = r.err.find("[SRAM] loaded 1024/1024 bytes from " + srm + "\n");
  EXPECT_LT(flushed, loaded) << r.err;
  EXPECT_LT(loaded, restored) << r.err;
  const std::vector<TracedFrame> after =
      frames_after(r.err, "[session] cold reset: machine restored to its pre-boot state\n");
  ASSERT_GT(after.size(), 100u) << r.err;
  EXPECT_EQ(after.front().count, 0u) << "the cartridge's frame counter starts again";
  EXPECT_EQ(after[10].count, 10u);
  // Pulse counter c = 1, 2, ... on the frames after the reset: Start while
  // c mod 20 is 0..3, until the cartridge has raised its title flag.
  bool titled = false;
  for (size_t i = 0; i < after.size(); ++i) {
    const unsigned c = unsigned(i) + 1;
    titled = titled || after[i].title != 0;
    if (titled)
      EXPECT_EQ(after[i].pad, 0u) << "after the title, frame " << i;
    else
      EXPECT_EQ(after[i].pad, c % 20 < 4 ? 0x080u : 0u) << "pulse " << c;
  }
  EXPECT_TRUE(titled) << r.err;
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const TracedFrame& f) { return f.pad != 0; }), 11)
      << "Start on pulses 1-3, 20-23 and 40-43";
}

// ---- In a window (Xvfb), keys through xdotool's XTEST -------------------------

class TestcartWindow : public TestcartProcess {
 protected:
  void SetUp() override {
    TestcartProcess::SetUp();
    if (!use_display()) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
    if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "no xdotool (scripts/setup)";
    env_["VASK_FAKE_FRAME_TRACE"] = "1";
  }
  void TearDown() override { expect_no_key_held(); }

  // Waits (at most 30 s) until the program has begun n more frames than it
  // had when called (the fixture's frame trace counts them).
  void wait_frames(const Running& p, int n) {
    const auto traced = [&] {
      const std::string err = slurp(p.err_path);
      int count = 0;
      for (size_t at = err.find("[frame] "); at != std::string::npos; at = err.find("[frame] ", at + 1)) ++count;
      return count;
    };
    const int target = traced() + n;
    for (int i = 0; i < 3000 && traced() < target; ++i) usleep(10000);
  }

  // Starts the program, waits for its window and gives it the input focus.
  Running start_focused(const std::vector<std::string>& args) {
    Running p = start(VASK_TESTCART_FIXTURE, args);
    EXPECT_TRUE(wait_for(p, "[VIDEO] window")) << slurp(p.err_path);
    const std::string id = find_x_window({"--name", "Synthetic Test Cart"}, 500, [] {
      usleep(10000);
      return true;
    });
    EXPECT_FALSE(id.empty()) << "the window was not found";
    if (!id.empty()) xdotool({"windowfocus", "--sync", id});
    wait_frames(p, 5);
    return p;
  }

  // xdotool with args, then at least hold_ms and a few frames for the loop
  // to see the keys.
  void keys(const Running& p, const std::vector<std::string>& args, int hold_ms = 0) {
    xdotool(args);
    usleep(hold_ms * 1000);
    wait_frames(p, 5);
  }
};

TEST_F(TestcartWindow, MaxFramesRunsAndPresentsThatManyFrames) {
  write_file(file("debug.ini"), "");
  for (const int frames : {1, 30}) {
    Outcome r = run(VASK_TESTCART_FIXTURE, {"--max-frames", std::to_string(frames), VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("[VIDEO] window 640x480 (4:3)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=" + std::to_string(frames) + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(journal(r.err), run_journal()) << r.err;
    EXPECT_EQ(presents(r.err), frames) << r.err;
    EXPECT_EQ(r.err.find("renderer name=software"), std::string::npos) << "Mesa's OpenGL serves the X display";
  }
}

// The longest run of frames that mixed no sound, and the blocks mixed after
// it, from the fixture's "[frame]" (a frame begins) and "[flush]" (its sound
// is mixed) lines.
struct SilentRun {
  int frames = 0;
  int flushes_after = 0;
};
SilentRun longest_silent_run(const std::string& err) {
  SilentRun best;
  int since_flush = 0;  // frames begun since the last block
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("[frame] ", 0) == 0) {
      since_flush += 1;
    } else if (line == "[flush]") {
      best.flushes_after += 1;
      // The block belongs to the newest frame; the ones before it were silent.
      if (since_flush - 1 > best.frames) best = {since_flush - 1, 0};
      since_flush = 0;
    }
  }
  if (since_flush > best.frames) best = {since_flush, 0};
  return best;
}

TEST_F(TestcartWindow, TabHeldFastForwardsSilentlyExceptInAMeasuredRun) {
  struct Case {
    std::vector<std::string> args;
    bool turbo;
  } cases[] = {
      {{VASK_E2E_IMAGE}, true},
      {{"--measure-runtime", "1000000", VASK_E2E_IMAGE}, false},
  };
  for (const Case& c : cases) {
    Running p = start_focused(c.args);
    keys(p, {"keydown", "Tab"}, 1000);
    keys(p, {"keyup", "Tab"});
    Outcome r = finish(p, true);
    const SilentRun silent = longest_silent_run(r.err);
    if (c.turbo) {
      // Fast-forwarded frames deliver no sound: a run of them in a row (how
      // many depends on the machine's speed, so only a few are asked for).
      EXPECT_GE(silent.frames, 3) << r.err;
      EXPECT_GT(silent.flushes_after, 0) << "sound again once Tab is released";
    } else {
      EXPECT_EQ(silent.frames, 0) << "every frame is heard: " << r.err;
    }
  }
}

TEST_F(TestcartWindow, EscapeOpensTheInGameMenu) {
  Running p = start_focused({VASK_E2E_IMAGE});
  keys(p, {"key", "Escape"});
  Outcome r = finish(p, true);
  EXPECT_NE(r.err.find(" menu=1 "), std::string::npos) << r.err;
}

// A window scale chosen in the launcher over the running game, then RESUME
// (the launcher's result 0): the window takes that scale's size, as the
// menu's own row gives it, and the scale is saved.
TEST_F(TestcartWindow, AScaleChosenInTheInGameLauncherResizesTheWindow) {
  write_file(file("settings.ini"), "[video]\nwindow_scale=3\n");
  env_["VASK_FAKE_MENU_ACTION"] = "20:host.settings";
  env_["VASK_FAKE_LAUNCHER_RESULT"] = "0";
  env_["VASK_FAKE_LAUNCHER_SCALE"] = "1";
  Running p = start_focused({VASK_E2E_IMAGE});
  ASSERT_TRUE(wait_for(p, "[fake-launcher] ")) << slurp(p.err_path);
  wait_frames(p, 10);
  const std::string id = find_x_window({"--name", "Synthetic Test Cart"}, 100, [] {
    usleep(10000);
    return true;
  });
  std::map<std::string, int> geometry;
  std::istringstream shell(xdotool({"getwindowgeometry", "--shell", id}));
  for (std::string line; std::getline(shell, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) geometry[line.substr(0, eq)] = atoi(line.c_str() + eq + 1);
  }
  const Outcome r = finish(p, true);
  EXPECT_NE(r.err.find("[VIDEO] window 960x720 (4:3)\n"), std::string::npos) << "opened at 3x: " << r.err;
  EXPECT_EQ(geometry["WIDTH"], 320) << r.err;
  EXPECT_EQ(geometry["HEIGHT"], 240) << r.err;
  EXPECT_NE(slurp(file("settings.ini")).find("window_scale = 1\n"), std::string::npos);
}

// The window's fullscreen flags in the newest "[frame]" line; -1 without one.
int last_fullscreen(const std::string& err) {
  const size_t at = err.rfind(" fs=");
  return at == std::string::npos ? -1 : atoi(err.c_str() + at + 4);
}

// F11, Alt+Enter and Ctrl+F each enter desktop fullscreen (the fullscreen
// setting is 0) and leave it again.
TEST_F(TestcartWindow, FullscreenHotkeysToggleTheWindowsFlags) {
  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  EXPECT_EQ(last_fullscreen(slurp(p.err_path)), 0);
  for (const char* key : {"F11", "alt+Return", "ctrl+f"}) {
    keys(p, {"key", key});
    EXPECT_EQ(last_fullscreen(slurp(p.err_path)), 1) << key;
    keys(p, {"key", key});
    EXPECT_EQ(last_fullscreen(slurp(p.err_path)), 0) << key;
  }
  keys(p, {"key", "f"});
  EXPECT_EQ(last_fullscreen(slurp(p.err_path)), 0) << "F alone is the game's";
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
}

// The menu's sections are Display, Graphics, Audio, ...: two down and Enter
// open the Audio page on its volume row, Left takes 5 off and the change is
// saved at once. Escape goes back to the sections, Escape again closes, and
// the arrows reach the game again.
TEST_F(TestcartWindow, MenuKeysChangeTheVolumeAndHandTheKeyboardBack) {
  Running p = start_focused({VASK_E2E_IMAGE});
  for (const char* key : {"Escape", "Down", "Down", "Return", "Left"}) keys(p, {"key", key});
  const std::string saved = slurp(file("settings.ini"));
  EXPECT_NE(saved.find("\nvolume = 95\n"), std::string::npos) << saved;
  keys(p, {"key", "Escape"});
  const size_t back = slurp(p.err_path).size();
  keys(p, {"key", "Escape"});
  const size_t closed = slurp(p.err_path).size();
  keys(p, {"keydown", "Right"}, 1000);
  keys(p, {"keyup", "Right"});
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string after_back = r.err.substr(0, back);
  EXPECT_EQ(after_back.substr(after_back.rfind("[frame] ")).find(" menu=1 ") != std::string::npos, true)
      << "the first Escape only leaves the page";
  EXPECT_EQ(r.err.find(" menu=1 ", closed), std::string::npos) << "closed for good";
  EXPECT_GT(sprite_x(r.err), 152) << "Right moves the sprite again: " << r.err;
  EXPECT_EQ(slurp(file("settings.ini")), saved) << "nothing more was changed";
}

TEST_F(TestcartWindow, FunctionKeysSaveStartHoldsAndOpenTheSlotMenu) {
  env_["VASK_FAKE_MODAL_CLOSE"] = "1";
  Running p = start_focused({VASK_E2E_IMAGE});
  keys(p, {"key", "shift+F3"});
  keys(p, {"key", "F3"});
  keys(p, {"key", "F7"});             // the slot menu
  keys(p, {"key", "shift+F7"});       // nothing
  keys(p, {"keydown", "F7"}, 900);    // one menu request, then key repeat: nothing more
  keys(p, {"keyup", "F7"});
  Outcome r = finish(p, true);
  const std::string saved = "[SAVE] saved " + file("native_save_3.bin") + "\n";
  EXPECT_NE(r.err.find(saved), std::string::npos) << r.err;
  EXPECT_TRUE(exists(file("native_save_3.bin")));
  size_t saves = 0;
  for (size_t at = r.err.find("[SAVE]"); at != std::string::npos; at = r.err.find("[SAVE]", at + 1)) ++saves;
  EXPECT_EQ(saves, 1u) << "Shift+F7 saves nothing: " << r.err;
  EXPECT_EQ(r.err.find("[LOAD]"), std::string::npos) << "F3 tapped loads nothing: " << r.err;
  EXPECT_EQ(occurrences(r.err, "[fixture] modal=2\n"), 2u) << r.err;
}

// The cartridge's frame counter and work-RAM hash as the first frame after
// position at of err began; false without such a line.
bool frame_after(const std::string& err, size_t at, unsigned* count, std::string* wram) {
  const size_t line = at == std::string::npos ? at : err.find("[frame] ", at);
  if (line == std::string::npos) return false;
  char hash[17] = {};
  unsigned tick = 0, pad = 0, title = 0;
  const std::string text = err.substr(line, err.find('\n', line) - line);
  if (sscanf(text.c_str(), "[frame] tick=%u p1=%x count=%u title=%u wram=%16s", &tick, &pad, count, &title, hash) !=
      5)
    return false;
  *wram = hash;
  return true;
}

// Shift+F3 saves slot 3; F3 then held loads it once the hold reaches 1.5 s
// (once, though it stays held longer), and the machine is back where it was
// saved; let go well before (a margin for a loaded machine's late key-up) it
// loads nothing.
TEST_F(TestcartWindow, HoldingF3LoadsSlotThreeAfterOneAndAHalfSeconds) {
  struct Case {
    int hold_ms;
    bool loads;
  } cases[] = {{300, false}, {2300, true}};
  for (const Case& c : cases) {
    Running p = start_focused({VASK_E2E_IMAGE});
    keys(p, {"key", "shift+F3"});
    keys(p, {"keydown", "F3"}, c.hold_ms);
    keys(p, {"keyup", "F3"});
    Outcome r = finish(p, true);
    EXPECT_EQ(r.code, 0) << r.err;
    const size_t saved = r.err.find("[SAVE] saved " + file("native_save_3.bin") + "\n");
    ASSERT_NE(saved, std::string::npos) << r.err;
    const std::string loaded_line = "[LOAD] loaded " + file("native_save_3.bin") + "\n";
    const size_t loaded = r.err.find(loaded_line);
    if (!c.loads) {
      EXPECT_EQ(r.err.find("[LOAD]"), std::string::npos) << "let go after " << c.hold_ms << " ms: " << r.err;
      continue;
    }
    ASSERT_NE(loaded, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[LOAD]", loaded + 1), std::string::npos) << "one load per hold: " << r.err;
    unsigned count_saved = 0, count_loaded = 0;
    std::string wram_saved, wram_loaded;
    ASSERT_TRUE(frame_after(r.err, saved, &count_saved, &wram_saved)) << r.err;
    ASSERT_TRUE(frame_after(r.err, loaded, &count_loaded, &wram_loaded)) << r.err;
    EXPECT_EQ(count_loaded, count_saved) << "the cartridge's frame counter as saved";
    EXPECT_EQ(wram_loaded, wram_saved) << "work RAM as saved";
  }
}

// The Right arrow typed on the X display reaches the cartridge's pad: its
// sprite moves right.
TEST_F(TestcartWindow, RightKeyMovesTheSprite) {
  Running p = start_focused({VASK_E2E_IMAGE});
  keys(p, {"keydown", "Right"}, 1000);
  keys(p, {"keyup", "Right"});
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GT(sprite_x(r.err), 152) << r.err;
}

// ---- Presentation read back under Xvfb (TestcartAOT_wide, TestcartAOT_columns) ----

// An ARGB picture (alpha ignored).
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
};

// What the fixture programs' readback wrote: the drawn output and the raw
// frame of the same present.
struct Readback {
  Picture shown, raw;
};

bool parse_picture(const std::string& bytes, size_t* at, const char* tag, Picture* out) {
  const size_t nl = bytes.find('\n', *at);
  if (nl == std::string::npos) return false;
  char name[16] = {};
  if (sscanf(bytes.c_str() + *at, "%15s %d %d", name, &out->w, &out->h) != 3 || std::string(name) != tag) return false;
  const size_t size = size_t(out->w) * size_t(out->h);
  if (out->w <= 0 || out->h <= 0 || bytes.size() < nl + 1 + size * 4) return false;
  out->px.resize(size);
  memcpy(out->px.data(), bytes.data() + nl + 1, size * 4);
  *at = nl + 1 + size * 4;
  return true;
}

// Samples of the shown picture against the raw frame stretched over it by
// nearest neighbours, where the raw frame is uniform around the sample (so
// either renderer's rounding gives the same pixel). Mismatches, and *checked.
int stretched_mismatches(const Picture& shown, const Picture& raw, const ColorLut* lut, int* checked) {
  int bad = 0;
  *checked = 0;
  for (int y = 0; y < shown.h; y += 2)
    for (int x = 0; x < shown.w; x += 2) {
      const int sx = int((x + 0.5) * raw.w / shown.w), sy = int((y + 0.5) * raw.h / shown.h);
      if (sx < 1 || sy < 1 || sx >= raw.w - 1 || sy >= raw.h - 1) continue;
      const uint32_t c = raw.at(sx, sy);
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) uniform = uniform && raw.at(sx + dx, sy + dy) == c;
      if (!uniform) continue;
      uint32_t want = c;
      if (lut) {
        const uint32_t argb = c | 0xFF000000u;
        color_lut_map_frame(lut, &argb, &want, 1, 1, 1);
        want &= 0xFFFFFFu;
      }
      ++*checked;
      if (shown.at(x, y) != want) ++bad;
    }
  return bad;
}

class TestcartPresent : public TestcartProcess {
 protected:
  void SetUp() override {
    TestcartProcess::SetUp();
    if (!use_display()) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
    env_["LIBGL_ALWAYS_SOFTWARE"] = "1";
    env_["VASK_FAKE_READBACK"] = file("readback.bin");
  }

  // 70 frames of program; the 60th present read back.
  Readback present(const char* program, std::vector<std::string> args, std::string* err = nullptr) {
    remove(file("readback.bin").c_str());
    args.insert(args.end(), {"--max-frames", "70", VASK_E2E_IMAGE});
    Outcome r = run(program, args);
    EXPECT_EQ(r.code, 0) << r.err;
    if (err) *err = r.err;
    Readback out;
    const std::string bytes = slurp(file("readback.bin"));
    size_t at = 0;
    EXPECT_TRUE(parse_picture(bytes, &at, "shown", &out.shown) && parse_picture(bytes, &at, "raw", &out.raw))
        << r.err;
    return out;
  }
};

TEST_F(TestcartPresent, NativeFrameAndTheColourModelOverTheSameRawFrame) {
  const Readback plain = present(VASK_TESTCART_WIDE, {"--window-size", "320x240", "--widescreen", "off"});
  ASSERT_EQ(plain.raw.w, 320);
  ASSERT_EQ(plain.raw.h, 224);
  ASSERT_EQ(plain.shown.w, 320);
  ASSERT_EQ(plain.shown.h, 240);
  int checked = 0;
  EXPECT_EQ(stretched_mismatches(plain.shown, plain.raw, nullptr, &checked), 0);
  EXPECT_GT(checked, 10000);
  env_["GENESIS_SCREEN"] = "crt";
  std::string err;
  const Readback crt = present(VASK_TESTCART_WIDE, {"--window-size", "320x240", "--widescreen", "off"}, &err);
  EXPECT_NE(err.find("[VIDEO-SCREEN] present-time color model 'crt' ENABLED"), std::string::npos) << err;
  EXPECT_EQ(crt.raw.px, plain.raw.px) << "the raw frame is unchanged";
  ColorLut lut;
  color_lut_build(&lut, SCREEN_KIND_CRT, -1.0);
  EXPECT_EQ(stretched_mismatches(crt.shown, crt.raw, &lut, &checked), 0);
  EXPECT_GT(checked, 10000);
  EXPECT_GT(stretched_mismatches(crt.shown, crt.raw, nullptr, &checked), checked / 2) << "the colours change";
}

TEST_F(TestcartPresent, WideVariantShowsItsProducedColumnsAndMarker) {
  std::string err;
  const Readback r = present(VASK_TESTCART_WIDE, {"--window-size", "398x224", "--widescreen", "16:9"}, &err);
  ASSERT_EQ(r.raw.w, 398);
  ASSERT_EQ(r.raw.h, 224);
  ASSERT_EQ(r.shown.w, 398);
  ASSERT_EQ(r.shown.h, 224);
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 398; ++x) ASSERT_EQ(r.shown.at(x, y), r.raw.at(x, y)) << x << "," << y;
  // Edge columns repeated outwards over the 39 produced columns a side.
  for (int y = 0; y < 224; ++y) {
    if (y >= kWideMarkerY && y < kWideMarkerY + 8) continue;
    for (int x = 0; x < 39; ++x) ASSERT_EQ(r.raw.at(x, y), r.raw.at(39, y)) << x << "," << y;
    for (int x = 359; x < 398; ++x) ASSERT_EQ(r.raw.at(x, y), r.raw.at(358, y)) << x << "," << y;
  }
  for (int y = kWideMarkerY; y < kWideMarkerY + 8; ++y)
    for (int x = kWideMarkerX; x < kWideMarkerX + 8; ++x) EXPECT_EQ(r.shown.at(x, y), kWideMarker & 0xFFFFFFu);
  EXPECT_NE(err.find("[testcart-wide] frames=70 width=398 height=224 top=0 rows=224\n"), std::string::npos) << err;
}

TEST_F(TestcartPresent, WideVariantIntegerCanvasAtTwiceItsSize) {
  write_file(file("settings.ini"), "[video]\ninteger_scale = 1\n");
  std::string err;
  const Readback r = present(VASK_TESTCART_WIDE, {"--window-size", "796x480", "--widescreen", "16:9"}, &err);
  ASSERT_EQ(r.raw.w, 398);
  ASSERT_EQ(r.raw.h, 240) << "the canvas: 224 rows moved down by 8";
  ASSERT_EQ(r.shown.w, 796);
  ASSERT_EQ(r.shown.h, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 796; ++x) ASSERT_EQ(r.shown.at(x, y), r.raw.at(x / 2, y / 2)) << x << "," << y;
  for (int y : {0, 7, 232, 239}) EXPECT_EQ(r.raw.at(200, y), kWideCanvasFill & 0xFFFFFFu) << y;
  EXPECT_EQ(r.raw.at(kWideMarkerX, 8 + kWideMarkerY), kWideMarker & 0xFFFFFFu) << "game line 8 in canvas row 16";
  EXPECT_NE(err.find("[testcart-wide] frames=70 width=398 height=240 top=8 rows=224\n"), std::string::npos) << err;
}

TEST_F(TestcartPresent, ColumnsVariantDrawsSideColumnsOrBlackBars) {
  env_["GENESIS_WIDESCREEN"] = "1";
  const Readback on = present(VASK_TESTCART_COLUMNS, {"--window-size", "448x252"});
  ASSERT_EQ(on.raw.w, 448) << "(8 + 20) x 16";
  ASSERT_EQ(on.raw.h, 224);
  ASSERT_EQ(on.shown.w, 448);
  ASSERT_EQ(on.shown.h, 252);
  int checked = 0;
  EXPECT_EQ(stretched_mismatches(on.shown, on.raw, nullptr, &checked), 0);
  EXPECT_GT(checked, 10000);
  int lit = 0;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 64; ++x) lit += on.raw.at(x, y) != 0;
  EXPECT_GT(lit, 64 * 224 / 2) << "the VDP drew the side columns";
  env_["VASK_FAKE_COLUMNS_BUSY"] = "1";
  const Readback busy = present(VASK_TESTCART_COLUMNS, {"--window-size", "448x252"});
  ASSERT_EQ(busy.raw.w, 448);
  ASSERT_EQ(busy.shown.h, 252);
  for (int y = 0; y < 252; ++y)
    for (int x : {0, 30, 63, 384, 420, 447}) ASSERT_EQ(busy.shown.at(x, y), 0u) << x << "," << y;
  EXPECT_EQ(stretched_mismatches(busy.shown, busy.raw, nullptr, &checked), 0);
}

// TestcartAOT_columns without the columns asked for is the plain cartridge
// without a video table: with an internal scale the HD renderer redraws each
// frame from its raster record, through the colour model when one is on.
TEST_F(TestcartPresent, HdRendererRedrawsTheFrameThroughTheColourModel) {
  env_["GENESIS_INTERNAL_SCALE"] = "2";
  // The frame's cost at 2x taken as nothing: a busy machine never lowers the
  // scale, whose notice would stand over the picture compared here.
  env_["GENESIS_HD_COST_TEST"] = "2:0";
  std::string err;
  const Readback hd = present(VASK_TESTCART_COLUMNS, {"--window-size", "640x480"}, &err);
  EXPECT_EQ(err.find("[HD_GPU] unavailable"), std::string::npos) << err;
  const size_t stats = err.find("[HD_GPU] frames=");
  ASSERT_NE(stats, std::string::npos) << err;
  EXPECT_GE(atoi(err.c_str() + stats + 16), 60) << "every frame redrawn";
  int checked = 0;
  EXPECT_EQ(stretched_mismatches(hd.shown, hd.raw, nullptr, &checked), 0) << err;
  EXPECT_GT(checked, 10000);
  env_["GENESIS_SCREEN"] = "crt";
  const Readback crt = present(VASK_TESTCART_COLUMNS, {"--window-size", "640x480"}, &err);
  EXPECT_EQ(crt.raw.px, hd.raw.px) << "the raw frame is unchanged";
  ColorLut lut;
  color_lut_build(&lut, SCREEN_KIND_CRT, -1.0);
  EXPECT_EQ(stretched_mismatches(crt.shown, crt.raw, &lut, &checked), 0);
  EXPECT_GT(checked, 10000);
}

// The default desktop fullscreen under an X server without a window manager:
// the window keeps its 640 x 480 while SDL would lay the picture out for the
// whole 1280 x 800 display (a corner of it shown). Half a second on, the
// runner sees the window's own size, goes back to a window, and the whole
// picture is shown in it.
TEST_F(TestcartPresent, FullscreenTheDesktopRefusesStillShowsTheWholePicture) {
  write_file(file("settings.ini"), "[video]\nfullscreen=1\n");
  std::string err;
  const Readback r = present(VASK_TESTCART_COLUMNS, {}, &err);
  EXPECT_NE(err.find("[VIDEO] window 640x480 (4:3)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[VIDEO] fullscreen not granted by the desktop: the window stayed 640x480, not 1280x800; "
                     "windowed\n"),
            std::string::npos)
      << err;
  ASSERT_EQ(r.raw.w, 320);
  ASSERT_EQ(r.raw.h, 224);
  ASSERT_EQ(r.shown.w, 640);
  ASSERT_EQ(r.shown.h, 480);
  int checked = 0;
  EXPECT_EQ(stretched_mismatches(r.shown, r.raw, nullptr, &checked), 0);
  EXPECT_GT(checked, 10000);
}

// The largest internal scale on Mesa's software renderer: held to what its
// textures take (51x), then stepped down by the measured cost of the frames
// until a frame fits the budget, each step to fewer pixels than were drawn,
// each named and each expecting no lower cost a pixel than one measured
// before; 700 frames end well within a minute. Also with the 51x frames
// forced to read as 60 ms (GENESIS_HD_COST_TEST): the first frame at the
// scale that misreading chose is checked alone and the scale steps again.
TEST_F(TestcartPresent, ScaleSixtyFourStepsDownByTheMeasuredCostAndKeepsPace) {
  for (const char* misreading : {"", "51:60"}) {
    SCOPED_TRACE(misreading);
    env_["GENESIS_INTERNAL_SCALE"] = "64";
    env_["GENESIS_HD_COST_TEST"] = misreading;
    const auto started = std::chrono::steady_clock::now();
    const Outcome r = run(VASK_TESTCART, {"--window-size", "640x480", "--max-frames", "700", VASK_E2E_IMAGE});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("[session] loop ended: running=0 frame=700\n"), std::string::npos) << r.err;
#ifdef VASK_SANITIZED
    const long limit = 240;  // the whole machine runs several times slower here
#else
    const long limit = 60;
#endif
    EXPECT_LT(long(seconds.count()), limit) << "a guard against the stall, not a timing";
    EXPECT_NE(r.err.find("[HD_GPU] internal scale 64x lowered to 51x: the renderer's textures hold 16384x16384\n"),
              std::string::npos)
        << r.err;
    // Each target allocated, then each step with the pixels it was measured on.
    std::istringstream lines(r.err);
    unsigned long long drawn = 0;
    int scale = 51, steps = 0;
    double cost_a_pixel = 0;  // the highest measured, in ms
    for (std::string line; std::getline(lines, line);) {
      unsigned rw, rh, w, h, s;
      if (sscanf(line.c_str(), "[HD_GPU] target requested=%ux%u allocated=%ux%u scale=%u", &rw, &rh, &w, &h, &s) ==
          5) {
        EXPECT_EQ(int(s), scale) << line;
        drawn = 1ull * w * h;
      }
      double ms = 0, budget = 0;
      int at = 0, lower = 0;
      if (sscanf(line.c_str(), "[HD_GPU] %lf ms a frame at %dx (%ux%u pixels drawn), budget %lf ms; internal scale "
                 "lowered to %dx", &ms, &at, &w, &h, &budget, &lower) == 6) {
        EXPECT_EQ(at, scale) << line;
        EXPECT_LT(lower, scale) << line;
        EXPECT_LE(1ull * lower * lower * 320 * 224, drawn) << "never to more pixels than were drawn: " << line;
        cost_a_pixel = std::max(cost_a_pixel, ms / (double(w) * h));
        if (lower > 1) {
          EXPECT_LE(double(lower) * lower * 320 * 224 * cost_a_pixel, budget * 1.01)
              << "a step expects no lower cost a pixel than measured: " << line;
        }
        if (steps == 0 && misreading[0]) {
          EXPECT_EQ(ms, 60.0) << line;
        }
        scale = lower;
        ++steps;
      }
    }
    EXPECT_GE(steps, misreading[0] ? 2 : 1) << r.err;
    EXPECT_LE(steps, 6) << "a few steps, each chosen by the cost: " << r.err;
    EXPECT_LT(scale, misreading[0] ? 13 : 51) << r.err;
  }
}

// When even 1x cannot keep the rate and the HD pass takes the time (forced
// here: 20 ms a frame against 1000 frames a second), it is said once.
TEST_F(TestcartPresent, AnHdPassTooSlowAtOneTimesIsSaidOnce) {
  env_["GENESIS_INTERNAL_SCALE"] = "1";
  env_["GENESIS_HD_COST_TEST"] = "1:20";
  const Outcome r =
      run(VASK_TESTCART, {"--window-size", "640x480", "--max-frames", "600", "--target-fps", "1000", VASK_E2E_IMAGE});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(occurrences(r.err, "[HD_GPU] the HD renderer cannot keep 1000.00 frames a second even at 1x: "), 1u)
      << r.err;
}

}  // namespace

// ---- The on-screen notice, read back under Xvfb (testcart_fixture) ---------

// The notice's colours in the band of the window it is drawn in (the top 60
// rows of the 640 x 480 output: 8 logical rows down, 18 high, twice the size).
struct NoticeBand {
  int ok = 0, failed = 0, ink = 0;
};
NoticeBand notice_band(const Picture& shown) {
  NoticeBand b;
  for (int y = 0; y < 60 && y < shown.h; ++y)  // the 640 x 480 output
    for (int x = 0; x < shown.w; ++x) {
      const uint32_t c = shown.at(x, y);
      b.ok += c == 0xF6C66Bu;
      b.failed += c == 0xE0524Au;
      b.ink += c == 0xF2F1EAu;
    }
  return b;
}

// The starting scale's first frames are judged by their own time as soon
// as each is presented (forced here through GENESIS_HD_COST_TEST at 8x on
// TestcartAOT_columns, the plain cartridge, whose first frame is shown
// natively): one frame of 600 ms, a picture already standing still, steps at
// once, so the next is drawn at the lower scale; two of 40 ms in a row step
// before the third; frames of 20 ms, over the budget but not twice it, are
// left to the load guard's half second. The step's notice stands on the last
// present, read back.
TEST_F(TestcartPresent, TheStartingScalesFirstFramesStepDownByTheirOwnTime) {
  struct Case {
    const char* cost;
    const char* frames;
    const char* step;    // the step's line, null: none
    const char* target;  // the lower scale's target, drawn within the frames
  } cases[] = {
      {"8:600", "3", "[HD_GPU] 600.0 ms a frame at 8x (2560x1792 pixels drawn), budget 16.7 ms; internal scale "
                     "lowered to 1x\n",
       "[HD_GPU] target requested=320x224 allocated=320x224 scale=1 "},
      {"8:40", "4", "[HD_GPU] 40.0 ms a frame at 8x (2560x1792 pixels drawn), budget 16.7 ms; internal scale "
                    "lowered to 5x\n",
       "[HD_GPU] target requested=1600x1120 allocated=1600x1120 scale=5 "},
      {"8:20", "10", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost);
    env_["GENESIS_INTERNAL_SCALE"] = "8";
    env_["GENESIS_HD_COST_TEST"] = c.cost;
    env_["VASK_FAKE_READBACK_AT"] = c.frames;
    remove(file("readback.bin").c_str());
    const Outcome r =
        run(VASK_TESTCART_COLUMNS, {"--window-size", "640x480", "--max-frames", c.frames, VASK_E2E_IMAGE});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("[HD_GPU] target requested=2560x1792 allocated=2560x1792 scale=8 "), std::string::npos)
        << r.err;
    Readback shown;
    const std::string bytes = slurp(file("readback.bin"));
    size_t at = 0;
    ASSERT_TRUE(parse_picture(bytes, &at, "shown", &shown.shown)) << r.err;
    const NoticeBand band = notice_band(shown.shown);
    if (c.step) {
      EXPECT_NE(r.err.find(c.step), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.target), std::string::npos) << "a frame drawn at the lower scale: " << r.err;
      EXPECT_GT(band.ok, 100) << "the notice \"Internal resolution lowered to ...\"";
      EXPECT_GT(band.ink, 100);
    } else {
      EXPECT_EQ(r.err.find("internal scale lowered"), std::string::npos) << r.err;
      EXPECT_EQ(band.ok, 0) << "no notice";
    }
  }
}

// A script's save at frame 40, the menu's load of a slot never saved (a
// script's failed load would end the run) and its "Return to Title" refused
// (no cold snapshot) each put their notice in the band of the 70th present;
// without any the band holds none of its colours.
TEST_F(TestcartPresent, SaveAndFailedLoadDrawTheirNotices) {
  struct Case {
    const char* script;       // null: none
    const char* menu_action;  // VASK_FAKE_MENU_ACTION, null: none
    const char* line;
    bool ok, failed;
    bool refuse_snapshot;  // no cold snapshot: "Return to Title" is refused
  } cases[] = {
      {nullptr, nullptr, nullptr, false, false, false},
      {"WAIT 40\nSAVE_STATE native_save_1.bin\n", nullptr, "[SAVE] saved ", true, false, false},
      {nullptr, "40:states.load", "[LOAD] empty/missing ", false, true, false},
      {nullptr, "40:vask.return_to_title", "[session] cold reset FAILED\n", false, true, true},
  };
  for (const Case& c : cases) {
    if (c.refuse_snapshot)
      env_["VASK_FAKE_REFUSE_SNAPSHOT"] = "1";
    else
      env_.erase("VASK_FAKE_REFUSE_SNAPSHOT");
    std::vector<std::string> args = {"--window-size", "640x480"};
    remove(file("native_save_1.bin").c_str());
    if (c.script) {
      write_file(file("notice.script"), c.script);
      args.insert(args.end(), {"--input-script", "notice.script"});
    }
    if (c.menu_action)
      env_["VASK_FAKE_MENU_ACTION"] = c.menu_action;
    else
      env_.erase("VASK_FAKE_MENU_ACTION");
    std::string err;
    const Readback r = present(VASK_TESTCART_FIXTURE, args, &err);
    if (c.line) {
      EXPECT_NE(err.find(c.line), std::string::npos) << err;
    }
    const NoticeBand band = notice_band(r.shown);
    const std::string what = c.script ? c.script : c.menu_action ? c.menu_action : "none";
    EXPECT_EQ(band.ok > 100, c.ok) << what << " ok=" << band.ok;
    EXPECT_EQ(band.failed > 100, c.failed) << what << " failed=" << band.failed;
    EXPECT_EQ(band.ink > 100, c.ok || c.failed) << what << " ink=" << band.ink;
    if ((c.script || c.refuse_snapshot) && getenv("VASK_KEEP_READBACK"))
      std::rename(file("readback.bin").c_str(),
                  (file("readback.bin") + (c.ok ? ".saved" : c.refuse_snapshot ? ".refused" : ".failed")).c_str());
  }
}

// A save the run cannot keep is told from the first frames: a folder in the
// save file's place, and a wrong-sized save beside a ROM of 248 characters,
// whose copy "<name>.srm.bak" would need a 256-byte name (the save is left
// as it is). The 10th present holds the notice's panel, sized for its whole
// text (the 56 characters of the second shrunk to the window) and drawn at
// twice its size, in the failure's colours; a run with no save file yet
// holds none of them there. Each run that cannot keep its save
// ends with exit status 4.
TEST_F(TestcartPresent, ASaveThatCannotBeKeptIsToldInTheWindow) {
  const std::string stem(248, 'a');
  const std::string long_rom = file(stem + ".md");
  write_file(long_rom, slurp(VASK_E2E_IMAGE));
  enum Kind { NONE, FOLDER, UNKEPT };
  const struct {
    const char* what;
    Kind kind;
    std::string rom, notice;
    std::vector<std::string> lines;
  } cases[] = {
      {"no save file yet", NONE, VASK_E2E_IMAGE, "", {"[SRAM] flushed 1024 bytes to " + file("game.srm") + "\n"}},
      {"a folder in its place", FOLDER, VASK_E2E_IMAGE, "Cartridge save off: game.srm: not a regular file",
       {"[SRAM] the cartridge save is off (game.srm: not a regular file); this session's save is lost\n"}},
      {"a wrong-sized save that cannot be kept aside", UNKEPT, long_rom,
       "Cartridge save off: aaaaa....srm: name too long for .bak",
       {"[SRAM] cannot keep the ignored " + file(stem + ".srm") + " as " + file(stem + ".srm.bak") +
            " (File name too long); SRAM is not kept\n",
        "[SRAM] the cartridge save is off (" + stem + ".srm: name too long for .bak); this session's save is lost\n"}},
  };
  env_["VASK_FAKE_READBACK_AT"] = "10";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(file("game.srm").c_str());
    if (c.kind == FOLDER) {
      ASSERT_EQ(mkdir(file("game.srm").c_str(), 0755), 0);
    }
    if (c.kind == UNKEPT) write_file(file(stem + ".srm"), std::string(99, 'W'));
    remove(file("readback.bin").c_str());
    const Outcome r = run(VASK_TESTCART_FIXTURE, {"--window-size", "640x480", "--max-frames", "70", c.rom});
    EXPECT_EQ(r.code, c.kind == NONE ? 0 : 4) << r.err;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(occurrences(r.err, line), 1u) << line << r.err;
    }
    const std::string bytes = slurp(file("readback.bin"));
    size_t at = 0;
    Picture shown;
    ASSERT_TRUE(parse_picture(bytes, &at, "shown", &shown)) << r.err;
    if (getenv("VASK_KEEP_READBACK")) write_file(file(std::string("readback.") + char('0' + c.kind)), bytes);
    const NoticeBand band = notice_band(shown);
    if (c.kind == NONE) {
      EXPECT_EQ(band.failed, 0) << "no notice";
      EXPECT_EQ(band.ink, 0);
      continue;
    }
    EXPECT_GT(band.failed, 100) << "the failure's outline";
    EXPECT_GT(band.ink, 100) << "its text";
    int left = shown.w, right = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < shown.w; ++x)
        if (shown.at(x, y) == 0xE0524Au) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // Its own width, shrunk (the text with it) to the 320-unit area less 16.
    EXPECT_EQ(right - left + 1, 2 * std::min(int(c.notice.size()) * 6 + 12, 320 - 16))
        << "a panel for the whole text: " << c.notice;
    if (c.kind == FOLDER) {
      EXPECT_EQ(rmdir(file("game.srm").c_str()), 0);
    } else {
      EXPECT_EQ(slurp(file(stem + ".srm")), std::string(99, 'W')) << "left as it was";
      EXPECT_FALSE(exists(file(stem + ".srm.bak")));
    }
  }
}

// An integer canvas at twice its size has no logical area: the notice of a
// save at frame 40 grows with the picture all the same ("State 1 saved", 90
// x 18 in the 398 x 240 canvas, at (308, 16) and 180 x 36 on the output).
TEST_F(TestcartPresent, NoticeGrowsWithTheIntegerCanvas) {
  write_file(file("settings.ini"), "[video]\ninteger_scale = 1\n");
  write_file(file("notice.script"), "WAIT 40\nSAVE_STATE native_save_1.bin\n");
  std::string err;
  const Readback r = present(VASK_TESTCART_WIDE,
                             {"--window-size", "796x480", "--widescreen", "16:9", "--input-script", "notice.script"}, &err);
  ASSERT_EQ(r.shown.w, 796) << err;
  int left = r.shown.w, right = -1, top = r.shown.h, bottom = -1;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < r.shown.w; ++x)
      if (r.shown.at(x, y) == 0xF6C66Bu) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(left, 308) << err;
  EXPECT_EQ(right, 308 + 179);
  EXPECT_EQ(top, 16);
  EXPECT_EQ(bottom, 16 + 35);
}

// A game that refuses save states: the slot menu's chord (held from frame 10)
// opens no menu and says so on the screen instead.
TEST_F(TestcartPresent, RefusedStatesAreSaidOnTheScreenAndNoSlotMenuOpens) {
  env_["VASK_FAKE_STATES_REFUSED"] = "1";
  env_["VASK_FAKE_OVERLAY"] = "10-25:5";
  env_["VASK_FAKE_MODAL_CLOSE"] = "1";
  env_["VASK_FAKE_READBACK_AT"] = "40";
  std::string err;
  const Readback r = present(VASK_TESTCART_FIXTURE, {"--window-size", "640x480"}, &err);
  ASSERT_EQ(r.shown.w, 640);
  EXPECT_EQ(err.find("[fixture] modal="), std::string::npos) << err;
  const NoticeBand band = notice_band(r.shown);
  EXPECT_GT(band.failed, 100) << err;
  EXPECT_GT(band.ink, 100) << err;
  // "Save states are not available in this game": 42 characters, wider than
  // the others, so its panel reaches further left.
  int left = r.shown.w;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < r.shown.w; ++x)
      if (r.shown.at(x, y) == 0xE0524Au && x < left) left = x;
  EXPECT_EQ(left, 320 - (42 * 6 + 12)) << "the panel of the 42-character text, centred at twice its size";
  if (getenv("VASK_KEEP_READBACK")) std::rename(file("readback.bin").c_str(), (file("readback.bin") + ".refused").c_str());
}

// ---- The in-game menu on screen (testcart_fixture, pictures read back on request) ----

class TestcartMenuPicture : public TestcartWindow {
 protected:
  void SetUp() override {
    TestcartWindow::SetUp();
    if (IsSkipped()) return;
    env_["LIBGL_ALWAYS_SOFTWARE"] = "1";
    env_["VASK_FAKE_READBACK"] = file("readback.bin");
    env_["VASK_FAKE_READBACK_ASK"] = "1";
  }

  // The next present read back (at most 10 s of waiting), kept in the
  // case's folder as name.
  Picture snap(const Running& p, const char* name) {
    remove(file("readback.bin").c_str());
    write_file(file("readback.bin.ask"), "");
    for (int i = 0; i < 1000 && access(file("readback.bin").c_str(), F_OK) != 0; ++i) usleep(10000);
    rename(file("readback.bin").c_str(), file(name).c_str());
    Readback r;
    const std::string bytes = slurp(file(name));
    size_t at = 0;
    EXPECT_TRUE(parse_picture(bytes, &at, "shown", &r.shown)) << slurp(p.err_path);
    return r.shown;
  }
};

uint32_t rgb_of(const LauncherThemeColor& c) {
  return uint32_t(c.r * 255.0f) << 16 | uint32_t(c.g * 255.0f) << 8 | uint32_t(c.b * 255.0f);
}

// The pixels of colour c, and the leftmost and rightmost columns they lie in.
int count_colour(const Picture& p, uint32_t c, int* left = nullptr, int* right = nullptr) {
  int n = 0, l = p.w, r = -1;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (p.at(x, y) == c) {
        ++n;
        l = std::min(l, x);
        r = std::max(r, x);
      }
  if (left) *left = l;
  if (right) *right = r;
  return n;
}

// The mean of the red, green and blue channels over a column band.
double brightness(const Picture& p, int x0, int x1) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < p.h; y += 2)
    for (int x = x0; x < x1; ++x, ++n) {
      const uint32_t v = p.at(x, y);
      sum += ((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255);
    }
  return n ? sum / (3.0 * n) : 0;
}

TEST_F(TestcartMenuPicture, EscapeShowsTheEmberMenuOverTheDimmedGame) {
  LauncherTheme ember;
  launcher_theme_by_name(&ember, "vask-ember");
  const uint32_t highlight = rgb_of(ember.highlight);
  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});  // windowed
  const Picture before = snap(p, "before.bin");
  ASSERT_GT(before.w, 0);
  EXPECT_EQ(count_colour(before, highlight), 0) << "no menu yet";

  keys(p, {"key", "Escape"});
  const Picture menu = snap(p, "menu.bin");
  int left = 0, right = 0;
  EXPECT_GT(count_colour(menu, highlight, &left, &right), 500) << "the outline and the title";
  // The panel is 244 of the frame's 320 columns, centred.
  EXPECT_NEAR(double(right - left + 1) / menu.w, 244.0 / 320.0, 0.02);
  EXPECT_NEAR(left + right, menu.w, 4);
  // Inside the outline: the panel's colour over the dimmed game, and the
  // title's pixels in the top rows.
  const uint32_t inside = menu.at((left + right) / 2, menu.h / 2);
  EXPECT_NEAR(double((inside >> 16) & 255), 117.0 * 238 / 255, 12.0);
  int title = 0;
  for (int y = menu.h / 20; y < menu.h / 10; ++y)
    for (int x = left + 8; x < (left + right) / 2; ++x) title += menu.at(x, y) == highlight;
  EXPECT_GT(title, 20) << "the title";
  // Beside the panel the game is dimmed at alpha 130.
  const double lit = brightness(before, 0, left - 4), dim = brightness(menu, 0, left - 4);
  ASSERT_GT(lit, 8.0);
  EXPECT_NEAR(dim / lit, 125.0 / 255.0, 0.08);

  keys(p, {"key", "Escape"});
  const Picture after = snap(p, "after.bin");
  EXPECT_EQ(count_colour(after, highlight), 0) << "the menu is closed";
  EXPECT_NEAR(brightness(after, 0, left - 4) / lit, 1.0, 0.1) << "the picture is back";
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
}

// The in-game menu on a full disk: changing Volume says "Not saved: No space
// left on device" where "Saved" stands after a write that worked (the
// message's highlight ink reaches far left of the short word's), the value
// stays for the run, the next change once space is back is written and says
// "Saved", and a change left unwritten is written at the end of the run.
TEST_F(TestcartMenuPicture, AFailedSettingsWriteSaysNotSaved) {
  SmallFs disk;
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const std::string user = disk.root() + "/user";
  ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
  env_["GENESIS_USER_DIR"] = user;  // the pictures are read back outside it
  LauncherTheme ember;
  launcher_theme_by_name(&ember, "vask-ember");
  const uint32_t highlight = rgb_of(ember.highlight);
  // The leftmost highlight pixel of the message row (the bottom tenth of the
  // panel, right of its outline).
  const auto message_left = [&](const Picture& p) {
    int outline_left = 0, outline_right = 0;
    count_colour(p, highlight, &outline_left, &outline_right);
    int left = p.w;
    for (int y = p.h * 86 / 100; y < p.h * 95 / 100; ++y)
      for (int x = outline_left + 4; x < outline_right - 2; ++x)
        if (p.at(x, y) == highlight) left = std::min(left, x);
    return left;
  };
  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  for (const char* key : {"Escape", "Down", "Down", "Return"}) keys(p, {"key", key});
  disk.fill();
  keys(p, {"key", "Left"});
  const Picture refused = snap(p, "refused.bin");
  EXPECT_EQ(occurrences(slurp(p.err_path), "[NOTE] Could not save runtime settings.ini\n"), 1u);
  EXPECT_EQ(slurp(user + "/settings.ini").find("\nvolume = 95\n"), std::string::npos);
  disk.release();
  keys(p, {"key", "Left"});
  const Picture saved = snap(p, "saved.bin");
  EXPECT_NE(slurp(user + "/settings.ini").find("\nvolume = 90\n"), std::string::npos) << "written with space back";
  ASSERT_EQ(refused.w, 640);
  ASSERT_EQ(saved.w, 640);
  const int long_left = message_left(refused), short_left = message_left(saved);
  EXPECT_LT(short_left, saved.w) << "\"Saved\" shows";
  EXPECT_GT(short_left - long_left, 29 * 6 * 2 - 12) << "the 34-character message reaches further left";
  disk.fill();
  keys(p, {"key", "Left"});
  disk.release();
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(slurp(user + "/settings.ini").find("\nvolume = 85\n"), std::string::npos) << "written at the end";
}

// ---- The save-state screens on screen (testcart_fixture, read back on request) ----

// Pixels of the shown picture that differ from text drawn alone by the
// overlay kit at scale k with its corner at (x, y), over the text's box:
// ink where the kit inks, no ink elsewhere; *inked counts the kit's ink.
int glyph_mismatches(const Picture& shown, int x, int y, const char* text, int k, uint32_t ink, int* inked) {
  const int bw = int(strlen(text)) * FONT8_ADVANCE * k, bh = 8 * k;
  std::vector<uint32_t> alone(size_t(bw) * size_t(bh), 0);
  gen_ovl_draw_text(alone.data(), bw, bh, 0, 0, text, 0xFF000000u | ink, k);
  int bad = 0;
  *inked = 0;
  for (int j = 0; j < bh; ++j)
    for (int i = 0; i < bw; ++i) {
      const bool want = (alone[size_t(j) * size_t(bw) + size_t(i)] & 0xFFFFFFu) == ink;
      const int sx = x + i, sy = y + j;
      const bool got = sx >= 0 && sy >= 0 && sx < shown.w && sy < shown.h && shown.at(sx, sy) == ink;
      *inked += want;
      bad += want != got;
    }
  return bad;
}

constexpr uint32_t kOverlayInk = 0xF2F1EAu;

// A key typed into the window, then time for the loop or the modal to take
// it: the modal runs no frames to wait for.
void modal_key(const char* key) {
  xdotool({"key", key});
  usleep(300 * 1000);
}

// F8 and F7 in windows of 640 x 448 (the 4:3 logical area is 597 pixels wide
// there) and 1280 x 800: the help lines of the rewind view and the slot menu
// show every stroke of the font at scale 1, the picture at its own size
// (centred; the rewind view's at the bottom).
TEST_F(TestcartMenuPicture, SlotMenuAndRewindTextKeepEveryStroke) {
  struct Case {
    const char* size;
    int w, h;
  } cases[] = {{"640x448", 640, 448}, {"1280x800", 1280, 800}};
  for (const Case& c : cases) {
    Running p = start_focused({"--window-size", c.size, VASK_E2E_IMAGE});
    wait_frames(p, 30);  // snapshots for the rewind view
    modal_key("F8");
    const Picture rewind = snap(p, "rewind.bin");
    ASSERT_EQ(rewind.w, c.w) << c.size;
    int inked = 0;
    const int rx = (c.w - 640) / 2, ry = c.h - 448;
    EXPECT_EQ(glyph_mismatches(rewind, rx + 20, ry + 313, "0.0 SECONDS BACK  |  LEFT OLDER  RIGHT NEWER", 1,
                               kOverlayInk, &inked),
              0)
        << c.size;
    EXPECT_GT(inked, 300) << c.size;
    modal_key("Escape");
    modal_key("F7");
    const Picture menu = snap(p, "slots.bin");
    const int mx = (c.w - 640) / 2, my = (c.h - 448) / 2;
    EXPECT_EQ(glyph_mismatches(menu, mx + 23, my + 44, "SELECT A SLOT  |  ENTER LOADS  |  S SAVES  |  ESC BACK", 1,
                               kOverlayInk, &inked),
              0)
        << c.size;
    EXPECT_GT(inked, 300) << c.size;
    EXPECT_EQ(glyph_mismatches(menu, mx + 20 + 132, my + 68 + 33, "NEW", 1, kOverlayInk, &inked), 0) << c.size;
    modal_key("Escape");
    Outcome r = finish(p, true);
    EXPECT_EQ(r.code, 0) << r.err;
  }
}

// Window scale 1 (320 x 240): the slot menu and the rewind view grow the
// window to 640 x 480 while they show, so their text has every stroke of the
// font at scale 1 (halved, "S SAVES" read "5 SAVES", "SLOT 8" "BLOT B",
// "ENTER RESTORE" "ENTER MESTORE"); the window is 320 x 240 again once each
// closes.
TEST_F(TestcartMenuPicture, SlotMenuAndRewindAtWindowScaleOneGrowTheWindowAndKeepEveryStroke) {
  write_file(file("settings.ini"), "[video]\nwindow_scale = 1\nfullscreen = 0\n");
  Running p = start_focused({VASK_E2E_IMAGE});
  wait_frames(p, 30);  // snapshots for the rewind view
  const Picture game = snap(p, "game.bin");
  EXPECT_EQ(game.w, 320);
  EXPECT_EQ(game.h, 240);

  modal_key("F7");
  const Picture menu = snap(p, "slots.bin");
  ASSERT_EQ(menu.w, 640);
  ASSERT_EQ(menu.h, 480);
  const int my = 16;  // 640 x 448, centred
  const char* const help = "SELECT A SLOT  |  ENTER LOADS  |  S SAVES  |  ESC BACK";
  int inked = 0;
  EXPECT_EQ(glyph_mismatches(menu, 23, my + 44, help, 1, kOverlayInk, &inked), 0);
  EXPECT_GT(inked, 300);
  // Slot 8: the eighth cell, its label in gold, its placeholder in ink.
  EXPECT_EQ(glyph_mismatches(menu, 227 + 132, my + 300 + 12, "SLOT 8", 1, 0xF6C66Bu, &inked), 0);
  EXPECT_EQ(glyph_mismatches(menu, 227 + 43, my + 300 + 44, "EMPTY", 1, kOverlayInk, &inked), 0);
  // The S of "S SAVES" and the B of "BACK" are not a 5 and an 8; the 8 of
  // "SLOT 8" is not a B.
  const int s_x = 23 + 34 * FONT8_ADVANCE, b_x = 23 + 50 * FONT8_ADVANCE, eight_x = 227 + 132 + 5 * FONT8_ADVANCE;
  EXPECT_EQ(glyph_mismatches(menu, s_x, my + 44, "S", 1, kOverlayInk, &inked), 0);
  EXPECT_GT(glyph_mismatches(menu, s_x, my + 44, "5", 1, kOverlayInk, &inked), 0);
  EXPECT_EQ(glyph_mismatches(menu, b_x, my + 44, "B", 1, kOverlayInk, &inked), 0);
  EXPECT_GT(glyph_mismatches(menu, b_x, my + 44, "8", 1, kOverlayInk, &inked), 0);
  EXPECT_GT(glyph_mismatches(menu, eight_x, my + 312, "B", 1, 0xF6C66Bu, &inked), 0);
  modal_key("Escape");
  const Picture back = snap(p, "back.bin");
  EXPECT_EQ(back.w, 320) << "the window put back";
  EXPECT_EQ(back.h, 240);

  modal_key("F8");
  const Picture rewind = snap(p, "rewind.bin");
  ASSERT_EQ(rewind.w, 640);
  ASSERT_EQ(rewind.h, 480);
  const int ry = 32;  // at the bottom
  EXPECT_EQ(glyph_mismatches(rewind, 20, ry + 436, "ENTER RESTORE  |  ESC CANCEL", 1, kOverlayInk, &inked), 0);
  EXPECT_GT(inked, 150);
  EXPECT_EQ(glyph_mismatches(rewind, 20, ry + 288, "REWIND", 2, 0xF6C66Bu, &inked), 0);
  modal_key("Escape");
  const Picture after = snap(p, "after.bin");
  EXPECT_EQ(after.w, 320);
  EXPECT_EQ(after.h, 240);
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
}

// The in-game menu's Window scale row at 1 gives the window start-up gives
// at scale 1, 320 x 240 for this 4:3 cartridge: the menu's 244-column panel
// shows at its own size, every column of its font kept (in 320 x 224 the
// 4:3 picture was squeezed to 299 columns: "WINDOWED" read "WINDCWED").
TEST_F(TestcartMenuPicture, WindowScaleRowAtOneGivesTheFourThreeWindow) {
  LauncherTheme ember;
  launcher_theme_by_name(&ember, "vask-ember");
  const uint32_t highlight = rgb_of(ember.highlight);
  write_file(file("settings.ini"), "[video]\nwindow_scale = 2\nfullscreen = 0\n");
  Running p = start_focused({VASK_E2E_IMAGE});
  for (const char* key : {"Escape", "Return", "Down", "Left"}) keys(p, {"key", key});
  const Picture menu = snap(p, "menu.bin");
  EXPECT_EQ(menu.w, 320);
  EXPECT_EQ(menu.h, 240);
  int left = 0, right = 0;
  EXPECT_GT(count_colour(menu, highlight, &left, &right), 300);
  EXPECT_EQ(right - left + 1, 244) << "the panel at its own width";
  for (const char* key : {"Escape", "Escape"}) keys(p, {"key", key});
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(slurp(file("settings.ini")).find("\nwindow_scale = 1\n"), std::string::npos) << slurp(file("settings.ini"));
}

// The notices of the rewind and slot overlays: F8 with rewind switched off
// says so and where it is switched on; a restore says how far back it went;
// a save in the slot menu says so below the grid, never over the title.
TEST_F(TestcartMenuPicture, OverlayNoticesSayWhatHappenedAndLeaveTheTitleClear) {
  write_file(file("settings.ini"), "[rewind]\nenabled = 0\n");
  Running off = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  wait_frames(off, 30);
  keys(off, {"key", "F8"});
  const Picture refused = snap(off, "rewind_off.bin");
  Outcome r = finish(off, true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[fixture] modal="), std::string::npos) << "no view opens: " << r.err;
  // The launcher's row first, then the file's key (not "= 1", which reads as
  // the value it has now).
  EXPECT_NE(r.err.find("[rewind] off: tick Rewind under Display in the launcher's Settings, or set enabled = 1 "
                       "under [rewind] in settings.ini\n"),
            std::string::npos)
      << r.err;
  NoticeBand band = notice_band(refused);
  EXPECT_GT(band.failed, 100) << "the notice \"Rewind is off: Settings > Rewind, or ini rewind enabled\"";
  EXPECT_GT(band.ink, 100);
  remove(file("settings.ini").c_str());

  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  wait_frames(p, 30);  // snapshots to go back to
  modal_key("F8");
  modal_key("Left");
  modal_key("Return");
  wait_frames(p, 3);
  const Picture restored = snap(p, "restored.bin");
  band = notice_band(restored);
  EXPECT_GT(band.ok, 100) << "the notice \"Rewound 0.1 seconds\"";
  EXPECT_GT(band.ink, 100);

  modal_key("F7");
  const Picture before = snap(p, "slots_before.bin");
  modal_key("s");
  const Picture after = snap(p, "slots_saved.bin");
  modal_key("Escape");
  r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(before.w, after.w);
  ASSERT_EQ(before.h, after.h);
  // The overlay's 640 x 448 picture in the 640 x 480 window: its title
  // "SAVE STATES" at (22, 20), twice the font's size.
  const int mx = (after.w - 640) / 2, my = (after.h - 448) / 2;
  int title_changed = 0, below_grid = 0;
  for (int y = 0; y < after.h; ++y)
    for (int x = 0; x < after.w; ++x) {
      if (before.at(x, y) == after.at(x, y)) continue;
      if (y >= my + 16 && y < my + 40 && x >= mx + 18 && x < mx + 22 + 11 * 16) ++title_changed;
      if (y >= my + 407 && x >= mx + 200 && x < mx + 440) ++below_grid;
    }
  EXPECT_EQ(title_changed, 0) << "nothing covers the title";
  EXPECT_GT(below_grid, 100) << "the notice \"State 1 saved\" below the grid";
  int inked = 0;
  EXPECT_EQ(glyph_mismatches(after, mx + 22, my + 20, "SAVE STATES", 2, 0xF6C66Bu, &inked), 0);
}

// The in-game menu's Save state (slot 1, chosen at frame 40) writes the
// slot's thumbnail with the state: F7 shows the picture in slot 1's cell, not
// the "SAVED" placeholder.
TEST_F(TestcartMenuPicture, MenuSaveShowsItsThumbnailInTheSlotMenu) {
  env_["VASK_FAKE_MENU_ACTION"] = "40:states.save";
  Running p = start_focused({"--window-size", "640x448", VASK_E2E_IMAGE});
  wait_frames(p, 50);
  EXPECT_NE(slurp(p.err_path).find("[fixture] menu action states.save -> 1"), std::string::npos) << slurp(p.err_path);
  EXPECT_EQ(access(file("native_save_1.bin.thumb").c_str(), F_OK), 0) << "the thumbnail file";
  modal_key("F7");
  const Picture menu = snap(p, "slots.bin");
  // Slot 1's picture area: 120 x 84 at (26, 73).
  int placeholder = 0;
  for (int y = 73; y < 73 + 84; ++y)
    for (int x = 26; x < 26 + 120; ++x) placeholder += menu.at(x, y) == 0x17243Cu;
  EXPECT_LT(placeholder, 120 * 84 / 10) << "the cell shows the thumbnail";
  int inked = 0;
  EXPECT_GT(glyph_mismatches(menu, 20 + 43, 68 + 44, "SAVED", 1, kOverlayInk, &inked), 0) << "no \"SAVED\" text";
  EXPECT_EQ(glyph_mismatches(menu, 20 + 132, 68 + 33, "LOAD", 1, kOverlayInk, &inked), 0);
  modal_key("Escape");
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
}

// F11 in a window: the window goes desktop fullscreen and settings.ini says
// so at once; the Display page's Fullscreen row then reads Borderless, so
// Left takes it back to Windowed (not round to Exclusive), and the file
// agrees after exit.
TEST_F(TestcartMenuPicture, FullscreenRowFollowsTheHotkeyAndIsSaved) {
  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  keys(p, {"key", "F11"});
  EXPECT_EQ(last_fullscreen(slurp(p.err_path)), 1);
  EXPECT_NE(slurp(file("settings.ini")).find("\nfullscreen = 1\n"), std::string::npos) << slurp(file("settings.ini"));
  for (const char* key : {"Escape", "Return", "Left"}) keys(p, {"key", key});
  EXPECT_EQ(last_fullscreen(slurp(p.err_path)), 0) << "Left from Borderless is Windowed";
  for (const char* key : {"Escape", "Escape"}) keys(p, {"key", key});
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(slurp(file("settings.ini")).find("\nfullscreen = 0\n"), std::string::npos) << slurp(file("settings.ini"));
}

// settings.ini's window scale 4 on the 1280 x 800 display: 1280 x 960 does
// not fit, so the window is shrunk to the usable bounds with its 4:3 shape.
TEST_F(TestcartMenuPicture, WindowScaleFourFitsTheDisplay) {
  write_file(file("settings.ini"), "[video]\nwindow_scale = 4\nfullscreen = 0\n");
  Running p = start_focused({VASK_E2E_IMAGE});
  const Picture shown = snap(p, "scale4.bin");
  Outcome r = finish(p, true);
  EXPECT_NE(r.err.find("[VIDEO] window 1280x960 (4:3)\n[VIDEO] window fitted to the display: 1066x800\n"),
            std::string::npos)
      << r.err;
  EXPECT_LE(shown.w, 1280);
  EXPECT_LE(shown.h, 800);
  EXPECT_NEAR(double(shown.w) / shown.h, 4.0 / 3.0, 0.01) << shown.w << "x" << shown.h;
}

// The numbers after label in a tool's output ("Width: 1032", "= 1, 1, 20, 5").
std::vector<int> numbers_after(const std::string& text, const std::string& label) {
  std::vector<int> out;
  const size_t at = text.find(label);
  if (at == std::string::npos) return out;
  std::istringstream line(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
  std::string word;
  while (line >> word) {
    word.erase(std::remove(word.begin(), word.end(), ','), word.end());
    if (!word.empty() && (isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) out.push_back(atoi(word.c_str()));
  }
  return out;
}

// Under a window manager (openbox, started here on the tests' display) the
// window gets a frame only after it is made: scale 4 on the 1280 x 800
// display is fitted once more when the frame is known, so the whole frame,
// the title bar and the bottom edge included, lies on the display.
TEST_F(TestcartMenuPicture, WindowScaleFourFitsWithItsFrameUnderAWindowManager) {
  ASSERT_EQ(access("/usr/bin/openbox", X_OK), 0) << "openbox (scripts/setup)";
  // The earlier cases' windows are gone before a window manager comes.
  for (int i = 0; i < 300 && !xdotool({"search", "--name", "Synthetic Test Cart"}).empty(); ++i) usleep(10000);
  pid_t wm = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char program[] = "/usr/bin/openbox";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(posix_spawn(&wm, program, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Managed once the root names a check window that exists and is
  // openbox's (a property left by an ended window manager names none).
  bool managed = false;
  for (int i = 0; i < 500 && !managed; ++i) {
    const std::string root = run_child("/usr/bin/xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).output;
    const size_t at = root.find("# 0x");
    if (at != std::string::npos) {
      const std::string check = root.substr(at + 2, root.find_first_of(" \n,", at + 2) - at - 2);
      managed = run_child("/usr/bin/xprop", {"-id", check, "_NET_WM_NAME"}).output.find("Openbox") !=
                std::string::npos;
    }
    if (!managed) usleep(10000);
  }
  EXPECT_TRUE(managed) << "openbox did not start";
  usleep(300 * 1000);  // its start-up (the screen's existing windows) done

  write_file(file("settings.ini"), "[video]\nwindow_scale = 4\nfullscreen = 0\n");
  Running p = start_focused({VASK_E2E_IMAGE});
  const std::string id = find_x_window({"--name", "Synthetic Test Cart"}, 100, [] {
    usleep(10000);
    return true;
  });
  if (id.empty()) {
    // Nothing below may wait on a window that is not there.
    kill(p.pid, SIGKILL);
    finish(p, false);
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    FAIL() << "no window under the window manager: " << slurp(p.err_path);
  }
  EXPECT_TRUE(wait_for(p, "[VIDEO] window fitted to the display with its frame: ")) << slurp(p.err_path);
  wait_frames(p, 5);
  const std::string root = run_child("/usr/bin/xwininfo", {"-root"}).output;
  const std::string info = run_child("/usr/bin/xwininfo", {"-id", id}).output;
  const std::vector<int> extents =
      numbers_after(run_child("/usr/bin/xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).output, "=");
  const std::vector<int> x = numbers_after(info, "Absolute upper-left X:"), y = numbers_after(info, "Absolute upper-left Y:");
  const std::vector<int> w = numbers_after(info, "Width:"), h = numbers_after(info, "Height:");
  const std::vector<int> screen_w = numbers_after(root, "Width:"), screen_h = numbers_after(root, "Height:");
  const Picture shown = snap(p, "framed.bin");
  kill(p.pid, SIGINT);
  Outcome r = finish_within(p, 30);
  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(extents.size(), 4u) << "left, right, top, bottom";
  ASSERT_TRUE(x.size() && y.size() && w.size() && h.size() && screen_w.size() && screen_h.size()) << info << root;
  const int left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
  EXPECT_GT(top, 0) << "openbox draws a title bar";
  EXPECT_GE(x[0] - left, 0);
  EXPECT_GE(y[0] - top, 0);
  EXPECT_LE(x[0] + w[0] + right, screen_w[0]);
  EXPECT_LE(y[0] + h[0] + bottom, screen_h[0]) << "the bottom of the window is on the display";
  EXPECT_EQ(shown.w, w[0]);
  EXPECT_EQ(shown.h, h[0]);
  EXPECT_NEAR(double(w[0]) / h[0], 4.0 / 3.0, 0.01) << w[0] << "x" << h[0];
}

// F12 asks for the chip and sound traces, which no build of this system
// keeps: standard error and the screen say so, and no file is written.
TEST_F(TestcartMenuPicture, F12SaysTheTraceIsNotInThisBuild) {
  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  keys(p, {"key", "F12"});
  const Picture shown = snap(p, "f12.bin");
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("[CHIP] trace not compiled in: this build keeps no chip trace and writes no file\n"
                       "[SND] trace not compiled in: this build keeps no sound trace and writes no file\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("GEN_DEV_TRACE"), std::string::npos) << r.err;
  const NoticeBand band = notice_band(shown);
  EXPECT_GT(band.failed, 100) << "the notice's panel";
  EXPECT_GT(band.ink, 100) << "its text";
  EXPECT_FALSE(exists(file("chip_ring.txt")));
  EXPECT_FALSE(exists(file("snd_ring.txt")));
}

// Tab held: the ">>" marker at the bottom right (24 x 18 at (288, 214) of the
// 320 x 240 area, twice that in the 640 x 480 window); gone once let go.
TEST_F(TestcartMenuPicture, FastForwardShowsItsMarkerWhileHeld) {
  Running p = start_focused({"--window-size", "640x480", VASK_E2E_IMAGE});
  xdotool({"keydown", "Tab"});
  wait_frames(p, 10);
  const Picture held = snap(p, "held.bin");
  xdotool({"keyup", "Tab"});
  wait_frames(p, 10);
  const Picture after = snap(p, "after.bin");
  Outcome r = finish(p, true);
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(held.w, 640);
  ASSERT_EQ(after.w, 640);
  const auto marker = [](const Picture& pic) {
    int edge = 0, ink = 0;
    for (int y = 428; y < 464; ++y)
      for (int x = 576; x < 624; ++x) {
        edge += pic.at(x, y) == 0xF6C66Bu;
        ink += pic.at(x, y) == kOverlayInk;
      }
    return std::make_pair(edge, ink);
  };
  EXPECT_EQ(held.at(576, 428), 0xF6C66Bu) << "the marker's corner";
  EXPECT_GT(marker(held).first, 200) << "its outline";
  EXPECT_GT(marker(held).second, 20) << "its arrows";
  EXPECT_EQ(marker(after).first, 0) << "no marker once Tab is up";
}

// scripts/run with the build stood in: a copy of the script in a tree of its
// own whose set-up and cmake do nothing, with the cartridge image linked in and
// as TestcartAOT either a stand-in that writes down its arguments or the
// program itself.
class RunScript : public TestcartProcess {
 protected:
  void SetUp() override {
    TestcartProcess::SetUp();
    tree_ = file("tree");
    for (const char* d : {"", "/bin", "/scripts", "/build", "/build/tests", "/build/tests/cart",
                          "/build/tests/cart/e2e"})
      ASSERT_EQ(mkdir((tree_ + d).c_str(), 0755), 0) << d;
    write_file(tree_ + "/scripts/run", slurp(VASK_RUN_SCRIPT));
    write_file(tree_ + "/scripts/setup", "exit 0\n");
    write_file(tree_ + "/bin/cmake", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod((tree_ + "/bin/cmake").c_str(), 0755), 0);
    ASSERT_EQ(symlink(VASK_E2E_IMAGE, (tree_ + "/build/tests/cart/e2e/game.bin").c_str()), 0);
    env_["PATH"] = tree_ + "/bin:/usr/bin:/bin";
  }
  // The stand-in: its arguments, one a line, and GENESIS_NO_LAUNCHER as it saw them.
  void stand_in() {
    const std::string program = tree_ + "/build/tests/cart/TestcartAOT";
    write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$GENESIS_USER_DIR/args.txt\"\n"
                        "printf '%s\\n' \"${GENESIS_NO_LAUNCHER-unset}\" > \"$GENESIS_USER_DIR/no_launcher.txt\"\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  }
  void real_program() {
    ASSERT_EQ(symlink(VASK_TESTCART, (tree_ + "/build/tests/cart/TestcartAOT").c_str()), 0);
  }
  Outcome run_script(const std::vector<std::string>& args) {
    std::vector<std::string> all = {tree_ + "/scripts/run"};
    all.insert(all.end(), args.begin(), args.end());
    return run("/bin/bash", all);
  }
  std::string tree_;
};

TEST_F(RunScript, WithoutARomArgumentTheTestCartridgeIsTheRomUnlessTheLauncherOpens) {
  const std::string image = "build/tests/cart/e2e/game.bin";
  struct Case {
    const char* what;
    bool window;
    std::vector<std::string> args;
    std::string program_args;  // as the stand-in saw them, one a line
  };
  const std::vector<Case> cases = {
      {"the README's example, in a window", true, {"--max-frames", "600"}, image + "\n--max-frames\n600\n"},
      {"the README's example, headless", false, {"--max-frames", "600"}, image + "\n--max-frames\n600\n"},
      {"an option that skips the launcher", true, {"--no-launcher"}, image + "\n--no-launcher\n"},
      {"a trailing value option takes no value", true, {"--max-frames"}, image + "\n--max-frames\n"},
      {"a value option before a ROM, in a window", true, {"--port", "4000", "/r/own.bin"},
       "--port\n4000\n/r/own.bin\n"},
      {"a value option before a ROM, headless", false, {"--framelog", "f.log", "/r/own.bin"},
       "--framelog\nf.log\n/r/own.bin\n"},
      {"no arguments: the launcher", true, {}, ""},
      {"an option the launcher opens with", true, {"--window-size", "640x448", "--pacing=fiber"},
       "--window-size\n640x448\n--pacing=fiber\n"},
      {"--build-info alone", true, {"--build-info"}, "--build-info\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand_in();
    if (c.window)
      env_["DISPLAY"] = ":99";
    else
      env_.erase("DISPLAY");
    remove(file("args.txt").c_str());
    const Outcome r = run_script(c.args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(slurp(file("args.txt")), c.program_args.empty() ? "\n" : c.program_args);
    EXPECT_EQ(slurp(file("no_launcher.txt")), c.window ? "unset\n" : "1\n");
    remove((tree_ + "/build/tests/cart/TestcartAOT").c_str());
  }
  // GENESIS_NO_LAUNCHER skips the launcher too: the cartridge is the ROM.
  stand_in();
  env_["DISPLAY"] = ":99";
  env_["GENESIS_NO_LAUNCHER"] = "0";
  EXPECT_EQ(run_script({}).code, 0);
  EXPECT_EQ(slurp(file("args.txt")), image + "\n");
}

TEST_F(RunScript, TheReadmeExamplePlaysTheCartridgeHeadless) {
  real_program();
  const Outcome r = run_script({"--max-frames", "60"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("[DONE] 60 frames completed"), std::string::npos) << r.err;
}

TEST_F(RunScript, NoLauncherInAWindowPlaysTheCartridge) {
  if (!use_display()) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  real_program();
  const Outcome r = run_script({"--no-launcher", "--max-frames", "60"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[run] build/tests/cart/TestcartAOT in a window"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("[DONE] 60 frames completed"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << r.err;
}

// SIGTERM, SIGINT and SIGHUP end TestcartAOT through its normal shutdown from
// every screen: its save and settings written, exit status 0 (4 when the save
// cannot be written), nothing of it left running; closing the window inside
// the in-game launcher resumes the game.
TEST(TestcartStop, StopRequestsEndTheRunFromEveryScreen) {
  std::vector<StopCase> cases = stop_cases_each_signal({{"in play", StopScreen::PLAY},
                                                        {"in the first launcher", StopScreen::FIRST_LAUNCHER},
                                                        {"in the in-game launcher", StopScreen::IN_GAME_LAUNCHER}});
  cases.insert(cases.end(),
               {{"the in-game launcher's window closed", StopScreen::IN_GAME_LAUNCHER, 0, false},
                {"SIGTERM in the in-game launcher, the save unwritable", StopScreen::IN_GAME_LAUNCHER, SIGTERM, true},
                {"SIGHUP in play begun from the first launcher", StopScreen::PLAY_AFTER_LAUNCHER, SIGHUP, false},
                {"SIGINT in the Escape menu", StopScreen::ESCAPE_MENU, SIGINT, false},
                {"SIGHUP in the slot grid", StopScreen::SLOT_GRID, SIGHUP, false},
                {"SIGINT in the rewind strip", StopScreen::REWIND_STRIP, SIGINT, false},
                {"SIGTERM in the ROM dialog", StopScreen::ROM_DIALOG, SIGTERM, false},
                {"SIGHUP in the ROM dialog", StopScreen::ROM_DIALOG, SIGHUP, false}});
  expect_stop_requests_end_runs({VASK_TESTCART, VASK_E2E_IMAGE, "game.srm", 1024, "[rewind] snapshot size", "TestcartAOT"},
                                test_work_dir(VASK_TEST_WORK_DIR) + "/TestcartStop", cases);
}
