/*
 * Runs zenity or kdialog as a child process and turns its exit status and standard output into a
 * chosen, cancelled or failed result. A start looks the program up on PATH, builds its argument
 * list and spawns it with a pipe on its standard output; polls then empty the pipe without
 * blocking and check whether the child has ended. Child ids are also kept in a small table that an
 * exit handler walks, so code that reaps a child must clear both its slot there and the dialog's
 * own pid. The waiting calls are loops over the same start, poll and cancel steps.
 */
#include "platform/dialog.h"
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// "*.bin;*.md" -> "*.bin *.md"; "*.*" -> "*".
std::string pattern_list(const char* patterns) {
  std::string out;
  const char* p = patterns ? patterns : "";
  while (*p) {
    const char* end = strchr(p, ';');
    std::string one(p, end ? size_t(end - p) : strlen(p));
    if (one == "*.*") one = "*";
    // An empty piece is skipped, so "*.bin;;*.md;" still gives "*.bin *.md". When no piece is
    // left, or patterns is null, the result is "*".
    if (!one.empty()) {
      if (!out.empty()) out += ' ';
      out += one;
    }
    if (!end) break;
    p = end + 1;
  }
  return out.empty() ? "*" : out;
}

// The program's full path from PATH; empty when it is not there.
std::string find_program(const char* name) {
  const char* path = getenv("PATH");
  if (!path) return {};
  const char* p = path;
  for (;;) {
    const char* end = strchr(p, ':');
    std::string dir(p, end ? size_t(end - p) : strlen(p));
    // An empty entry in PATH means the working folder: "/usr/bin::/bin" tries /usr/bin, then ".",
    // then /bin.
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (!end) return {};
    p = end + 1;
  }
}

// Values are joined to their option with "=", so a title that begins with "-" stays a value. A
// filter named "ROM" with "*.bin;*.md" becomes "--file-filter=ROM | *.bin *.md".
std::vector<std::string> zenity_args(const PlatformDialogRequest& r) {
  const std::string title = r.title ? r.title : "";
  std::vector<std::string> a = {"zenity"};
  if (r.kind == PLATFORM_DIALOG_WARNING) {
    a.push_back("--warning");
    a.push_back("--title=" + title);
    a.push_back(std::string("--text=") + (r.text ? r.text : ""));
    return a;
  }
  a.push_back("--file-selection");
  a.push_back("--title=" + title);
  if (r.kind == PLATFORM_DIALOG_SAVE) {
    a.push_back("--save");
    if (!r.keep_existing) a.push_back("--confirm-overwrite");
  }
  if (r.kind == PLATFORM_DIALOG_FOLDER) {
    a.push_back("--directory");
    // The added "/" marks the path as a folder to start in, not as an entry to select in its
    // parent.
    if (r.start_folder && *r.start_folder) a.push_back(std::string("--filename=") + r.start_folder + "/");
  }
  if (r.kind != PLATFORM_DIALOG_FOLDER && r.start_file && *r.start_file)
    a.push_back(std::string("--filename=") + r.start_file);
  if (r.kind != PLATFORM_DIALOG_FOLDER)
    for (int i = 0; i < r.filter_count; ++i)
      a.push_back(std::string("--file-filter=") + (r.filters[i].name ? r.filters[i].name : "") + " | " +
                  pattern_list(r.filters[i].patterns));
  return a;
}

