// Which failed writes on Windows find the disk full, and so give 61 ("the disk is full"), not
// the number of their code.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/windows_files.h"

namespace actrep {
namespace {

TEST(WindowsWrites, FindTheDiskFullByTheirCodes) {
  struct Case {
    std::uint32_t code;
    bool full;
  };
  const Case cases[] = {
      {ERROR_DISK_FULL, true},
      {ERROR_HANDLE_DISK_FULL, true},
      {1295, true},  // the disk quota
      {ERROR_FILE_TOO_LARGE, true},
      {ERROR_ACCESS_DENIED, false},
      {ERROR_WRITE_FAULT, false},
      {ERROR_LOCK_VIOLATION, false},
      {ERROR_NOT_ENOUGH_QUOTA, false},  // memory, not disk
      {ERROR_IO_DEVICE, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_finds_disk_full(c.code), c.full) << "code " << c.code;
  }
}

}  // namespace
}  // namespace actrep
