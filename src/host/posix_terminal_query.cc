/*
 * Asks isatty whether standard output is a terminal.
 */
#include <unistd.h>

#include "host/terminal_query.h"

namespace actrep {

// A closed descriptor also gives false.
bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace actrep