std::vector<std::string> kdialog_args(const PlatformDialogRequest& r) {
  std::vector<std::string> a = {"kdialog", "--title", r.title ? r.title : ""};
  if (r.kind == PLATFORM_DIALOG_WARNING) {
    a.push_back("--sorry");
    a.push_back(r.text ? r.text : "");
    return a;
  }
  // The start path is positional and comes before the filter, so one must be passed even when the
  // request names none. Outside the folder dialog a start_file takes the place of start_folder.
  const char* start = r.start_folder && *r.start_folder ? r.start_folder : ".";
  if (r.kind != PLATFORM_DIALOG_FOLDER && r.start_file && *r.start_file) start = r.start_file;
  a.push_back(r.kind == PLATFORM_DIALOG_FOLDER ? "--getexistingdirectory"
              : r.kind == PLATFORM_DIALOG_SAVE ? "--getsavefilename"
                                               : "--getopenfilename");
  // A relative path that begins with "-" would be read as an option.
  a.push_back(start[0] == '-' ? std::string("./") + start : std::string(start));
  if (r.kind == PLATFORM_DIALOG_FOLDER) return a;
  // One filter to a line, patterns before the name: "*.bin *.md|ROM".
  std::string filter;
  for (int i = 0; i < r.filter_count; ++i) {
    if (!filter.empty()) filter += '\n';
    filter += pattern_list(r.filters[i].patterns) + "|" + (r.filters[i].name ? r.filters[i].name : "");
  }
  if (!filter.empty()) a.push_back(filter);
  return a;
}

// The dialog programs started and not yet reaped: a program that ends
// leaves none of its dialogs on the screen.
constexpr int kOpenMax = 8;
// A slot of 0 is free; otherwise it holds the pid of a child that still has to be waited for.
pid_t s_open[kOpenMax];

// Runs at a normal exit, through atexit. The wait after the signal reaps the child before the
// program itself goes.
void end_open_dialogs() {
  for (pid_t& pid : s_open) {
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = 0;
  }
}

void note_open(pid_t pid) {
  static bool s_ending_registered = false;
  // Registered with the first dialog. If atexit fails the flag stays false, so the next start
  // tries again.
  if (!s_ending_registered) s_ending_registered = atexit(end_open_dialogs) == 0;
  for (pid_t& slot : s_open)
    if (slot <= 0) {
      slot = pid;
      return;
    }
}

void note_reaped(pid_t pid) {
  // Once a child is reaped the system may reuse its pid; a slot left filled would make the exit
  // handler signal an unrelated process.
  for (pid_t& slot : s_open)
    if (slot == pid) slot = 0;
}

int spawn(PlatformDialog* d, const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  // The read end must not block: drain reads until the pipe is empty and would otherwise hang for
  // as long as the dialog is open.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);  // the copy on fd 1 stays open across exec
  // These pointers lead into the strings of args, which must stay unchanged until posix_spawn
  // returns.
  std::vector<char*> argv;
  for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the pipe would not report its end when the
  // child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return 0;
  }
  note_open(pid);
  d->pid = pid;
  d->fd = fds[0];
  d->length = 0;
  d->answer[0] = 0;
  return 1;
}

// Reads what the program has written; the part past the buffer is dropped.
void drain(PlatformDialog* d) {
  if (d->fd < 0) return;
  char chunk[512];
  for (;;) {
    const ssize_t n = read(d->fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // One byte is kept for the terminator. With 500 bytes held, room is 11: of a 20-byte read 11
    // are stored and 9 dropped. Reading goes on with room at 0, so a talkative child does not
    // block on a full pipe.
    const size_t room = sizeof d->answer - 1 - d->length;
    const size_t take = size_t(n) < room ? size_t(n) : room;
    memcpy(d->answer + d->length, chunk, take);
    d->length += take;
    d->answer[d->length] = 0;
  }
}

void close_pipe(PlatformDialog* d) {
  if (d->fd >= 0) close(d->fd);
  d->fd = -1;
}

}  // namespace

int platform_dialog_available() { return !find_program("zenity").empty() || !find_program("kdialog").empty(); }

int platform_dialog_start(PlatformDialog* dialog, const PlatformDialogRequest& request) {
  if (!dialog) return 0;
  *dialog = PlatformDialog{};
  const std::string zenity = find_program("zenity");
  if (!zenity.empty()) return spawn(dialog, zenity, zenity_args(request));
  const std::string kdialog = find_program("kdialog");
  if (!kdialog.empty()) return spawn(dialog, kdialog, kdialog_args(request));
  return 0;
}

