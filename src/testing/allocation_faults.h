// Allocation failure on demand, for the tests: the test binary's global operator new counts the
// allocations made while a test has armed it and fails the ones it is told to.
//
// Linked only into the test binary, where it replaces operator new and delete (all forms) with
// ones over malloc and free; unarmed, they behave as the usual ones.
#ifndef ACTREP_TESTING_ALLOCATION_FAULTS_H_
#define ACTREP_TESTING_ALLOCATION_FAULTS_H_

#include <cstddef>

namespace actrep::allocation_faults {

// Whether the test binary's operator new is this one. ThreadSanitizer brings its own, which
// cannot be replaced: there the tests of allocation failures are skipped.
#ifndef ACTREP_REPLACE_OPERATOR_NEW
#define ACTREP_REPLACE_OPERATOR_NEW 1
#endif
inline constexpr bool kReplacesOperatorNew = ACTREP_REPLACE_OPERATOR_NEW != 0;

// Called on every counted allocation with its index, on the thread that makes it; allocations
// it makes itself are neither counted nor failed. The count is shared by all threads.
using Observer = void (*)(std::size_t index, void* context);

// Starts counting allocations from 0. The one with index `first_failing` fails, and every
// later one too unless `only_that_one`; with `first_failing` out of reach, none fails.
void arm(std::size_t first_failing, bool only_that_one, Observer observer = nullptr,
         void* context = nullptr);
// Stops counting and failing; returns how many allocations were counted.
std::size_t disarm();

// While one lives, its thread's allocations are neither counted nor failed (for the test's own
// records).
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  bool was_paused_;
};

// While one lives, every allocation of its thread fails, armed or not, and none is counted (a
// thread that can get no memory at all).
class FailOnThisThread {
 public:
  FailOnThisThread();
  ~FailOnThisThread();
  FailOnThisThread(const FailOnThisThread&) = delete;
  FailOnThisThread& operator=(const FailOnThisThread&) = delete;

 private:
  bool was_failing_;
};

}  // namespace actrep::allocation_faults

#endif  // ACTREP_TESTING_ALLOCATION_FAULTS_H_
