/*
 * Decides for the binary's replaced operator new whether an allocation goes through or throws
 * std::bad_alloc. The throwing and nothrow forms of new end in allocate or allocate_aligned, which
 * ask next_fails before they touch malloc. next_fails looks first at two flags of its own thread,
 * which the scope objects set and restore, and then at the shared g_state that arm fills and
 * disarm switches off. Memory from an aligned form must go back through an aligned delete, since
 * the two kinds may come from different allocators.
 */
#include "testing/allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>  // _aligned_malloc, _aligned_free: the C run-time of Windows has no aligned_alloc
#endif

namespace actrep::allocation_faults {
namespace {

// Threads that the run starts count and fail their allocations too: the count is shared, and
// the settings are written before the run starts them. A pause holds on its own thread only.
struct State {
  std::atomic<bool> armed = false;
  std::atomic<std::size_t> count = 0;
  // Compared with the index of an allocation, which starts at 0: with 2 here, the first two
  // succeed and the third fails. The fourth fails as well unless only_that_one is set.
  std::size_t first_failing = 0;
  bool only_that_one = false;
  Observer observer = nullptr;
  void* context = nullptr;
};
State g_state;
thread_local bool t_paused = false;
thread_local bool t_failing = false;

}  // namespace

void arm(std::size_t first_failing, bool only_that_one, Observer observer, void* context) {
  // Switched off while the settings change and back on last, so that an allocation that sees armed
  // as true finds the new settings and a count started from 0.
  g_state.armed = false;
  g_state.count = 0;
  g_state.first_failing = first_failing;
  g_state.only_that_one = only_that_one;
  g_state.observer = observer;
  g_state.context = context;
  g_state.armed = true;
}

std::size_t disarm() {
  g_state.armed = false;
  // The count stays readable after this, until the next arm sets it back to 0.
  return g_state.count;
}

// Keeps the earlier flag instead of assuming false, so that an inner pause ending inside an outer
// one leaves the thread paused.
Pause::Pause() : was_paused_(t_paused) { t_paused = true; }
Pause::~Pause() { t_paused = was_paused_; }

FailOnThisThread::FailOnThisThread() : was_failing_(t_failing) { t_failing = true; }
FailOnThisThread::~FailOnThisThread() { t_failing = was_failing_; }

// Whether the allocation now being made is to fail.
bool next_fails() {
  // Tested first, so that neither a pause nor an unarmed state lifts it, and the allocation takes
  // no index.
  if (t_failing) return true;
  if (!g_state.armed || t_paused) return false;
  // Takes the index and advances the count in one atomic step, so that two threads cannot get the
  // same index.
  const std::size_t index = g_state.count++;
  if (g_state.observer != nullptr) {
    // Without the pause, an allocation made by the observer would come back here and call the
    // observer again.
    const Pause pause;
    g_state.observer(index, g_state.context);
  }
  return g_state.only_that_one ? index == g_state.first_failing : index >= g_state.first_failing;
}

}  // namespace actrep::allocation_faults

#if ACTREP_REPLACE_OPERATOR_NEW
namespace {

void* allocate(std::size_t size) {
  if (actrep::allocation_faults::next_fails()) throw std::bad_alloc();
  // A request for 0 bytes asks for 1, because malloc(0) may return null while operator new must
  // return a real pointer.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (actrep::allocation_faults::next_fails()) throw std::bad_alloc();
  // The size is rounded up to a multiple of this: 20 bytes at alignment 16 become (20 + 15) / 16 *
  // 16 = 32, and 0 bytes become one full alignment.
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc takes a whole number of alignments.
  const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
#ifdef _WIN32
  if (void* p = _aligned_malloc(rounded, align)) return p;
#else
  if (void* p = std::aligned_alloc(align, rounded)) return p;
#endif
  throw std::bad_alloc();
}

// What an aligned allocation is given back with.
void free_aligned(void* p) {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
// The nothrow forms share the counting and failing of the others and turn the exception into null;
// one that escaped a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocate_aligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return allocate_aligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Each delete matches the allocator of its new: free for plain memory, free_aligned for those
// given an alignment. The size argument is not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free_aligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  free_aligned(p);
}
#endif  // ACTREP_REPLACE_OPERATOR_NEW
