// The run on this host: its files, its display and its environment, put together for the
// program (the composition root, beside main.cc). One implementation for each host:
// posix_entry.cc and windows_entry.cc.
#ifndef ACTREP_ENTRY_H_
#define ACTREP_ENTRY_H_

#include <string_view>

#include "scan/log_scan.h"

namespace actrep {

// Runs actrep on the drive that the environment names, with the display the process was
// started from (or none), and returns its exit status. Called after prepare_process(); memory
// that runs out before the run begins is thrown as std::bad_alloc. The scan is the program's
// own; the benchmarks' item-by-item build passes ScanKind::by_items. `first_argument`, which
// the program does not take, only helps explain a drive that was not found.
int run_on_host(ScanKind scan = ScanKind::in_stretches, std::string_view first_argument = {});

}  // namespace actrep

#endif  // ACTREP_ENTRY_H_
