#include "support/number_text.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace actrep {
namespace {

// The exponent of 2 and the 64-bit significand of 10^k rounded to nearest, ties to even, for
// k >= 0: value = significand * 2^exponent, the significand's top bit set. Worked out from
// 5^k in full (10^k = 5^k * 2^k), so that it does not depend on the maths library's pow.
struct ExtendedParts {
  std::uint64_t significand;
  int exponent;
};
ExtendedParts exact_power_of_ten_parts(int k) {
  std::vector<std::uint32_t> limbs = {1};  // 5^k, lowest limb first
  for (int i = 0; i < k; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * 5 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  const int bits = static_cast<int>(limbs.size() - 1) * 32 + std::bit_width(limbs.back());
  auto bit = [&](int i) { return (limbs[i / 32] >> (i % 32) & 1) != 0; };
  std::uint64_t significand = 0;
  for (int i = bits - 1; i >= 0 && i >= bits - 64; --i) significand = significand << 1 | bit(i);
  const int dropped = bits - 64;
  if (dropped <= 0) return {significand << -dropped, dropped + k};
  bool sticky = false;
  for (int i = 0; i < dropped - 1; ++i) sticky = sticky || bit(i);
  if (bit(dropped - 1) && (sticky || (significand & 1) != 0)) {
    if (++significand == 0) return {std::uint64_t{1} << 63, dropped + 1 + k};
  }
  return {significand, dropped + k};
}

// The powers that the text needs: 10^0 to 10^399 (the scale of the smallest double is
// 10^339), worked out once.
ExtendedParts power_of_ten_parts(int k) {
  static const std::vector<ExtendedParts> powers = [] {
    std::vector<ExtendedParts> p;
    for (int i = 0; i < 400; ++i) p.push_back(exact_power_of_ten_parts(i));
    return p;
  }();
  return powers.at(static_cast<std::size_t>(k));
}

// A floating-point value with the extended format's 64-bit significand, for processors whose
// long double is not that format: only what the number text needs (products and quotients,
// each rounded to nearest, ties to even, as the extended format rounds them; comparisons; the
// nearest whole number). Values are positive and normal: the text never needs 0 here.
class SoftExtended {
 public:
  SoftExtended() = default;
  explicit SoftExtended(double value) {  // value > 0: exact, since 53 bits fit in 64
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);  // in [0.5, 1)
    significand_ = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    exponent_ = exponent - 64;
  }
  explicit SoftExtended(ExtendedParts parts)
      : significand_(parts.significand), exponent_(parts.exponent) {}

  friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    // The 128-bit product from 32-bit halves, with no wider type than 64 bits.
    const std::uint64_t a_hi = a.significand_ >> 32, a_lo = a.significand_ & 0xFFFFFFFF;
    const std::uint64_t b_hi = b.significand_ >> 32, b_lo = b.significand_ & 0xFFFFFFFF;
    const std::uint64_t low = a_lo * b_lo;
    const std::uint64_t middle1 = a_hi * b_lo;
    const std::uint64_t middle2 = a_lo * b_hi;
    const std::uint64_t cross = (low >> 32) + (middle1 & 0xFFFFFFFF) + (middle2 & 0xFFFFFFFF);
    const std::uint64_t hi = a_hi * b_hi + (middle1 >> 32) + (middle2 >> 32) + (cross >> 32);
    const std::uint64_t lo = cross << 32 | (low & 0xFFFFFFFF);
    const int exponent = a.exponent_ + b.exponent_ + 64;
    // The product has 127 or 128 bits; keep 64 and round by the rest.
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    if ((hi & kTop) != 0) return rounded(hi, lo > kTop, lo == kTop, exponent);
    const std::uint64_t rest = lo & (kTop - 1);
    return rounded(hi << 1 | lo >> 63, rest > kTop / 2, rest == kTop / 2, exponent - 1);
  }

  friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
    // a.significand * 2^64 / b.significand, which lies in (2^63, 2^65), by long division one
    // bit at a time: the quotient's top bit, then 64 more.
    std::uint64_t remainder = a.significand_;
    const bool top = remainder >= b.significand_;
    if (top) remainder -= b.significand_;
    std::uint64_t quotient = 0;
    for (int i = 0; i < 64; ++i) {
      const bool carry = (remainder >> 63) != 0;
      remainder <<= 1;
      const bool bit = carry || remainder >= b.significand_;
      if (bit) remainder -= b.significand_;
      quotient = quotient << 1 | std::uint64_t{bit};
    }
    const int exponent = a.exponent_ - b.exponent_ - 64;
    if (top) {  // 65 bits: the lowest is the half, the remainder the rest
      const bool half = (quotient & 1) != 0;
      return rounded(std::uint64_t{1} << 63 | quotient >> 1, half && remainder != 0,
                     half && remainder == 0, exponent + 1);
    }
    // 64 bits: the remainder against half the divisor tells the rest.
    const std::uint64_t other = b.significand_ - remainder;
    return rounded(quotient, remainder > other, remainder == other, exponent);
  }

  friend bool operator<(SoftExtended a, SoftExtended b) {
    return a.exponent_ != b.exponent_ ? a.exponent_ < b.exponent_ : a.significand_ < b.significand_;
  }
  friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }

  // The nearest whole number, ties to even; the value is below 2^64.
  std::uint64_t nearest_whole() const {
    if (exponent_ >= 0) return significand_ << exponent_;
    if (exponent_ < -64) return 0;
    if (exponent_ == -64) return significand_ > (std::uint64_t{1} << 63) ? 1 : 0;
    const int shift = -exponent_;
    const std::uint64_t whole = significand_ >> shift;
    const std::uint64_t rest = significand_ & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return whole + (rest > half || (rest == half && (whole & 1) != 0));
  }

 private:
  // `kept` with the top bit set, and whether what was dropped is above or exactly half a unit
  // of its last place.
  static SoftExtended rounded(std::uint64_t kept, bool above_half, bool half, int exponent) {
    SoftExtended r;
    r.significand_ = kept;
    r.exponent_ = exponent;
    if (above_half || (half && (kept & 1) != 0)) {
      if (++r.significand_ == 0) {
        r.significand_ = std::uint64_t{1} << 63;
        ++r.exponent_;
      }
    }
    return r;
  }

  std::uint64_t significand_ = std::uint64_t{1} << 63;
  int exponent_ = -63;
};

// The arithmetic of the text: the processor's extended long double, or SoftExtended.
struct LongDoubleArithmetic {
  using Value = long double;
  static Value of(double value) { return value; }
  static Value power_of_ten(int k) {
    const ExtendedParts parts = power_of_ten_parts(k);
    return std::ldexp(static_cast<long double>(parts.significand), parts.exponent);
  }
  static std::uint64_t nearest_whole(Value w) {
    return static_cast<std::uint64_t>(std::nearbyint(w));
  }
};
struct SoftArithmetic {
  using Value = SoftExtended;
  static Value of(double value) { return SoftExtended(value); }
  static Value power_of_ten(int k) { return SoftExtended(power_of_ten_parts(k)); }
  static std::uint64_t nearest_whole(Value w) { return w.nearest_whole(); }
};

constexpr bool kLongDoubleIsExtended =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::radix == 2;

constexpr double kLog10Of2 = 0.301029995663981195213738894724493026768;

// The digits of a whole number: its number text without the spaces around it.
std::string digits_of(std::uint64_t n) {
  const std::string text = format_number_text(n);
  return text.substr(1, text.size() - 2);
}

// Drops the zeros that end the part after the point, and the point when nothing is left
// behind it.
void trim_fraction(std::string& body) {
  while (body.back() == '0') body.pop_back();
  if (body.back() == '.') body.pop_back();
}

// The text of a value that is neither 0, infinite nor NaN.
template <typename Arithmetic>
std::string text_of(double value) {
  using Value = typename Arithmetic::Value;
  std::string text(1, std::signbit(value) ? '-' : ' ');
  const double m = std::fabs(value);
  const int e2 = std::ilogb(m);
  const int e10 = static_cast<int>(std::nearbyint(e2 * kLog10Of2));

  std::string body;
  if (e10 >= 0 && e10 <= 15 && m == std::trunc(m)) {
    body = digits_of(static_cast<std::uint64_t>(m));
  } else {
    // Scale m to 16 digits before the point: w = m * 10^-shift, one rounding, then at most
    // one correction by ten.
    int shift = e10 - 15;
    const Value mv = Arithmetic::of(m);
    Value w =
        shift <= 0 ? mv * Arithmetic::power_of_ten(-shift) : mv / Arithmetic::power_of_ten(shift);
    const Value ten = Arithmetic::of(10);
    if (w > Arithmetic::power_of_ten(16)) {
      w = w / ten;
      ++shift;
    } else if (w < Arithmetic::power_of_ten(15)) {
      w = w * ten;
      --shift;
    }
    const std::string digits = digits_of(Arithmetic::nearest_whole(w));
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

template <typename Arithmetic>
std::string format_with(double value, Location at) {
  if (std::isnan(value) || std::isinf(value)) throw RunError{error_number::kOverflow, at};
  if (value == 0) return " 0 ";
  return text_of<Arithmetic>(value);
}

}  // namespace

std::string format_number_text(double value, Location at) {
  if constexpr (kLongDoubleIsExtended) {
    return format_with<LongDoubleArithmetic>(value, at);
  } else {
    return format_with<SoftArithmetic>(value, at);
  }
}

std::string format_number_text_in_software(double value, Location at) {
  return format_with<SoftArithmetic>(value, at);
}

}  // namespace actrep
