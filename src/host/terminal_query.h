// What the viewer asks the host about its standard output: whether it is a terminal.
//
// actrep-view colours its output and clears the screen only on a terminal; written to a pipe
// or a file it gives plain text, as a sysop piping a preview into a pager or a mail expects.
#ifndef ACTREP_HOST_TERMINAL_QUERY_H_
#define ACTREP_HOST_TERMINAL_QUERY_H_

namespace actrep {

// True when the process's standard output is a terminal; on Windows, a console that
// interprets virtual-terminal sequences (and is switched to them until the process ends).
bool standard_output_is_terminal();

}  // namespace actrep

#endif  // ACTREP_HOST_TERMINAL_QUERY_H_