PlatformDialogStatus platform_dialog_poll(PlatformDialog* dialog) {
  if (!dialog || dialog->pid <= 0) return PLATFORM_DIALOG_FAILED;
  drain(dialog);
  int status = 0;
  pid_t r;
  do r = waitpid(dialog->pid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == 0) return PLATFORM_DIALOG_RUNNING;
  note_reaped(dialog->pid);
  // With the pid cleared, another poll answers failed; the answer and exit_status stay readable.
  dialog->pid = 0;
  // The child may have written its path between the first drain and its end, so the pipe is read
  // once more before it is closed.
  drain(dialog);
  close_pipe(dialog);
  if (r < 0 || !WIFEXITED(status)) return PLATFORM_DIALOG_FAILED;
  dialog->exit_status = WEXITSTATUS(status);
  if (WEXITSTATUS(status) == 1) {
    dialog->answer[0] = 0;
    dialog->length = 0;
    return PLATFORM_DIALOG_CANCELLED;
  }
  if (WEXITSTATUS(status) != 0) return PLATFORM_DIALOG_FAILED;
  // The programs end the path with a line break, which is not part of the name: "/a/b.bin\n"
  // becomes "/a/b.bin".
  while (dialog->length && (dialog->answer[dialog->length - 1] == '\n' || dialog->answer[dialog->length - 1] == '\r'))
    dialog->answer[--dialog->length] = 0;
  return PLATFORM_DIALOG_CHOSEN;
}

// Also fits a dialog that has already finished or was not started: with pid 0 there is nothing to
// signal, and a closed pipe is skipped.
void platform_dialog_cancel(PlatformDialog* dialog) {
  if (!dialog) return;
  if (dialog->pid > 0) {
    kill(dialog->pid, SIGTERM);
    while (waitpid(dialog->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    note_reaped(dialog->pid);
    dialog->pid = 0;
  }
  close_pipe(dialog);
}

PlatformDialogStatus platform_dialog_run(const PlatformDialogRequest& request, char* out, size_t cap) {
  // Emptied first, so that out holds an empty text on every return but chosen.
  if (out && cap) out[0] = 0;
  PlatformDialog dialog;
  if (!platform_dialog_start(&dialog, request)) return PLATFORM_DIALOG_FAILED;
  PlatformDialogStatus status;
  while ((status = platform_dialog_poll(&dialog)) == PLATFORM_DIALOG_RUNNING) {
    // A stop request ends the program: the dialog goes first.
    if (platform_stop_requested()) {
      platform_dialog_cancel(&dialog);
      return PLATFORM_DIALOG_CANCELLED;
    }
    // Waits up to 20 ms for output, which also bounds how long a stop request goes unnoticed.
    // After a hang-up poll returns at once while the child may still be ending; the short sleep
    // keeps that from becoming a busy loop.
    pollfd p = {dialog.fd, POLLIN, 0};
    if (dialog.fd < 0 || poll(&p, 1, 20) < 0 || (p.revents & (POLLHUP | POLLERR))) usleep(5000);
  }
  // Ended with the program by the same request (Ctrl+C reaches the whole group).
  if (status != PLATFORM_DIALOG_CHOSEN && platform_stop_requested()) return PLATFORM_DIALOG_CANCELLED;
  if (status == PLATFORM_DIALOG_CHOSEN && out && cap) snprintf(out, cap, "%s", dialog.answer);
  return status;
}

int platform_open_file_dialog(const char* title, const PlatformFileFilter* filters, int filter_count, char* out,
                              size_t cap) {
  if (!out || cap < 2) return 0;
  PlatformDialogRequest request;
  request.kind = PLATFORM_DIALOG_OPEN;
  request.title = title;
  request.filters = filters;
  request.filter_count = filter_count;
  // An empty answer counts as no choice, even when the program ended with status 0.
  if (platform_dialog_run(request, out, cap) != PLATFORM_DIALOG_CHOSEN || !out[0]) {
    out[0] = 0;
    return 0;
  }
  // Opening the file is the test that it can be read; it also catches a path that was cut to fit
  // the buffers.
  FILE* f = fopen(out, "rb");
  if (!f) {
    out[0] = 0;
    return 0;
  }
  fclose(f);
  return 1;
}
