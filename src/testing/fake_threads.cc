/*
 * Hands thread starts on to the real host threads, refusing those past a limit and sending those
 * past a second limit through run_starved, where every allocation fails.
 */
#include "testing/fake_threads.h"

#include "testing/allocation_faults.h"

namespace actrep {

FakeThreads::FakeThreads(std::size_t starts, std::size_t with_memory)
    : starts_(starts), with_memory_(with_memory) {}

bool FakeThreads::start(Work work, void* context) {
  ++asked_;
  // Both limits of success apply to starved and ordinary threads alike; a refused start still
  // counts in asked_.
  if (started_ >= starts_ || running_ >= starved_.size()) return false;
  bool ok = false;
  if (started_ < with_memory_) {
    ok = host_->start(work, context);
  } else {
    // The new thread reads this slot through a pointer, so it must stay unchanged until join_all.
    // A failed start leaves running_ alone, and the next one reuses the slot.
    starved_[running_] = {work, context};
    ok = host_->start(&run_starved, &starved_[running_]);
  }
  started_ += ok;
  running_ += ok;
  return ok;
}

void FakeThreads::join_all() {
  host_->join_all();
  // Frees the slots only after the join; started_ keeps counting across joins.
  running_ = 0;
}

void FakeThreads::run_starved(void* starved) {
  const Starved& thread = *static_cast<const Starved*>(starved);
  const allocation_faults::FailOnThisThread no_memory;
  thread.work(thread.context);
}

}  // namespace actrep
