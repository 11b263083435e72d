#include "support/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace actrep {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(NumberText, FormsEveryKindOfValue) {
  const NumberCase cases[] = {
      {0.0, " 0 "},
      {-0.0, " 0 "},
      {1, " 1 "},
      {7, " 7 "},
      {12345, " 12345 "},
      {9999999, " 9999999 "},
      {10000000, " 10000000 "},
      {16777216, " 16777216 "},
      {-3, "-3 "},
      {-16777216, "-16777216 "},
      {0.5, " .5 "},
      {-0.5, "-.5 "},
      {1.5, " 1.5 "},
      {8388607.5, " 8388607.5 "},
      {0.00048828125, " 4.8828125E-004 "},
      {0.1f, " .1000000014901161 "},
      {123.456f, " 123.4560012817383 "},
      {0.05f, " 5.000000074505806E-002 "},
      {1E20f, " 1.000000020040877E+020 "},
      {1E16f, " 1.000000027256422E+016 "},
      {13109.0 / 131072, " .1000137329101562 "},  // a tie at the 17th digit, to even: down
      {13111.0 / 131072, " .1000289916992188 "},  // a tie at the 17th digit, to even: up
      // Whole numbers from 2^52 to 10^16 - 1 pass through the scaled path and keep their digits.
      {4503599627370496.0, " 4503599627370496 "},
      {9007199254740993.0, " 9007199254740992 "},
      {1E15, " 1000000000000000 "},
      {1E16, " 1E+016 "},
      {0.1, " .1 "},
      {0.25, " .25 "},
      {100.0, " 100 "},
      {0.001, " 1E-003 "},
      {1.0 / 3, " .3333333333333333 "},
      {2.0 / 3, " .6666666666666666 "},
      {1E300, " 1E+300 "},
      {5E-324, " 4.940656458412465E-324 "},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_number_text(c.value, 0), c.text) << "value " << c.value;
    EXPECT_EQ(format_number_text_in_software(c.value, 0), c.text) << "value " << c.value;
  }
}

TEST(NumberText, ValuesWithoutTextRaiseOverflow) {
  for (double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    try {
      format_number_text(value, 959);
      ADD_FAILURE() << value << " gave a text";
    } catch (const RunError& error) {
      EXPECT_EQ(error, (RunError{6, 959}));
    }
    try {
      format_number_text_in_software(value, 959);
      ADD_FAILURE() << value << " gave a text in software";
    } catch (const RunError& error) {
      EXPECT_EQ(error, (RunError{6, 959}));
    }
  }
}

// Where long double is the extended format, the small type of its own rounds as it does: both
// give the same text for values from all over the range of doubles, ties at the 17th digit
// among them.
TEST(NumberText, SoftwareArithmeticAgreesWithTheExtendedFormat) {
  if (std::numeric_limits<long double>::digits != 64) {
    GTEST_SKIP() << "long double is not the extended format here: the table alone checks it";
  }
  std::mt19937_64 random(20261223);
  std::vector<double> values;
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<double>(random() % 262144) / 131072);
  for (int i = 0; i < 20000; ++i)
    values.push_back(static_cast<float>(std::bit_cast<double>(random())));
  for (double value : values) {
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(format_number_text_in_software(value, 0), format_number_text(value, 0))
        << "value " << value;
  }
}

// The whole-number form of a count is the floating-point form wherever both exist.
TEST(NumberText, CountsAgreeWithTheFloatingPointForm) {
  std::mt19937_64 random(20261222);
  std::vector<std::uint64_t> values = {0,          1,
                                       9,          10,
                                       99,         100,
                                       16777215,   16777216,
                                       16777217,   (1ull << 52) - 1,
                                       1ull << 52, (1ull << 53) - 1};
  for (int i = 0; i < 20000; ++i) values.push_back(random() >> (11 + random() % 53));
  for (std::uint64_t value : values) {
    ASSERT_EQ(format_number_text(value), format_number_text(static_cast<double>(value), 0))
        << "count " << value;
  }
}

TEST(NumberText, CountsKeepEveryDigitBeyondTheFloatingPointRange) {
  EXPECT_EQ(format_number_text(std::uint64_t{10000000000000000}), " 10000000000000000 ");
  EXPECT_EQ(format_number_text(std::numeric_limits<std::uint64_t>::max()),
            " 18446744073709551615 ");
}

}  // namespace
}  // namespace actrep
