#include "host/posix_retry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace actrep {
namespace {

// A call that fails with the errno values of `failures` in turn, then returns 7.
struct ScriptedCall {
  std::vector<int> failures;
  int calls = 0;
  long operator()() {
    if (calls < static_cast<int>(failures.size())) {
      errno = failures[calls++];
      return -1;
    }
    ++calls;
    return 7;
  }
};

TEST(RetryInterrupted, CallsAgainOnlyAfterAnInterruption) {
  struct Case {
    std::vector<int> failures;
    long result;
    int calls;
    int errno_after;  // checked when the result is -1
  };
  const Case cases[] = {
      {{}, 7, 1, 0},
      {{EINTR, EINTR}, 7, 3, 0},
      {{EIO}, -1, 1, EIO},
      {{EINTR, EAGAIN, EINTR}, -1, 2, EAGAIN},
  };
  for (const Case& c : cases) {
    ScriptedCall call{c.failures};
    const long result = retry_interrupted([&] { return call(); });
    EXPECT_EQ(result, c.result) << "after " << c.failures.size() << " failures";
    EXPECT_EQ(call.calls, c.calls) << "after " << c.failures.size() << " failures";
    if (result == -1) {
      EXPECT_EQ(errno, c.errno_after);
    }
  }
}

}  // namespace
}  // namespace actrep
