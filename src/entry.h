// The run on this host: its files, its display and its environment, put together for the
// program (the composition root, beside main.cc). One implementation for each host:
// posix_entry.cc and windows_entry.cc.
#ifndef ACTREP_ENTRY_H_
#define ACTREP_ENTRY_H_

#include <string_view>

namespace actrep {

// Runs actrep on the drive that the environment names, with the display the process was
// started from (or none), and returns its exit status: this host's objects, each built once,
// handed to run_program (report/program_run.h). Called after prepare_process(); memory that
// runs out before the run begins is thrown as std::bad_alloc. `first_argument`, which the
// program does not take, only helps explain a drive that was not found.
int compose_and_run(std::string_view first_argument = {});

}  // namespace actrep

#endif  // ACTREP_ENTRY_H_
