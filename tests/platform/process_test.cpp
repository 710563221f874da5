// The running process: its program file and folder, and running a program
// with its output and exit code captured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"

TEST(PlatformProcess, ProgramFolderIsWhereTheTestLives) {
  char folder[1024];
  ASSERT_EQ(platform_program_folder(folder, sizeof folder), 1);
  EXPECT_STREQ(folder, VASK_TEST_BINARY_DIR);
}

TEST(PlatformProcess, ProgramFolderRefusesASmallBuffer) {
  char folder[4] = "xyz";
  EXPECT_EQ(platform_program_folder(folder, sizeof folder), 0);
  EXPECT_STREQ(folder, ".");
  EXPECT_EQ(platform_program_folder(nullptr, 16), 0);
}

TEST(PlatformProcess, ProgramPathIsTheTestItself) {
  char path[1024];
  ASSERT_EQ(platform_program_path(path, sizeof path), 1);
  EXPECT_STREQ(path, VASK_TEST_BINARY_DIR "/platform_process_test");
  char small[8] = "xyz";
  EXPECT_EQ(platform_program_path(small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(PlatformProcess, RunCapturesOutputAndExitCode) {
  char out[64];
  int code = -1;
  const char* echo[] = {"printf", "%s|%s", "two words", "*.bin", nullptr};
  ASSERT_EQ(platform_process_run(echo, out, sizeof out, &code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(out, "two words|*.bin") << "arguments reach the program as given, no shell";
  const char* fails[] = {"false", nullptr};
  ASSERT_EQ(platform_process_run(fails, out, sizeof out, &code), 1);
  EXPECT_EQ(code, 1);
  char small[4];
  const char* longer[] = {"printf", "abcdef", nullptr};
  ASSERT_EQ(platform_process_run(longer, small, sizeof small, &code), 1);
  EXPECT_STREQ(small, "abc");
}

TEST(PlatformProcess, MissingProgramIsNotStarted) {
  char out[8] = "x";
  int code = -1;
  const char* missing[] = {"vask-no-such-program", nullptr};
  EXPECT_EQ(platform_process_run(missing, out, sizeof out, &code), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(platform_process_run(nullptr, out, sizeof out, &code), 0);
}

// A switch counts as set when it is non-empty and does not start with "0".
TEST(PlatformProcess, SwitchRule) {
  const struct {
    const char* value;  // null: unset
    int set;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"0yes", 0}, {"1", 1}, {"no", 1}, {" 0", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(platform_flag_value(c.value), c.set);
    if (c.value)
      setenv("VASK_TEST_SWITCH", c.value, 1);
    else
      unsetenv("VASK_TEST_SWITCH");
    EXPECT_EQ(platform_env_flag("VASK_TEST_SWITCH"), c.set);
  }
  unsetenv("VASK_TEST_SWITCH");
  EXPECT_EQ(platform_env_flag(nullptr), 0);
}

namespace {

// A handler like SDL's: it counts the signal it gets and puts itself back.
volatile sig_atomic_t s_passed_term, s_passed_int;
void quit_like_sdl(int signal_number) {
  if (signal_number == SIGTERM) s_passed_term = s_passed_term + 1;
  if (signal_number == SIGINT) s_passed_int = s_passed_int + 1;
  signal(signal_number, quit_like_sdl);
}

// Runs a stop-request case in a child; its exit code is 0 when every check
// held, else the number of the first that failed.
int stop_case(int before, int raised, int expect_term, int expect_int) {
  const pid_t child = fork();
  if (child == 0) {
    if (before == 1) {
      signal(SIGTERM, quit_like_sdl);
      signal(SIGINT, quit_like_sdl);
    }
    if (before == 2) signal(raised, SIG_IGN);
    platform_stop_requests_catch();
    platform_stop_requests_catch();
    if (before == 3) {
      // Released before SDL starts: SDL_Init finds the default again and
      // puts its handler in place, which the next catch passes on to.
      platform_stop_requests_release();
      struct sigaction now = {};
      sigaction(raised, nullptr, &now);
      if (now.sa_handler != SIG_DFL) _exit(14);
      signal(SIGTERM, quit_like_sdl);
      signal(SIGINT, quit_like_sdl);
      platform_stop_requests_catch();
    }
    if (platform_stop_requested() != 0) _exit(10);
    raise(raised);
    raise(raised);  // the handler is still ours after the one before put itself back
    if (platform_stop_requested() != (before == 2 ? 0 : raised)) _exit(11);
    if (s_passed_term != expect_term) _exit(12);
    if (s_passed_int != expect_int) _exit(13);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

// Each stop signal is recorded and passed on to the handler there before
// (SIGHUP to SIGTERM's); one ignored at start stays ignored; a release puts
// the handlers found back, so SDL can install its own.
TEST(PlatformProcess, StopRequestsAreRecordedAndPassedOn) {
  const struct {
    const char* what;
    int before;  // 0 default, 1 a handler like SDL's, 2 ignored, 3 released and SDL's installed after
    int raised, term, interrupt;
  } cases[] = {
      {"SIGTERM alone", 0, SIGTERM, 0, 0},  {"SIGHUP alone", 0, SIGHUP, 0, 0},
      {"SIGTERM to SDL", 1, SIGTERM, 2, 0}, {"SIGINT to SDL", 1, SIGINT, 0, 2},
      {"SIGHUP to SDL's SIGTERM", 1, SIGHUP, 2, 0}, {"SIGHUP under nohup", 2, SIGHUP, 0, 0},
      {"SIGINT to SDL after a release", 3, SIGINT, 0, 2}, {"SIGHUP to SDL after a release", 3, SIGHUP, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stop_case(c.before, c.raised, c.term, c.interrupt), 0);
  }
}
