// The host's threads for the tests, with faults on demand: starts that fail, and threads that
// can get no memory.
//
// Built into the test binary only, beside allocation_faults.h, whose per-thread failure the
// threads without memory use.
#ifndef ACTREP_TESTING_FAKE_THREADS_H_
#define ACTREP_TESTING_FAKE_THREADS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/threads.h"

namespace actrep {

class FakeThreads final : public HostThreads {
 public:
  // Of all its starts, the first `starts` succeed and the later ones fail; of the threads
  // started, the first `with_memory` allocate as usual, and every allocation of the others
  // fails.
  explicit FakeThreads(std::size_t starts = SIZE_MAX, std::size_t with_memory = SIZE_MAX);

  bool start(Work work, void* context) override;
  void join_all() override;

  // The starts asked for and those that succeeded.
  std::size_t asked() const { return asked_; }
  std::size_t started() const { return started_; }

 private:
  struct Starved {
    Work work;
    void* context;
  };
  static void run_starved(void* starved);

  std::unique_ptr<HostThreads> host_ = make_host_threads();
  std::size_t starts_;
  std::size_t with_memory_;
  std::size_t asked_ = 0;
  std::size_t started_ = 0;
  std::size_t running_ = 0;  // started since the last join_all
  std::array<Starved, kMaxHostThreads> starved_{};
};

}  // namespace actrep

#endif  // ACTREP_TESTING_FAKE_THREADS_H_
