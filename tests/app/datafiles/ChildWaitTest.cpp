// The bounded wait for a test's child process: the child's end as it ended, and a child that
// does not end in time killed with the wait failing, never a test that hangs.

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "tests/support/ChildProcess.h"

namespace {

TEST(ChildWait, TheChildsEndOrAFailureWhenItDoesNotEndInTime) {
  struct Case {
    const char* what;
    std::function<int()> work;
    bool ends;
    std::function<bool(int)> status;
  };
  const Case cases[] = {
      {"returns", [] { return 7; }, true, [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) == 7; }},
      {"throws", []() -> int { throw std::runtime_error("x"); }, true,
       [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) == 98; }},
      {"killed", [] { return ::raise(SIGKILL); }, true, [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGKILL; }},
      {"hangs",
       [] {
         for (;;) ::pause();
         return 0;
       },
       false, [](int s) { return s == -1 && !WIFEXITED(s) && !WIFSIGNALED(s); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::ForkedChild child(c.work);
    const pid_t pid = child.pid();
    ASSERT_GT(pid, 0);
    int status = 0;
    EXPECT_EQ(bool(child.ended(status, c.ends ? testenv::kChildWaitMs : 300)), c.ends);
    EXPECT_TRUE(c.status(status)) << status;
    EXPECT_EQ(child.pid(), -1);
    // Waited for or killed, the child is gone.
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

}  // namespace
