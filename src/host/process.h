// The process's own settings on the host, made sound before the run begins, and its error
// output.
//
// A process may be started with standard descriptors (or handles) closed, under a limit on the
// size of the files it writes, or with its error output a pipe that nobody reads. None of these may
// make a run lose or corrupt data or end it without its error number.
#ifndef ACTREP_HOST_PROCESS_H_
#define ACTREP_HOST_PROCESS_H_

#include <string_view>

namespace actrep {

// Makes the process's settings sound, first of all. On POSIX: opens each of the standard
// descriptors 0, 1 and 2 that is closed on /dev/null, so that no file of the run is ever one of
// them (an error message on descriptor 2 would otherwise land in the report), and ignores
// SIGXFSZ and SIGPIPE: a write beyond the file-size limit then takes fewer bytes, which is a
// full disk, and a write to a broken pipe fails instead of ending the process. On Windows:
// sets each standard handle that names nothing open to the NUL device, for the same reason,
// and keeps the system from asking on screen about a drive that is not ready, which would hold
// a run with nobody to answer. (posix_process.cc and windows_process.cc.) Returns whether standard
// output was closed when the process started: what is to be written there (the help) cannot be.
bool prepare_process();

// Writes `text` to standard error (on Windows with CR LF line ends); a failure of the write is
// ignored, since the exit status tells the error all the same. It allocates nothing.
void write_error_output(std::string_view text);

// Shows `line`, a message of the start that failed, where every other message of the start
// goes: on the terminal the run was started from, at its cursor, when the run's job has it in
// the foreground; and on standard error as well unless that writes on the same terminal. It
// allocates nothing.
void show_start_failure(std::string_view line);

}  // namespace actrep

#endif  // ACTREP_HOST_PROCESS_H_
