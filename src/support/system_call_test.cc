#include "support/system_call.h"

#include <gtest/gtest.h>

namespace actrep {
namespace {

TEST(HostStatusError, MapsHostOutcomesToErrorNumbers) {
  struct Case {
    HostStatus status;
    ErrorNumber number;
  };
  const Case cases[] = {
      {HostStatus::success(), 0},
      {HostStatus::dos(2), 53},   // file not found
      {HostStatus::dos(3), 76},   // path not found
      {HostStatus::dos(4), 67},   // too many open files
      {HostStatus::dos(5), 75},   // access denied
      {HostStatus::dos(8), 7},    // insufficient memory
      {HostStatus::dos(15), 53},  // invalid drive
      {HostStatus::dos(17), 74},  // not the same device
      {HostStatus::dos(18), 53},
      {HostStatus::dos(19), 51},  // beyond the table: the entry for 0
      {HostStatus::dos(32), 51},  // sharing violation
      {HostStatus::dos(33), 51},  // lock violation
      {HostStatus::dos(34), 51},  // beyond them: the entry for 0
      {HostStatus::dos(255), 51},
      {HostStatus::critical(0), 70},     // write-protected
      {HostStatus::critical(2), 71},     // drive not ready
      {HostStatus::critical(9), 27},     // out of paper
      {HostStatus::critical(10), 72},    // write fault
      {HostStatus::critical(11), 72},    // read fault
      {HostStatus::critical(12), 57},    // general failure
      {HostStatus::critical(0x1D), 51},  // only the low four bits count: 13
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_number_of_host_status(c.status), c.number)
        << "kind " << static_cast<int>(c.status.kind) << " code " << int{c.status.code};
  }
}

}  // namespace
}  // namespace actrep
