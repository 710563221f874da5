// hub_fake_game: a game program for the hub's tests. Appends to $HUB_FAKE_LOG
// "arg=%s" per argument, "cwd=%s", "user=%s" ($GENESIS_USER_DIR) and
// "fds=%d" (descriptors open above the three standard streams), waits while
// $HUB_FAKE_HOLD names an existing file, appends $HUB_FAKE_REFUSAL as a
// "start-up refused" entry to the crash log of its user folder
// ($GENESIS_USER_DIR/last_error.log), as the game programs do when they
// refuse to start, and exits with $HUB_FAKE_EXIT (default 0), or ends by
// the signal $HUB_FAKE_SIGNAL names (a number) without a core file. A stop
// request (SIGTERM, SIGINT, SIGHUP) ends the wait as a game's normal
// shutdown: "stop=%d" with the first one's number goes to the log, and
// $HUB_FAKE_SAVE, when set, is written ("saved") as a game writes its save
// at a normal end. $HUB_FAKE_DEAF set: the stop requests are ignored.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile sig_atomic_t s_stop = 0;

void on_stop(int signal_number) {
  if (!s_stop) s_stop = signal_number;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction stop = {};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  const char* deaf = std::getenv("HUB_FAKE_DEAF");
  if (deaf && deaf[0]) stop.sa_handler = SIG_IGN;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &stop, nullptr);
  int open_fds = 0;
  for (int fd = 3; fd < 1024; ++fd) open_fds += fcntl(fd, F_GETFD) != -1;
  const char* user = std::getenv("GENESIS_USER_DIR");
  const char* log = std::getenv("HUB_FAKE_LOG");
  if (log && log[0]) {
    if (FILE* f = std::fopen(log, "a")) {
      for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
      char cwd[4096];
      std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "");
      std::fprintf(f, "user=%s\n", user ? user : "");
      std::fprintf(f, "fds=%d\n", open_fds);
      std::fclose(f);
    }
  }
  const char* hold = std::getenv("HUB_FAKE_HOLD");
  while (!s_stop && hold && hold[0] && access(hold, F_OK) == 0) usleep(10000);
  if (s_stop && log && log[0]) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "stop=%d\n", int(s_stop));
      std::fclose(f);
    }
  }
  const char* save = std::getenv("HUB_FAKE_SAVE");
  if (save && save[0]) {
    if (FILE* f = std::fopen(save, "w")) {
      std::fputs("saved\n", f);
      std::fclose(f);
    }
  }
  const char* refusal = std::getenv("HUB_FAKE_REFUSAL");
  if (refusal && refusal[0] && user && user[0]) {
    const std::string log = std::string(user) + "/last_error.log";
    if (FILE* f = std::fopen(log.c_str(), "a")) {
      std::fprintf(f, "\n\n========== start-up refused @ 2026-01-02 03:04:05 ==========\n%s\n", refusal);
      std::fclose(f);
    }
  }
  const char* signal_number = std::getenv("HUB_FAKE_SIGNAL");
  if (signal_number && signal_number[0]) {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(std::atoi(signal_number), SIG_DFL);
    raise(std::atoi(signal_number));
  }
  const char* code = std::getenv("HUB_FAKE_EXIT");
  return code && code[0] ? std::atoi(code) : 0;
}
