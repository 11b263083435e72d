#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/threads.h"

namespace actrep {
namespace {

// A write one byte below the stack that a thread was given stops the process: a thread whose
// stack grows too far meets the guard page instead of writing over the memory below it.
TEST(PosixThreads, AWriteJustBelowAThreadsStackFaults) {
  static constexpr int kWritten = 20;  // the write went through
  static constexpr int kNoStack = 21;  // the thread did not start or knew no stack
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // A sanitizer's report of the fault is not wanted here.
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    const std::unique_ptr<HostThreads> threads = make_host_threads();
    threads->start(
        [](void*) {
          pthread_attr_t attributes;
          void* low = nullptr;
          std::size_t size = 0;
          if (::pthread_getattr_np(::pthread_self(), &attributes) != 0 ||
              ::pthread_attr_getstack(&attributes, &low, &size) != 0) {
            ::_exit(kNoStack);
          }
          if (size != kThreadStackSize) ::_exit(kNoStack);
          *(static_cast<volatile char*>(low) - 1) = 1;
          ::_exit(kWritten);
        },
        nullptr);
    threads->join_all();
    ::_exit(kNoStack);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Killed by the fault, or ended by a sanitizer that reports it with a status of its own.
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != kWritten &&
                                      WEXITSTATUS(status) != kNoStack))
      << status;
}

// The lowest address of the calling thread's stack.
void* stack_of_this_thread() {
  pthread_attr_t attributes;
  void* low = nullptr;
  std::size_t size = 0;
  if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
    ::pthread_attr_getstack(&attributes, &low, &size);
    ::pthread_attr_destroy(&attributes);
  }
  return low;
}

// Each join gives the stacks back: once the threads are joined, no page of their stacks is
// mapped any more.
TEST(PosixThreads, StacksAreGivenBackAtTheJoin) {
  const std::unique_ptr<HostThreads> threads = make_host_threads();
  std::array<void*, 16> stacks{};
  for (void*& stack : stacks) {
    ASSERT_TRUE(threads->start(
        [](void* slot) { *static_cast<void**>(slot) = stack_of_this_thread(); }, &stack));
  }
  threads->join_all();
  for (void* const stack : stacks) {
    ASSERT_NE(stack, nullptr);
    // msync answers ENOMEM for a range that is not mapped.
    errno = 0;
    EXPECT_NE(::msync(stack, 1, MS_ASYNC), 0) << stack << " is still mapped";
    EXPECT_EQ(errno, ENOMEM);
  }
}

}  // namespace
}  // namespace actrep
