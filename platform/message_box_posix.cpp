#include "platform/message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/message_box_internal.h"
#include "platform/process.h"

namespace {

// The list of the children the thread showing the box made
// ("/proc/<pid>/task/<tid>/children"), and the ones it had before the box:
// SDL's box runs in a child process of its own, which a stop request has to
// end, or the box stays on screen. Read with calls a signal handler may make.
char s_children[64];
pid_t s_box_owner = 0;
constexpr int kKnownMax = 64;
long s_known[kKnownMax];
int s_known_count = 0;

// Calls each(pid) for every child in the list; false when it cannot be read.
template <typename Each>
bool each_child(Each each) {
  const int fd = open(s_children, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char list[1024];
  const ssize_t n = read(fd, list, sizeof list - 1);
  close(fd);
  if (n < 0) return false;
  list[n] = 0;
  long pid = 0;
  for (const char* p = list;; ++p) {
    if (*p >= '0' && *p <= '9') {
      pid = pid * 10 + (*p - '0');
      continue;
    }
    if (pid > 0) each(pid);
    pid = 0;
    if (!*p) break;
  }
  return true;
}

void end_children(int signal_number) {
  each_child([signal_number](long pid) {
    for (int i = 0; i < s_known_count; ++i)
      if (s_known[i] == pid) return;
    kill(pid_t(pid), signal_number);
  });
}

// The stop requests while the box shows, and what was in place for each.
constexpr int kBoxStops[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction s_box_before[3];
bool s_box_caught[3];
struct sigaction s_box_action;
volatile sig_atomic_t s_box_stopped = 0;

void catch_in_box(void) {
  for (int i = 0; i < 3; ++i)
    if (s_box_caught[i]) sigaction(kBoxStops[i], &s_box_action, nullptr);
}

// A stop request ends the box, not the program: its process is ended, the
// request goes on to the handler in place before (the program's own, which
// ends its loops), and the box returns, so that a refused start still ends
// as one. The box's process inherited this handler and ends by the signal.
void stop_in_box(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (getpid() != s_box_owner) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    errno = saved_errno;
    return;
  }
  s_box_stopped = signal_number;
  end_children(signal_number);
  const int i = signal_number == SIGTERM ? 0 : signal_number == SIGINT ? 1 : 2;
  const struct sigaction& before = s_box_before[i];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  }
  // A handler passed to may have put itself (or another) back in place.
  catch_in_box();
  errno = saved_errno;
}

// Characters of a line of the box: SDL's box is as wide as its longest line
// and is never wrapped by SDL, so a line wider than the screen loses its end.
// About 10 pixels a character leaves room for its wide font; 80 at most reads
// well.
int box_columns() {
  int columns = 80;
  SDL_Rect r;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0)
    columns = SDL_min(columns, SDL_max(20, (r.w - 100) / 10));
  return columns;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string platform_message_wrap(const char* text, int columns) {
  if (!text) return std::string();
  if (columns < 1) columns = 1;
  std::string out;
  const char* line = text;
  for (;;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    // One source line, cut into pieces of at most columns characters.
    const char* p = line;
    while (p < end) {
      const char* q = p;
      int count = 0;
      const char* blank = nullptr;  // the last blank within the piece
      const char* slash = nullptr;  // just after the last "/" within it
      while (q < end && count < columns) {
        if (*q == ' ') blank = q;
        if (*q == '/') slash = q + 1;
        ++q;
        while (q < end && continuation(static_cast<unsigned char>(*q))) ++q;
        ++count;
      }
      if (q < end && *q == ' ') blank = q;  // the piece ends right before a blank
      const char* cut = q;
      const char* next = q;
      if (q < end) {
        if (blank && blank > p) {
          cut = blank;
          next = blank + 1;
        } else if (slash && slash < q) {
          cut = next = slash;
        }
      }
      out.append(p, size_t(cut - p));
      p = next;
      if (p < end) out += '\n';
    }
    if (!*end) break;
    out += '\n';
    line = end + 1;
  }
  return out;
}

void platform_message_box(const char* title, const char* text, PlatformMessageKind kind) {
  if (!text) text = "";
  const size_t n = std::strlen(text);
  std::fputs(text, stderr);
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
  if (platform_message_boxes_off()) return;
  // SDL needs no initialisation for this box; without a display it fails and
  // the text above is all there is.
  const Uint32 flags = kind == PLATFORM_MESSAGE_ERROR  ? SDL_MESSAGEBOX_ERROR
                      : kind == PLATFORM_MESSAGE_INFO ? SDL_MESSAGEBOX_INFORMATION
                                                      : 0;
  const std::string wrapped = platform_message_wrap(text, box_columns());
  // The box runs a loop of its own that never sees the quit event SDL's
  // handler makes of a stop request: while it is up, a stop request ends the
  // box's process and the box (stop_in_box). One that came before is not
  // kept waiting by a box at all; the text above told it.
  if (platform_stop_requested()) return;
  s_box_owner = getpid();
  std::snprintf(s_children, sizeof s_children, "/proc/%ld/task/%ld/children", long(s_box_owner),
                long(syscall(SYS_gettid)));
  s_known_count = 0;
  each_child([](long pid) {
    if (s_known_count < kKnownMax) s_known[s_known_count++] = pid;
  });
  s_box_stopped = 0;
  s_box_action.sa_sigaction = stop_in_box;
  sigemptyset(&s_box_action.sa_mask);
  for (int stop : kBoxStops) sigaddset(&s_box_action.sa_mask, stop);
  s_box_action.sa_flags = SA_SIGINFO | SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    // A request ignored (nohup) stays ignored.
    s_box_caught[i] = sigaction(kBoxStops[i], nullptr, &s_box_before[i]) == 0 &&
                      ((s_box_before[i].sa_flags & SA_SIGINFO) || s_box_before[i].sa_handler != SIG_IGN);
  }
  catch_in_box();
  if (!s_box_stopped) SDL_ShowSimpleMessageBox(flags, title ? title : "", wrapped.c_str(), nullptr);
  for (int i = 0; i < 3; ++i)
    if (s_box_caught[i]) sigaction(kBoxStops[i], &s_box_before[i], nullptr);
}

int platform_message_boxes_off(void) { return platform_env_flag("VASK_NO_MESSAGE_BOX"); }
