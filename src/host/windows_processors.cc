#include <windows.h>

#include <bit>
#include <cstdint>
#include <thread>

#include "host/processors.h"

namespace actrep {

std::size_t usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process_mask)));
  }
  // No mask (a process over several processor groups): what the system reports in all.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace actrep
