/*
 * Answers questions about the running process from /proc, the environment and system calls, and
 * starts, probes and signals other processes. Most functions stand alone and report failure by
 * their return value; state kept between calls is the cycle counter's descriptor and the
 * stop-request record. That record is filled by a signal handler which stands in front of the
 * handlers found at catch time and calls them in turn. Catching saves those handlers, and
 * releasing puts them back, so a catch has to come before the release that undoes it.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

int platform_user_shadow_stack_enabled(void) {
  // Linux reports enabled x86 user features as "x86_Thread_features: shstk ...".
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[512];
  int enabled = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "x86_Thread_features:", 20) == 0) {
      if (std::strstr(line + 20, "shstk")) enabled = 1;
      break;
    }
  }
  std::fclose(f);
  return enabled;
}

int platform_program_folder(char* out, unsigned long cap) {
  // Two bytes are the least that hold "." or "/" with its NUL.
  if (!out || cap < 2) return 0;
  char path[4096];
  // readlink adds no NUL, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  char* slash = nullptr;
  if (n > 0) {
    path[n] = 0;
    slash = std::strrchr(path, '/');
  }
  // The offset of the last slash is the folder's length, and one more byte is for the NUL:
  // "/opt/game/run" has it at 9 and needs a cap of 10.
  if (!slash || (unsigned long)(slash - path) + 1 > cap) {
    std::strcpy(out, ".");
    return 0;
  }
  if (slash == path) slash++;  // the root folder itself
  *slash = 0;
  std::strcpy(out, path);
  return 1;
}

int platform_stdout_write(const void* bytes, size_t length) {
  signal(SIGPIPE, SIG_IGN);
  // Text still buffered in stdio goes out first, or the direct writes below would overtake it.
  if (std::fflush(stdout) != 0) return 0;
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    p += n;
    length -= size_t(n);
  }
  return 1;
}

// Only the first character decides: "0" and "01" are off, while "1" and "false" are on.
int platform_flag_value(const char* value) { return value && value[0] && value[0] != '0'; }

int platform_env_flag(const char* name) { return name && platform_flag_value(std::getenv(name)); }

int platform_env_remove(const char* name) {
  if (!name || !name[0] || std::strchr(name, '=')) return 0;
  return unsetenv(name) == 0;
}

unsigned long platform_process_id(void) { return (unsigned long)getpid(); }

int platform_process_alive(unsigned long pid) {
  // To kill, 0 means the caller's process group and negative ids mean groups too, so ids that
  // would turn into those are refused.
  if (pid == 0 || pid > 0x7FFFFFFFul) return 0;
  // Signal 0 delivers nothing and only checks the target. EPERM means the process exists but
  // belongs to someone else. A child that has ended but was not yet waited for still counts as
  // alive.
  return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int platform_process_signal(long pid, int signal_number) {
  if (pid <= 0 || pid > 0x7FFFFFFFl) return 0;
  return kill(pid_t(pid), signal_number) == 0;
}

int platform_program_path(char* out, unsigned long cap) {
  if (!out || cap == 0) return 0;
  out[0] = 0;
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // A completely filled buffer may hold a cut-off path, so it counts as a failure.
  if (n <= 0 || (size_t)n >= sizeof path || (unsigned long)n >= cap) return 0;
  std::memcpy(out, path, size_t(n));
  out[n] = 0;
  return 1;
}

int platform_process_run(const char* const* argv, char* out, unsigned long cap, int* exit_code) {
  if (out && cap) out[0] = 0;
  if (!argv || !argv[0]) return 0;
  int output[2];
  int failure[2];  // the child writes errno here when exec fails; closed by a good exec
  if (pipe2(output, O_CLOEXEC) != 0) return 0;
  if (pipe2(failure, O_CLOEXEC) != 0) {
    close(output[0]);
    close(output[1]);
    return 0;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    close(output[0]);
    close(output[1]);
    close(failure[0]);
    close(failure[1]);
    return 0;
  }
  if (pid == 0) {
    dup2(output[1], STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
    execvp(argv[0], const_cast<char* const*>(argv));
    const int error = errno;
    ssize_t ignored = write(failure[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  // The parent's copies of the write ends must go, or the reads below would never see end of file.
  close(output[1]);
  close(failure[1]);
  unsigned long kept = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output beyond cap is still read and dropped, so the child never blocks on a full pipe.
    for (ssize_t i = 0; i < n && out && kept + 1 < cap; ++i) out[kept++] = buffer[i];
  }
  if (out && cap) out[kept] = 0;
  close(output[0]);
  int exec_error = 0;
  ssize_t got;
  // A successful exec closes the pipe and gives 0 bytes here; a failed one delivers a whole int.
  // This tells a failed start from a program that itself exits with 127.
  do {
    got = read(failure[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(failure[0]);
  int status = 0;
  // The child is reaped before the exec result is looked at, so a failed start leaves no zombie.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  if (got == (ssize_t)sizeof exec_error) return 0;
  if (!WIFEXITED(status)) return 0;
  if (exit_code) *exit_code = WEXITSTATUS(status);
  return 1;
}

double platform_process_cpu_seconds(void) {
  timespec t = {};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

uint64_t platform_process_cpu_cycles(void) {
  // The counter follows the threads started after it opens (inherit); the
  // kernel's own cycles are left out, as unprivileged processes must.
  static int s_fd = -2;
  // -2 means not tried yet and -1 means refused, so a failed open is not repeated.
  if (s_fd == -2) {
    perf_event_attr attr = {};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_CPU_CYCLES;
    attr.inherit = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    s_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (s_fd < 0) s_fd = -1;
  }
  if (s_fd < 0) return 0;
  uint64_t count = 0;
  if (read(s_fd, &count, sizeof count) != ssize_t(sizeof count)) return 0;
  return count;
}

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t s_stop_signal;
// Indexed by stop_index, whose order must match kStopSignals. An entry never filled is zero, which
// reads as SIG_DFL, so nothing is called for it.
struct sigaction s_stop_before[3];
struct sigaction s_stop_action;

int stop_index(int signal_number) { return signal_number == SIGTERM ? 0 : signal_number == SIGINT ? 1 : 2; }

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  if (!s_stop_signal) s_stop_signal = signal_number;
  // A SIGHUP is handed on as SIGTERM, through SIGTERM's saved handler; the one saved for SIGHUP
  // serves only the release.
  const int passed = signal_number == SIGHUP ? SIGTERM : signal_number;
  const struct sigaction& before = s_stop_before[stop_index(passed)];
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(passed);
    // SDL's handler puts itself back in place; ours goes back over it.
    sigaction(passed, &s_stop_action, nullptr);
  }
  errno = saved_errno;
}

}  // namespace

void platform_stop_requests_catch(void) {
  s_stop_action.sa_handler = on_stop_signal;
  sigemptyset(&s_stop_action.sa_mask);
  // Each stop signal blocks the other two while the handler runs, so it is not interrupted by
  // another.
  for (int s : kStopSignals) sigaddset(&s_stop_action.sa_mask, s);
  s_stop_action.sa_flags = SA_RESTART;
  for (int s : kStopSignals) {
    struct sigaction now = {};
    if (sigaction(s, nullptr, &now) != 0) continue;
    // Saving our own handler as the earlier one would make it call itself without end on the next
    // signal.
    if (now.sa_handler == on_stop_signal || (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)) continue;
    // Saved before the handler goes in, since a signal may arrive right after.
    s_stop_before[stop_index(s)] = now;
    sigaction(s, &s_stop_action, nullptr);
  }
}

int platform_stop_requested(void) { return int(s_stop_signal); }

void platform_stop_requests_release(void) {
  for (int s : kStopSignals) {
    struct sigaction now = {};
    // A handler someone else installed since the catch is left alone.
    if (sigaction(s, nullptr, &now) != 0 || now.sa_handler != on_stop_signal) continue;
    sigaction(s, &s_stop_before[stop_index(s)], nullptr);
  }
}

const char* platform_signal_name(int signal_number) {
  static const struct {
    int number;
    const char* name;
  } kNames[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
                {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
                {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
  for (const auto& n : kNames)
    if (n.number == signal_number) return n.name;
  return nullptr;
}

int platform_process_spawn(const char* program, const char* const* argv, const char* folder, long* pid) {
  if (!program || !argv || !argv[0] || !folder) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, and platform_stdout_write ignores SIGPIPE, so the
  // child needs it reset.
  sigaddset(&defaults, SIGPIPE);
  pid_t child = 0;
  bool ok = posix_spawn_file_actions_addchdir_np(&actions, folder) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  // posix_spawn returns the error number itself. The child is not waited for here, so reaping it
  // is left to the caller.
  if (ok) ok = posix_spawn(&child, program, &actions, &attributes, const_cast<char* const*>(argv), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (ok && pid) *pid = long(child);
  return ok ? 1 : 0;
}
