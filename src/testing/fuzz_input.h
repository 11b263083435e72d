// How the fuzz targets read their input: a header of setting bytes (the first and second chosen
// by each target as its comment says), then the log. The seeds of fuzz/corpus are written with
// this header, so that each replays the log it is named for.
#ifndef ACTREP_TESTING_FUZZ_INPUT_H_
#define ACTREP_TESTING_FUZZ_INPUT_H_

#include <cstddef>

namespace actrep::reference {

inline constexpr std::size_t kFuzzHeaderSize = 2;

}  // namespace actrep::reference

#endif  // ACTREP_TESTING_FUZZ_INPUT_H_
