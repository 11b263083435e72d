// The program on a Windows host: the drive's files, the console and the environment of the
// process, put together for the run.
#ifndef ACTREP_HOST_WINDOWS_ENTRY_H_
#define ACTREP_HOST_WINDOWS_ENTRY_H_

namespace actrep {

// Runs actrep on this process's host and returns its exit status.
int run_on_windows();

}  // namespace actrep

#endif  // ACTREP_HOST_WINDOWS_ENTRY_H_
