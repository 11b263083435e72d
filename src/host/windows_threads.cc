// The scan's threads on Windows (host/threads.h).
#include <windows.h>

#include <array>

#include "host/threads.h"

namespace actrep {
namespace {

// Windows commits a stack as it grows; what it reserves is the small size asked for, not the
// program's default.
class WindowsThreads final : public HostThreads {
 public:
  WindowsThreads() = default;
  WindowsThreads(const WindowsThreads&) = delete;
  WindowsThreads& operator=(const WindowsThreads&) = delete;
  ~WindowsThreads() override { join_all(); }

  bool start(Work work, void* context) override {
    if (count_ == started_.size()) return false;
    Started& thread = started_[count_];
    thread.work = work;
    thread.context = context;
    thread.handle = ::CreateThread(nullptr, kThreadStackSize, &run, &thread,
                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread.handle == nullptr) return false;
    ++count_;
    return true;
  }

  void join_all() override {
    for (std::size_t t = 0; t < count_; ++t) {
      ::WaitForSingleObject(started_[t].handle, INFINITE);
      ::CloseHandle(started_[t].handle);
    }
    count_ = 0;
  }

 private:
  struct Started {
    Work work;
    void* context;
    HANDLE handle;
  };

  static DWORD WINAPI run(void* started) {
    const Started& thread = *static_cast<const Started*>(started);
    thread.work(thread.context);
    return 0;
  }

  std::array<Started, kMaxHostThreads> started_{};
  std::size_t count_ = 0;
};

}  // namespace

std::unique_ptr<HostThreads> make_host_threads() { return std::make_unique<WindowsThreads>(); }

// The main thread's stack is reserved as the program was linked (far more than a thread's).
bool main_stack_suffices() { return true; }

}  // namespace actrep
