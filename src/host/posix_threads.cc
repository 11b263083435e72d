// The scan's threads on POSIX hosts (host/threads.h).
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>

#include "host/threads.h"

namespace actrep {
namespace {

// Each thread's stack is a mapping of its own under a guard page, rather than one the C
// library keeps in its cache of stacks after the join: given back at the join, its address
// space is the run's again for what follows on one thread.
class PosixThreads final : public HostThreads {
 public:
  PosixThreads() = default;
  PosixThreads(const PosixThreads&) = delete;
  PosixThreads& operator=(const PosixThreads&) = delete;
  ~PosixThreads() override { join_all(); }

  bool start(Work work, void* context) override {
    if (count_ == started_.size()) return false;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
    const std::size_t size = kThreadStackSize + page;
    void* const mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return false;
    Started& thread = started_[count_];
    thread = {work, context, {}, mapping, size};
    // The lowest page stops a stack that would grow too far, as the default stack's guard does.
    bool started = ::mprotect(mapping, page, PROT_NONE) == 0;
    pthread_attr_t attributes;
    if (started && ::pthread_attr_init(&attributes) == 0) {
      started = ::pthread_attr_setstack(&attributes, static_cast<char*>(mapping) + page,
                                        kThreadStackSize) == 0 &&
                ::pthread_create(&thread.id, &attributes, &run, &thread) == 0;
      ::pthread_attr_destroy(&attributes);
    } else {
      started = false;
    }
    if (!started) {
      ::munmap(mapping, size);
      return false;
    }
    ++count_;
    return true;
  }

  void join_all() override {
    for (std::size_t t = 0; t < count_; ++t) {
      ::pthread_join(started_[t].id, nullptr);
      ::munmap(started_[t].stack, started_[t].size);
    }
    count_ = 0;
  }

 private:
  struct Started {
    Work work;
    void* context;
    pthread_t id;
    void* stack;  // the mapping, its guard page first
    std::size_t size;
  };

  static void* run(void* started) {
    const Started& thread = *static_cast<const Started*>(started);
    thread.work(thread.context);
    return nullptr;
  }

  // In place, so that starting a thread takes no memory but its stack.
  std::array<Started, kMaxHostThreads> started_{};
  std::size_t count_ = 0;
};

}  // namespace

std::unique_ptr<HostThreads> make_host_threads() { return std::make_unique<PosixThreads>(); }

bool main_stack_suffices() {
  // The limit bounds the whole stack, the environment and the arguments at its top included.
  rlimit limit{};
  return ::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         limit.rlim_cur >= kThreadStackSize;
}

}  // namespace actrep
