// Where a line begins: the first byte after a run of CR and LF bytes. The scan in parts begins
// and ends its parts there (scan_in_parts.h). A log without line ends (a runaway line, a crash's
// NUL bytes, a binary file in the log's place) is searched to its end, on every thread, so the
// search runs at vector speed, 64 bytes a step, at each SimdLevel: line_starts_kernels.h,
// compiled for each level in scan_kernels.cc, and called through the level's ScanKernels.
#ifndef ACTREP_SCAN_LINE_STARTS_H_
#define ACTREP_SCAN_LINE_STARTS_H_

#include <cstddef>

#include "scan/simd_level.h"

namespace actrep {

// The first i in [0, size) where the byte before it (data[i - 1], or `before` for i = 0) is a
// CR or LF and data[i] is neither; `size` when there is none. Reads only data[0, size).
std::size_t find_line_start(SimdLevel level, const char* data, std::size_t size, char before);

}  // namespace actrep

#endif  // ACTREP_SCAN_LINE_STARTS_H_
