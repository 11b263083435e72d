// The number text: the exact characters that the program writes for a number.
//
// A number's text is a sign position (a space, or "-" for a negative value), the body and one
// space: " 0 ", " 12345 ", "-3 ", " .5 ", " 4.8828125E-004 ". The body is worked out in the
// x87 extended format (64-bit significand, round to nearest, ties to even); whole numbers
// below 2^52 keep all their digits, other values show up to 16 significant digits. Where long
// double is that format (x86, x86-64) the text uses it; elsewhere a small type of its own with
// the same significand and rounding, so that every processor writes the same digits.
//
// The run writes only counts, with the whole-number form; the form for any value is the
// run-time's number text in full, kept beside it and checked against it.
#ifndef ACTREP_SUPPORT_NUMBER_TEXT_H_
#define ACTREP_SUPPORT_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

#include "support/run_error.h"

namespace actrep {

// The text of `value`. An infinite value or a NaN has no text: RunError 6 at `at`.
std::string format_number_text(double value, Location at);

// The same text by the small type of its own, whatever the processor; format_number_text uses
// it where long double is not the extended format. (On x86-64 the tests check both against
// one table.)
std::string format_number_text_in_software(double value, Location at);

// The text of a count or any other whole number: a space, all of its digits, a space. For
// every value below 2^52 this is exactly the text of the floating-point form above; beyond it
// the digits stay in full rather than turning into the exponent form.
std::string format_number_text(std::uint64_t value);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_NUMBER_TEXT_H_
