// The threads of the scan of the log in parts, started by the host.
//
// A thread's stack is address space taken whether it is used or not: with the run-time's
// default (the stack limit, often 8 MiB) sixteen threads take more than the whole run needs
// on one, and a limit on the address space (ulimit -v, LimitAS=) then fails some of them.
// The scan's threads need little stack, so the host starts them with a small one of their
// own, given back when they are joined. (posix_threads.cc and windows_threads.cc.) The run's
// own thread needs as much: the start checks that it may have it.
#ifndef ACTREP_HOST_THREADS_H_
#define ACTREP_HOST_THREADS_H_

#include <cstddef>
#include <memory>

namespace actrep {

class HostThreads {
 public:
  // What a thread runs: work(context). It must not throw.
  using Work = void (*)(void* context);

  virtual ~HostThreads() = default;
  // Starts work(context) on a thread of its own; false when the host cannot start one more
  // (no memory for its stack, a limit on the user's threads), and nothing was started.
  virtual bool start(Work work, void* context) = 0;
  // Waits until every thread that start began has ended, and gives back their stacks.
  virtual void join_all() = 0;
};

// The most threads a HostThreads of this host keeps at once.
inline constexpr std::size_t kMaxHostThreads = 64;
// The stack of each. A part's scan runs on 16 KiB, thread-local data included (its large
// buffers are on the heap); the rest is room for a sanitized build's larger frames.
inline constexpr std::size_t kThreadStackSize = std::size_t{256} << 10;

// The host's threads.
std::unique_ptr<HostThreads> make_host_threads();

// Whether the process's own thread may grow its stack as far as each of the scan's threads
// gets: the run needs no more than that on any path, and the start refuses the run below it
// rather than let a small stack limit (ulimit -s) end it by a fault with the report emptied.
// A host whose stack size is the program's own, fixed when it was linked, always has it.
bool main_stack_suffices();

}  // namespace actrep

#endif  // ACTREP_HOST_THREADS_H_
