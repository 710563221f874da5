// Writers killed at random moments: the tests' one loop for "a killed write
// never leaves a broken file". Each round forks a child that runs
// write_forever, kills it after a random delay of 0..max_delay_us and waits
// for it; check(round, delay) then judges what the child left. And the id of
// a process that has ended, for the temporaries a killed run leaves.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

inline void kill_writers_at_random(int rounds, int max_delay_us, const std::function<void()>& write_forever,
                                   const std::function<void(int round, int delay_us)>& check) {
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, max_delay_us);
  for (int round = 0; round < rounds; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      write_forever();
      _exit(0);
    }
    const int delay = delay_us(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    check(round, delay);
  }
}

// The id of a child that ended at once and was reaped: no process has it
// (until the system hands it out again); -1 when no child could be made.
inline pid_t ended_process_id() {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(0);
  return waitpid(pid, nullptr, 0) == pid ? pid : -1;
}
