// Whether a Windows console interprets virtual-terminal sequences, for both programs: actrep
// mirrors its page with them only where they are interpreted, and actrep-view writes its
// colours and clear only there.
//
// The console mode alone does not tell: some consoles take ENABLE_VIRTUAL_TERMINAL_PROCESSING
// and then show the sequences as text (wine's), and older ones refuse it.
#ifndef ACTREP_HOST_WINDOWS_VIRTUAL_TERMINAL_H_
#define ACTREP_HOST_WINDOWS_VIRTUAL_TERMINAL_H_

#include <cstdint>

namespace actrep {

// True when the process's console, with the output mode `mode` and virtual-terminal
// processing added to it, interprets the sequences: a colour sequence written on a fresh
// screen buffer of that console, which is never shown, leaves its cursor where it was. False
// without a console.
bool console_interprets_sequences(std::uint32_t mode);

}  // namespace actrep

#endif  // ACTREP_HOST_WINDOWS_VIRTUAL_TERMINAL_H_
