#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "host/threads.h"

namespace actrep {
namespace {

// A write one byte below the stack that a thread was given stops the process: a thread whose
// stack grows too far meets the guard page instead of writing over the memory below it.
TEST(PosixThreads, AWriteJustBelowAThreadsStackFaults) {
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
            ::_exit(10);
          }
          if (size != kThreadStackSize) ::_exit(11);
          *(static_cast<volatile char*>(low) - 1) = 1;
          ::_exit(0);
        },
        nullptr);
    threads->join_all();
    ::_exit(12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Killed by the fault, or ended by a sanitizer that reports it (with status 1).
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 1)) << status;
}

// The process's address space, from the kernel's own count of its pages.
std::size_t mapped_bytes() {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Each join gives the stacks back: rounds of 16 threads take no more address space than one.
TEST(PosixThreads, StacksAreGivenBackAtTheJoin) {
  const std::unique_ptr<HostThreads> threads = make_host_threads();
  const auto round = [&] {
    for (int t = 0; t < 16; ++t) ASSERT_TRUE(threads->start([](void*) {}, nullptr));
    threads->join_all();
  };
  round();  // what the C library keeps of any thread is taken once
  const std::size_t before = mapped_bytes();
  ASSERT_GT(before, 0u);
  for (int r = 0; r < 20; ++r) round();
  EXPECT_LT(mapped_bytes(), before + 16 * kThreadStackSize)
      << "grew from " << before << " to " << mapped_bytes();
}

}  // namespace
}  // namespace actrep
