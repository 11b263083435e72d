#include "support/number_text.h"

#include <array>
#include <cmath>
#include <limits>

namespace actrep {
namespace {

// The digits come out of extended-precision arithmetic; with any other long double they would
// differ in the last places, so refuse to build rather than write other digits.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::radix == 2,
              "the number text needs long double to be the x87 extended format "
              "(64-bit significand); build for x86 or x86-64");

using Extended = long double;

constexpr Extended kLog10Of2 = 0.301029995663981195213738894724493026768L;

// The powers of ten that the extended format holds exactly, 10^0 to 10^27 (5^27 < 2^64).
constexpr std::array<Extended, 28> kExactPowers = [] {
  std::array<Extended, 28> powers{};
  Extended p = 1;
  for (Extended& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

Extended power_of_ten(int k) {
  if (k < static_cast<int>(kExactPowers.size())) return kExactPowers[k];
  return std::pow(Extended{10}, static_cast<Extended>(k));
}

std::string digits_of(std::uint64_t n) {
  std::array<char, 20> buffer;
  std::size_t start = buffer.size();
  do {
    buffer[--start] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return std::string(buffer.data() + start, buffer.size() - start);
}

// Drops the zeros that end the part after the point, and the point when nothing is left
// behind it.
void trim_fraction(std::string& body) {
  while (body.back() == '0') body.pop_back();
  if (body.back() == '.') body.pop_back();
}

}  // namespace

std::string format_number_text(double value, Location at) {
  if (std::isnan(value) || std::isinf(value)) throw RunError{error_number::kOverflow, at};
  if (value == 0) return " 0 ";

  std::string text(1, std::signbit(value) ? '-' : ' ');
  const Extended m = std::fabs(static_cast<Extended>(value));
  const int e2 = std::ilogb(m);
  const int e10 = static_cast<int>(std::nearbyint(e2 * kLog10Of2));

  std::string body;
  if (e10 >= 0 && e10 <= 15 && m == std::trunc(m)) {
    body = digits_of(static_cast<std::uint64_t>(m));
  } else {
    // Scale m to 16 digits before the point: w = m * 10^-E.
    int shift = e10 - 15;
    Extended w = shift <= 0 ? m * power_of_ten(-shift) : m / power_of_ten(shift);
    if (w > kExactPowers[16]) {
      w /= 10;
      ++shift;
    } else if (w < kExactPowers[15]) {
      w *= 10;
      --shift;
    }
    const std::string digits = digits_of(static_cast<std::uint64_t>(std::nearbyint(w)));
    const int n = static_cast<int>(digits.size());
    if (shift == 0) {
      body = digits;
    } else if (shift < 0 && -shift <= 16) {
      const int k = -shift;
      if (n > k) {
        body = digits.substr(0, n - k) + '.' + digits.substr(n - k);
      } else {
        body = '.' + std::string(k - n, '0') + digits;
      }
      trim_fraction(body);
    } else {
      body = digits.substr(0, 1) + '.' + digits.substr(1);
      trim_fraction(body);
      const int exponent = std::abs(n - 1 + shift);
      body += shift > 0 ? "E+" : "E-";
      body += static_cast<char>('0' + exponent / 100);
      body += static_cast<char>('0' + exponent / 10 % 10);
      body += static_cast<char>('0' + exponent % 10);
    }
  }
  text += body;
  text += ' ';
  return text;
}

std::string format_number_text(std::uint64_t value) { return ' ' + digits_of(value) + ' '; }

}  // namespace actrep
