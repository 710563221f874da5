// Runs a program as a child process with extra environment variables and
// collects its exit code and its standard output and error (interleaved as
// written). No shell is involved.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ChildResult {
  int exit_code;       // -1 when the child did not exit normally
  std::string output;  // stdout and stderr
};

// during, when given, runs on a thread of its own with the child's process
// id while the child runs (to signal it, say); it must return by itself.
inline ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env = {},
                             const std::function<void(pid_t)>& during = {}) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return {-1, "pipe failed"};
  pid_t pid = fork();
  if (pid < 0) return {-1, "fork failed"};
  if (pid == 0) {
    dup2(pipe_fd[1], 1);
    dup2(pipe_fd[1], 2);
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fd[1]);
  std::thread beside;
  if (during) beside = std::thread([&during, pid] { during(pid); });
  ChildResult result{-1, {}};
  char buf[4096];
  ssize_t n;
  while ((n = read(pipe_fd[0], buf, sizeof buf)) > 0) result.output.append(buf, size_t(n));
  close(pipe_fd[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (beside.joinable()) beside.join();
  return result;
}

// Starts args[0] with args as a child process that goes on beside the test:
// its standard output and error go to the file log (made anew), and
// child_setup runs in the child just before the program (its environment,
// its signals). The child's process id, or -1 when it could not be made.
inline pid_t start_child_logged(const std::vector<std::string>& args, const std::string& log,
                                const std::function<void()>& child_setup = {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) _exit(127);
  dup2(fd, 1);
  dup2(fd, 2);
  if (child_setup) child_setup();
#ifdef VASK_SANITIZED
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // X11 and Mesa keep allocations past exit
#endif
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}
