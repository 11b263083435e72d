// The run on this host: its files, its display and its environment, put together for the
// program. One implementation for each host: posix_entry.cc and windows_entry.cc.
#ifndef ACTREP_HOST_ENTRY_H_
#define ACTREP_HOST_ENTRY_H_

namespace actrep {

// Runs actrep on the drive that the environment names, with the display the process was
// started from (or none), and returns its exit status. Called after prepare_process(); memory
// that runs out before the run begins is thrown as std::bad_alloc.
int run_on_host();

}  // namespace actrep

#endif  // ACTREP_HOST_ENTRY_H_
