#pragma once
// A child process forked by a test ("another workstation", or a run killed half-way), waited
// for with a bound. A child forked from a program with threads may hang on a lock another
// thread held at the fork; the test then fails naming the child instead of hanging until the
// test runner gives up on the whole program.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <functional>

namespace testenv {

// How long a test waits for its child at most: far more than any child needs, also on a
// loaded machine.
inline constexpr int kChildWaitMs = 120000;

class ForkedChild {
 public:
  // Forks; the child runs `work` and ends with what it returns as its exit status (98 when
  // it throws). `work` may also end the process itself.
  explicit ForkedChild(const std::function<int()>& work) : m_pid(::fork()) {
    if (m_pid != 0) return;
    int rc = 99;
    try {
      rc = work();
    } catch (...) {
      rc = 98;  // the exit status tells the parent
    }
    ::_exit(rc);
  }
  // A child not waited for (the test ended early) is killed.
  ~ForkedChild() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  // The child's process id; -1 once it has been waited for (or when the fork failed).
  pid_t pid() const { return m_pid; }

  // Waits for the child's end, at most `milliseconds`, and gives its wait status. A child
  // still running then is killed, the status is -1 (neither an exit nor a signal) and the
  // result is a failure.
  ::testing::AssertionResult ended(int& status, int milliseconds = kChildWaitMs) {
    if (m_pid <= 0) {
      status = -1;
      return ::testing::AssertionFailure() << "no child process was started";
    }
    const pid_t pid = m_pid;
    QElapsedTimer clock;
    clock.start();
    pid_t done = 0;
    for (;;) {
      done = ::waitpid(pid, &status, WNOHANG);
      if (done == -1 && errno == EINTR) continue;
      if (done != 0 || clock.elapsed() >= milliseconds) break;
      ::poll(nullptr, 0, 10);  // a short nap between looks
    }
    if (done == pid) {
      m_pid = -1;
      return ::testing::AssertionSuccess();
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    m_pid = -1;
    status = -1;
    return ::testing::AssertionFailure() << "the child process " << pid << " did not end within " << milliseconds
                                         << " ms and was killed";
  }

 private:
  pid_t m_pid = -1;
};

// Waits until `fd` (a pipe from a child) has something to read or is closed, at most
// `milliseconds`.
inline ::testing::AssertionResult readable(int fd, int milliseconds = kChildWaitMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const qint64 left = milliseconds - clock.elapsed();
    if (left <= 0) break;
    const int n = ::poll(&p, 1, int(left));
    if (n > 0) return ::testing::AssertionSuccess();
    if (n < 0 && errno != EINTR) return ::testing::AssertionFailure() << "poll failed: errno " << errno;
  }
  return ::testing::AssertionFailure() << "the child wrote nothing within " << milliseconds << " ms";
}

}  // namespace testenv
