// The locations of the program's operations that can fail: the fixed numbers that an error
// message shows after "at pgm-ctr:", one per call, so that the message tells which call
// failed.
#ifndef ACTREP_REPORT_LOCATIONS_H_
#define ACTREP_REPORT_LOCATIONS_H_

#include "support/run_error.h"

namespace actrep::locations {

inline constexpr Location kOpenLog = 167;
inline constexpr Location kOpenReport = 192;
inline constexpr Location kReadItem = 220;
inline constexpr Location kCloseLog = 1326;
inline constexpr Location kCloseReport = 1332;

// The three calls that write report line `line` (1 to 22): its text, its count (lines 6 to
// 19 only) and its line end.
struct ReportLineLocations {
  Location text;
  Location count;
  Location line_end;
};

constexpr ReportLineLocations report_line(int line) {
  if (line <= 5) {
    const Location base = 877 + 15 * (line - 1);
    return {base, 0, base + 2};
  }
  if (line <= 19) {
    const Location base = 952 + 24 * (line - 6);
    return {base, base + 7, base + 9};
  }
  const Location base = 1288 + 15 * (line - 20);
  return {base, 0, base + 2};
}

}  // namespace actrep::locations

#endif  // ACTREP_REPORT_LOCATIONS_H_
